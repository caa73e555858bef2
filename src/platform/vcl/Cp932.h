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

// Equal but for the case of ASCII letters; the second byte of a double-byte
// character is compared as it is, never as a letter.
bool sameIgnoringCase(const AnsiString& a, const AnsiString& b);

// The offset of the first single-byte `c` at or after `from` (a character
// start), skipping double-byte characters whose second byte is `c`;
// npos when there is none.
std::size_t findChar(const AnsiString& text, char c, std::size_t from = 0);

// The offset of the last single-byte character of text that is one of
// chars, skipping the second bytes of double-byte characters ("表" ends in
// a backslash); npos when there is none.
std::size_t findLastOf(const AnsiString& text, const char* chars);

// The offset of the first occurrence of `part` that starts on a character
// (never on the second byte of a double-byte character); npos when none.
std::size_t findText(const AnsiString& text, const AnsiString& part);

} // namespace Cp932
