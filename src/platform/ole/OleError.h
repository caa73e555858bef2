#pragma once

#include <stdexcept>
#include <string>

#include <QString>

#include "platform/ole/HResult.h"

// An automation failure without a result code (the class library's EOleError).
class EOleError : public std::runtime_error {
public:
    explicit EOleError(const QString& message);
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// An automation failure with its result code (the class library's EOleSysError).
class EOleSysError : public EOleError {
public:
    EOleSysError(const QString& message, HRESULT errorCode);
    HRESULT ErrorCode() const { return m_errorCode; }

private:
    HRESULT m_errorCode;
};

// A value that cannot be converted to the type asked for (the class
// library's variant type-cast error); not an automation error.
class EVariantTypeCastError : public std::runtime_error {
public:
    explicit EVariantTypeCastError(const std::string& message)
        : std::runtime_error(message)
    {
    }
};
