/*
 * Gives the log-in page address: a set, non-empty KIOTU_LOGIN_URL environment value wins, and an
 * unset or empty one falls back to the built-in address.
 */
#include "app/commands/LoginAddress.h"

#include <cstdlib>

const char* const BuiltInLoginPageAddress
    = "https://login.kiotu.test/config/login?.lg=jp&.intl=jp&.src=auc&.done=http://auctions.kiotu.test/jp";

AnsiString LoginPageAddress()
{
    const char* overridden = std::getenv("KIOTU_LOGIN_URL");
    return overridden && *overridden ? AnsiString(overridden) : AnsiString(BuiltInLoginPageAddress);
}
