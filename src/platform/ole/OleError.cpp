/*
 * Keeps the message as QString and as what() text; EOleSysError adds its result code.
 */
#include "platform/ole/OleError.h"

EOleError::EOleError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

EOleSysError::EOleSysError(const QString& message, HRESULT errorCode)
    : EOleError(message)
    , m_errorCode(errorCode)
{
}
