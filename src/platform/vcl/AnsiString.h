#pragma once

#include <string>

// The program's 8-bit texts: CP932 (Shift-JIS) bytes. Byte lengths and byte
// offsets in the program's logic are counted on these bytes.
using AnsiString = std::string;
