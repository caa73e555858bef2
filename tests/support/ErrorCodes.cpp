/*
 * Only EOleSysError is caught; any other exception passes on to the caller.
 */
#include "tests/support/ErrorCodes.h"

#include "platform/ole/OleError.h"

HRESULT codeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EOleSysError& e) {
        return e.ErrorCode();
    }
    return 0;
}
