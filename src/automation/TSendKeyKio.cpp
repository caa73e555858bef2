#include "automation/TSendKeyKio.h"

#include <climits>
#include <cstring>
#include <string>

#include "platform/vcl/Cp932.h"
#include "platform/win/KeyCodes.h"
#include "platform/win/KeySink.h"

const TSendKey KeyNameTable[41] = {
    { "BKSP", 0x08 },
    { "BS", 0x08 },
    { "BACKSPACE", 0x08 },
    { "BREAK", 0x03 },
    { "CAPSLOCK", 0x14 },
    { "CLEAR", 0x0C },
    { "DEL", 0x2E },
    { "DELETE", 0x2E },
    { "DOWN", 0x28 },
    { "END", 0x23 },
    { "ENTER", 0x0D },
    { "ESC", 0x1B },
    { "ESCAPE", 0x1B },
    { "F1", 0x70 },
    { "F10", 0x79 },
    { "F11", 0x7A },
    { "F12", 0x7B },
    { "F13", 0x7C },
    { "F14", 0x7D },
    { "F15", 0x7E },
    { "F16", 0x7F },
    { "F2", 0x71 },
    { "F3", 0x72 },
    { "F4", 0x73 },
    { "F5", 0x74 },
    { "F6", 0x75 },
    { "F7", 0x76 },
    { "F8", 0x77 },
    { "F9", 0x78 },
    { "HELP", 0x2F },
    { "HOME", 0x24 },
    { "INS", 0x2D },
    { "LEFT", 0x25 },
    { "NUMLOCK", 0x90 },
    { "PGDN", 0x22 },
    { "PGUP", 0x21 },
    { "PRTSC", 0x2A },
    { "RIGHT", 0x27 },
    { "SCROLLLOCK", 0x91 },
    { "TAB", 0x09 },
    { "UP", 0x26 },
};

const char ShiftedCharTable[19][2] = {
    { '!', '1' },
    { '"', '2' },
    { '#', '3' },
    { '$', '4' },
    { '%', '5' },
    { '&', '6' },
    { '\'', '7' },
    { '(', '8' },
    { ')', '9' },
    { '=', '-' },
    { '~', '^' },
    { '`', '@' },
    { '{', '[' },
    { '+', ';' },
    { '*', ':' },
    { '}', ']' },
    { '<', ',' },
    { '>', '.' },
    { '?', '/' },
};

namespace {

void KeyDown(BYTE vk)
{
    keybd_event(vk, 0, 0, 0);
}
void KeyUp(BYTE vk)
{
    keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
}

// The key of a character in the current layout; its shift state is not used.
BYTE KeyOf(char character)
{
    return static_cast<BYTE>(VkKeyScanA(character) & 0xFF);
}

bool IsModifierChar(char c)
{
    return c == '+' || c == '^' || c == '%';
}

// The bytes of the double-byte character at text: two, or one for a lead
// byte that ends the string.
int DoubleByteLength(const char* text)
{
    return text[1] != '\0' ? 2 : 1;
}

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A key held down until it is released or the scope ends, so that no key
// stays down on any way out of the sender.
class HeldKey {
public:
    HeldKey() = default;
    explicit HeldKey(BYTE vk) { press(vk); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;
    ~HeldKey() { release(); }

    void press(BYTE vk)
    {
        release();
        if (vk == 0)
            return;
        KeyDown(vk);
        m_vk = vk;
    }
    void release()
    {
        if (m_vk == 0)
            return;
        BYTE vk = m_vk;
        m_vk = 0;
        KeyUp(vk);
    }

private:
    BYTE m_vk = 0;
};

// Sets a flag for the scope's lifetime.
class FlagScope {
public:
    explicit FlagScope(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    ~FlagScope() { m_flag = false; }

private:
    bool& m_flag;
};

// The class library's string-to-integer conversion: leading blanks, a sign,
// decimal digits or hexadecimal ones after "$" or "0x"; nothing after them.
bool StrToInt(const std::string& text, int& value)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX || signedValue < INT_MIN)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

} // namespace

TSendKeyKio::TSendKeyKio()
    : InGroup(false)
{
}

int TSendKeyKio::SendKeys(const AnsiString& keys, bool pump, int inGroup)
{
    return SendKeys(keys.c_str(), pump, inGroup);
}

int TSendKeyKio::SendKeys(const char* keys, bool pump, int inGroup)
{
    const char* p = keys ? keys : "";
    HeldKey braceModifier; // a modifier held for the brace that follows it
    while (*p) {
        const char c = *p;
        if (Cp932::isLeadByte(static_cast<unsigned char>(c))) {
            // A double-byte character has no key; its second byte (which may
            // be a backslash, '^', '{' or '~') is no character of its own.
            p += DoubleByteLength(p);
            continue;
        }
        if (IsAsciiLetterOrDigit(c)) {
            SendChar(c);
            ++p;
            continue;
        }
        if (c == '~') {
            SendVKey(VK_RETURN);
            ++p;
            continue;
        }
        if (IsModifierChar(c) && p[1] == c) {
            SendChar(c);
            p += 2;
            continue;
        }
        int prefixLength = 0;
        if (int modifier = ParseModifier(p, prefixLength)) {
            const char* after = p + prefixLength;
            int innerLength = 0;
            const int kind = ParseGroup(after, innerLength);
            if (kind == 2) {
                braceModifier.press(static_cast<BYTE>(modifier));
                p = after;
                continue;
            }
            HeldKey held(static_cast<BYTE>(modifier));
            if (kind == -1)
                return -1;
            if (kind == 1) {
                // The inside is typed on its own, so it ends at the group's ")".
                const std::string inside(after + 1, innerLength);
                {
                    FlagScope group(InGroup);
                    SendKeys(inside.c_str(), false, 1);
                    held.release();
                }
                p = after + innerLength + 2;
                continue;
            }
            if (*after == '\0')
                break; // a modifier at the very end holds nothing
            if (Cp932::isLeadByte(static_cast<unsigned char>(*after))) {
                held.release(); // held over a character that has no key
                p = after + DoubleByteLength(after);
                continue;
            }
            SendVKey(KeyOf(*after));
            held.release();
            p = after + 1;
            continue;
        }
        if (c == '{' && p[1] == '{') {
            SendChar('{');
            braceModifier.release();
            p += 2;
            continue;
        }
        if (c == '{') {
            int length = 0;
            int count = 0;
            const int code = ParseKeyName(p + 1, length, count);
            if (code < 0) {
                braceModifier.release();
                break; // the rest of the string is dropped
            }
            for (int i = 0; i < count; ++i)
                SendVKey(static_cast<std::uint16_t>(code));
            braceModifier.release();
            p += 1 + length;
            continue;
        }
        if (c == ')' && inGroup == 1)
            return 0;
        SendChar(c);
        ++p;
    }
    braceModifier.release();
    if (pump)
        KeySink::current().pump();
    return 0;
}

void TSendKeyKio::SendChar(char character)
{
    BYTE state[256];
    GetKeyboardState(state);
    const bool capsLock = state[VK_CAPITAL] != 0;
    bool shift = false;
    if (!InGroup) {
        const bool lower = character >= 'a' && character <= 'z';
        const bool upper = character >= 'A' && character <= 'Z';
        if ((lower && capsLock) || (upper && !capsLock)) {
            shift = true;
        } else if (int row = FindShiftedChar(character); row >= 0) {
            shift = true;
            character = ShiftedCharTable[row][1];
        }
    }
    HeldKey held(shift ? VK_SHIFT : 0);
    SendVKey(KeyOf(character));
}

void TSendKeyKio::SendVKey(std::uint16_t key)
{
    const auto vk = static_cast<BYTE>(key & 0xFF);
    KeyDown(vk);
    KeyUp(vk);
}

int TSendKeyKio::ParseModifier(const char* text, int& length) const
{
    length = 0;
    if (!text || !IsModifierChar(text[0]))
        return 0;
    const char a = text[0];
    const char b = text[1];
    if (IsModifierChar(b) && b != a) {
        const char c = text[2];
        if (IsModifierChar(c) && c != a && c != b) {
            length = 3;
            return VK_PAUSE;
        }
        length = 2;
        if (a != '^' && b != '^')
            return VK_MENU; // "+%" or "%+"
        if (a != '%' && b != '%')
            return VK_CONTROL; // "+^" or "^+"
        return VK_PAUSE; // "%^" or "^%"
    }
    length = 1;
    if (a == '+')
        return VK_SHIFT;
    if (a == '^')
        return VK_CONTROL;
    return VK_MENU;
}

int TSendKeyKio::ParseGroup(const char* text, int& innerLength) const
{
    innerLength = 0;
    if (text[0] == '{')
        return 2;
    if (text[0] != '(')
        return 0;
    if (std::strlen(text) <= 2)
        return -1;
    if (text[1] == ')' || text[1] == '(')
        return -1;
    const char* close = std::strchr(text, ')');
    if (!close || close[1] == ')')
        return -1;
    innerLength = static_cast<int>(close - text - 1);
    return 1;
}

int TSendKeyKio::ParseKeyName(const char* text, int& length, int& count) const
{
    length = 0;
    count = 0;
    for (const TSendKey& entry : KeyNameTable) {
        const std::size_t nameLength = std::strlen(entry.name);
        if (std::strncmp(text, entry.name, nameLength) != 0)
            continue;
        const char after = text[nameLength];
        if (after == '}') {
            length = static_cast<int>(nameLength + 1);
            count = 1;
            return entry.code;
        }
        if (after != ' ')
            continue; // the name only begins here (DEL in DELETE)
        const char* close = std::strchr(text, '}');
        int value = 0;
        if (!close || !StrToInt(std::string(text + nameLength + 1, close), value) || value == 0)
            return -1;
        length = static_cast<int>(close - text + 1);
        count = value;
        return entry.code;
    }
    return -1;
}

int TSendKeyKio::FindShiftedChar(char character) const
{
    for (int row = 0; row < 19; ++row)
        if (ShiftedCharTable[row][0] == character)
            return row;
    return -1;
}
