#pragma once

#include "platform/vcl/AnsiString.h"

// The address of the site's log-in page, to which the site returns to the
// auction top page after the log-in. A setting of the program with a
// built-in value; KIOTU_LOGIN_URL, when set, stands in for it (tests and
// the demo point it at their own site).
AnsiString LoginPageAddress();

// The built-in value.
extern const char* const BuiltInLoginPageAddress;
