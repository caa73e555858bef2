#pragma once

#include <exception>

#include <QString>

#include "platform/ole/HResult.h"

// What the user is told of an automation error: one Japanese sentence with
// the gist of its result code and the code itself. The server's own text
// (the office's source paths, protocol names, English sentences) is never
// shown; it goes to the log instead (category "kiotu.errors").
class ErrorText {
public:
    // Which application the failed call went to.
    enum class Server {
        Office,
        Browser,
        Unknown,
    };

    static QString Of(Server server, HRESULT code, const QString& internalText);
    static QString Office(HRESULT code, const QString& internalText)
    {
        return Of(Server::Office, code, internalText);
    }
    static QString Browser(HRESULT code, const QString& internalText)
    {
        return Of(Server::Browser, code, internalText);
    }
    // An exception that no command caught: an automation error as above,
    // any other exception as an unexpected error.
    static QString Uncaught(const std::exception* error);

    // The code as written in the texts ("0x800706BA").
    static QString CodeText(HRESULT code);
};

// The class library's display of an error that no handler caught: an error
// box with the application's title and ErrorText::Uncaught's text.
void ShowUncaughtError(const std::exception* error);
