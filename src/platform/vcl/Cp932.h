#pragma once

#include <string>

#include <QString>

#include "platform/vcl/AnsiString.h"

// Conversions between the program's CP932 texts and the rest of the world.
// iconv's "CP932" is used, never "SHIFT_JIS": the two differ on characters
// such as U+FF5E, U+FF0D and the circled digits.
namespace Cp932 {

// Characters CP932 cannot hold become '?', as the system code page does.
AnsiString fromUnicode(const QString& text);
QString toUnicode(const AnsiString& bytes);

AnsiString fromUtf8(const std::string& utf8);
std::string toUtf8(const AnsiString& bytes);

// True when the byte starts a double-byte character (lead byte ranges
// 0x81-0x9F and 0xE0-0xFC).
bool isLeadByte(unsigned char byte);

// The first at most maxBytes bytes of text, never ending in the middle of a
// double-byte character.
AnsiString leftBytes(const AnsiString& text, std::size_t maxBytes);

}  // namespace Cp932
