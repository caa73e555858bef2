/*
 * Records key events as text for tests and answers character lookups from a Japanese 106 keyboard
 * table. keyDown and keyUp append "+name" or "-name" and keep the multiset of keys that are down,
 * using keyName for the names. keyScan maps a character to a key code, with 0x100 set when SHIFT
 * is needed, or gives -1 when no key types it.
 */
#include "tests/support/RecordingKeySink.h"

#include <cstdio>
#include <map>

#include "platform/win/KeyCodes.h"

namespace {

// The Japanese 106 keyboard's punctuation keys: code, the character without
// SHIFT, the character with SHIFT (0: none).
struct PunctuationKey {
    BYTE vk;
    char plain;
    char shifted;
};

constexpr PunctuationKey kPunctuation[] = {
    { 0xBD, '-', '=' }, { 0xDE, '^', '~' }, { 0xDC, '\\', '|' }, { 0xC0, '@', '`' }, { 0xDB, '[', '{' },
    { 0xBB, ';', '+' }, { 0xBA, ':', '*' }, { 0xDD, ']', '}' }, { 0xBC, ',', '<' }, { 0xBE, '.', '>' },
    { 0xBF, '/', '?' }, { 0xE2, 0, '_' }, // the "ro" key: backslash without SHIFT as well
};

constexpr char kShiftedDigits[] = "!\"#$%&'()";

const std::map<BYTE, std::string>& namedKeys()
{
    // Built once, on first use.
    static const std::map<BYTE, std::string> names = {
        { VK_CANCEL, "BREAK" },
        { VK_BACK, "BKSP" },
        { VK_TAB, "TAB" },
        { VK_CLEAR, "CLEAR" },
        { VK_RETURN, "ENTER" },
        { VK_SHIFT, "SHIFT" },
        { VK_CONTROL, "CONTROL" },
        { VK_MENU, "ALT" },
        { VK_PAUSE, "PAUSE" },
        { VK_CAPITAL, "CAPSLOCK" },
        { VK_ESCAPE, "ESC" },
        { VK_SPACE, "SPACE" },
        { VK_PRIOR, "PGUP" },
        { VK_NEXT, "PGDN" },
        { VK_END, "END" },
        { VK_HOME, "HOME" },
        { VK_LEFT, "LEFT" },
        { VK_UP, "UP" },
        { VK_RIGHT, "RIGHT" },
        { VK_DOWN, "DOWN" },
        { VK_PRINT, "PRTSC" },
        { VK_SNAPSHOT, "SNAPSHOT" },
        { VK_INSERT, "INS" },
        { VK_DELETE, "DEL" },
        { VK_HELP, "HELP" },
        { VK_NUMLOCK, "NUMLOCK" },
        { VK_SCROLL, "SCROLLLOCK" },
        { 0xE2, "RO" },
    };
    return names;
}

} // namespace

RecordingKeySink::RecordingKeySink()
    : m_installed(*this)
{
}

RecordingKeySink::~RecordingKeySink() = default;

void RecordingKeySink::keyDown(BYTE vk)
{
    events.push_back("+" + keyName(vk));
    down.insert(vk);
}

void RecordingKeySink::keyUp(BYTE vk)
{
    events.push_back("-" + keyName(vk));
    // Only one instance is erased, so a key pressed twice is still down after one release, and
    // releasing a key that is not down only logs it.
    auto it = down.find(vk);
    if (it != down.end())
        down.erase(it);
}

SHORT RecordingKeySink::keyScan(char c)
{
    // Examples: 'a' gives 'A'; 'A' gives 0x100 | 'A'; '!' is the first shifted digit, so it gives
    // 0x100 | '1'; ';' gives 0xBB and '+' gives 0x1BB.
    if (c >= 'a' && c <= 'z')
        return static_cast<SHORT>('A' + (c - 'a'));
    if (c >= 'A' && c <= 'Z')
        return static_cast<SHORT>(0x100 | c);
    if (c >= '0' && c <= '9')
        return c;
    if (c == ' ')
        return VK_SPACE;
    if (c == '\t')
        return VK_TAB;
    if (c == '\r')
        return VK_RETURN;
    for (int i = 0; kShiftedDigits[i]; ++i)
        if (c == kShiftedDigits[i])
            return static_cast<SHORT>(0x100 | ('1' + i));
    // Entries are checked in table order, and the plain zero of the last entry never matches, so
    // only its shifted character is answered there.
    for (const PunctuationKey& key : kPunctuation) {
        if (key.plain && c == key.plain)
            return key.vk;
        if (c == key.shifted)
            return static_cast<SHORT>(0x100 | key.vk);
    }
    return -1;
}

void RecordingKeySink::pump()
{
    events.push_back("pump");
}

std::string RecordingKeySink::log() const
{
    std::string text;
    for (const std::string& event : events) {
        if (!text.empty())
            text += ' ';
        text += event;
    }
    return text;
}

void RecordingKeySink::clear()
{
    events.clear();
    // Also forgets which keys are down, not just the log.
    down.clear();
}

std::string RecordingKeySink::keyName(BYTE vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return std::string(1, static_cast<char>(vk));
    if (vk >= VK_F1 && vk <= VK_F16)
        return "F" + std::to_string(vk - VK_F1 + 1);
    // 0xE2 is found in the name table first, so it logs as "RO" and not as punctuation.
    auto named = namedKeys().find(vk);
    if (named != namedKeys().end())
        return named->second;
    for (const PunctuationKey& key : kPunctuation)
        if (key.vk == vk && key.plain)
            return std::string(1, key.plain);
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", vk);
    return hex;
}
