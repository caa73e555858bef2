#pragma once

#include <cstdint>

#include "platform/vcl/AnsiString.h"

// One entry of the key-name table: a key name and its virtual-key code.
struct TSendKey {
    const char* name;
    std::uint16_t code;
};

// The key names of braces, searched in this order: a name that begins a
// later one (DEL, DELETE) is passed over when the character after it does
// not end the name.
extern const TSendKey KeyNameTable[41];

// Characters typed with SHIFT on the Japanese keyboard, each with the
// character of the same key without SHIFT.
extern const char ShiftedCharTable[19][2];

// Types key strings into whatever window is in front. A key string holds
// plain characters, "~" for ENTER, the modifier prefixes "+" (SHIFT),
// "^" (CONTROL) and "%" (ALT), groups in parentheses, key names in braces
// with an optional repeat count ("{UP 8}") and doubled characters for the
// literal ones ("++", "{{").
class TSendKeyKio {
public:
    TSendKeyKio();

    // Types keys up to its terminating NUL. pump: afterwards let the
    // application handle the key input waiting for the window in front.
    // inGroup: 1 only when typing a group's inside. Returns -1 for a
    // malformed group (nothing after it is typed), else 0.
    int SendKeys(const char* keys, bool pump, int inGroup = 0);
    int SendKeys(const AnsiString& keys, bool pump, int inGroup = 0);

    // Types one character, with SHIFT where the character needs it (none
    // inside a group).
    void SendChar(char character);
    // Presses and releases one key.
    void SendVKey(std::uint16_t key);

    // The modifier prefix at text: its key code (0: none) and length.
    int ParseModifier(const char* text, int& length) const;
    // At the text after a modifier prefix: 2 a brace follows, 1 a
    // well-formed group (innerLength: the characters inside), 0 one plain
    // key, -1 a malformed group.
    int ParseGroup(const char* text, int& innerLength) const;
    // At the text after a "{": the key code, the characters used up to and
    // including the "}" and the repeat count; -1 for a name not in the
    // table or a bad count.
    int ParseKeyName(const char* text, int& length, int& count) const;
    // The character's row in the first column of ShiftedCharTable, or -1.
    int FindShiftedChar(char character) const;

    // True while the inside of a group is typed.
    bool InGroup;
};
