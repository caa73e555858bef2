#pragma once

#include "platform/vcl/AnsiString.h"

// A whole decimal number of at most nine digits, no sign and no spaces, as
// the settings files write list and group indexes; false for anything else.
bool ParseDecimalIndex(const AnsiString& text, int& value);
