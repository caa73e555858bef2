#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "automation/TSendKeyKio.h"
#include "tests/support/RecordingKeySink.h"

namespace {

std::string Press(const std::string& key, int times = 1)
{
    std::string events;
    for (int i = 0; i < times; ++i)
        events += (events.empty() ? "" : " ") + ("+" + key + " -" + key);
    return events;
}

std::string Shifted(const std::string& key)
{
    return "+SHIFT " + Press(key) + " -SHIFT";
}

struct KeyCase {
    const char* keys;
    bool capsLock;
    bool pump;
    std::string events;
    int result;
};

// clang-format off
const KeyCase kCases[] = {
    // the strings the program sends
    { " ",            false, true,  Press("SPACE") + " pump", 0 },
    { "{UP 8}",       false, true,  Press("UP", 8) + " pump", 0 },
    { "{DOWN 3}",     false, true,  Press("DOWN", 3) + " pump", 0 },
    { "{TAB}",        false, true,  Press("TAB") + " pump", 0 },
    { "^v{ENTER}",    false, true,  "+CONTROL " + Press("V") + " -CONTROL " + Press("ENTER") + " pump", 0 },
    { "%N^c",         false, true,  "+ALT " + Press("N") + " -ALT +CONTROL " + Press("C") + " -CONTROL pump", 0 },
    { "{ENTER}",      false, true,  Press("ENTER") + " pump", 0 },
    { "^{F4}",        false, false, "+CONTROL " + Press("F4") + " -CONTROL", 0 },
    // names are searched in order; a name that only begins the text is passed over
    { "{F10}{F1}",    false, false, Press("F10") + " " + Press("F1"), 0 },
    { "{DELETE}{DEL}{ESCAPE}", false, false, Press("DEL", 2) + " " + Press("ESC"), 0 },
    { "{PRTSC}{BREAK}{HELP}{F16}", false, false,
      Press("PRTSC") + " " + Press("BREAK") + " " + Press("HELP") + " " + Press("F16"), 0 },
    // counts: 0, a bad count and no "}" drop the rest; a negative count presses nothing
    { "{DOWN 0}x",    false, true,  "pump", 0 },
    { "{UP -2}x",     false, false, Press("X"), 0 },
    { "{UP x}y",      false, false, "", 0 },
    { "{UP 2",        false, false, "", 0 },
    // unknown names drop the rest, releasing the modifier held for them; the pump still runs
    { "^{XYZ}x",      false, true,  "+CONTROL -CONTROL pump", 0 },
    { "{enter}x",     false, false, "", 0 },
    { "",             false, true,  "pump", 0 },
    { "",             false, false, "", 0 },
    // Caps Lock decides SHIFT for letters
    { "A",            false, false, Shifted("A"), 0 },
    { "a",            true,  false, Shifted("A"), 0 },
    { "a",            false, false, Press("A"), 0 },
    { "A",            true,  false, Press("A"), 0 },
    { "09",           true,  false, Press("0") + " " + Press("9"), 0 },
    // shifted characters type their pair's key with SHIFT; others their key alone
    { "!",            false, false, Shifted("1"), 0 },
    { "(",            false, false, Shifted("8"), 0 },
    { ")}",           false, false, Shifted("9") + " " + Shifted("]"), 0 },
    { "_|",           false, false, Press("RO") + " " + Press("\\"), 0 },
    // doubled characters, "~"
    { "%%",           false, false, Shifted("5"), 0 },
    { "^^",           false, false, Press("^"), 0 },
    { "++",           false, false, Shifted(";"), 0 },
    { "{{",           false, false, Shifted("["), 0 },
    { "^{{",          false, false, "+CONTROL " + Shifted("[") + " -CONTROL", 0 },
    { "~",            false, false, Press("ENTER"), 0 },
    { "^~",           false, false, "+CONTROL " + Press("^") + " -CONTROL", 0 },
    // prefixes of two or three modifier characters hold one key
    { "+^a",          false, false, "+CONTROL " + Press("A") + " -CONTROL", 0 },
    { "%+a",          false, false, "+ALT " + Press("A") + " -ALT", 0 },
    { "^%a",          false, false, "+PAUSE " + Press("A") + " -PAUSE", 0 },
    { "%^+a",         false, false, "+PAUSE " + Press("A") + " -PAUSE", 0 },
    { "x+",           false, false, Press("X") + " +SHIFT -SHIFT", 0 },
    // groups
    { "+(ab)",        false, false, "+SHIFT " + Press("A") + " " + Press("B") + " -SHIFT", 0 },
    { "+(aB!)c",      false, false, "+SHIFT " + Press("A") + " " + Press("B") + " " + Press("1") + " -SHIFT " + Press("C"), 0 },
    { "^(ac)",        false, false, "+CONTROL " + Press("A") + " " + Press("C") + " -CONTROL", 0 },
    { "+({UP 2}~)",   false, false, "+SHIFT " + Press("UP", 2) + " " + Press("ENTER") + " -SHIFT", 0 },
    { "+(a{XYZ}b)c",  false, true,  "+SHIFT " + Press("A") + " -SHIFT " + Press("C") + " pump", 0 },
    { "a)",           false, false, Press("A") + " " + Shifted("9"), 0 },
    // malformed groups: the modifier is released, nothing more is typed, no pump
    { "a+()b",        false, true,  Press("A") + " +SHIFT -SHIFT", -1 },
    { "+((a)b",       false, true,  "+SHIFT -SHIFT", -1 },
    { "+(ab))c",      false, true,  "+SHIFT -SHIFT", -1 },
    { "+(ab",         false, true,  "+SHIFT -SHIFT", -1 },
    { "+(a",          false, true,  "+SHIFT -SHIFT", -1 },
    { "^(",           false, true,  "+CONTROL -CONTROL", -1 },
    // a double-byte character types nothing, its second byte neither (here
    // 'A', '^', '\\', '~', ']' and '{'): ア タ 表 ソ 能 × ‐ ＋ あ
    { "\x83\x41",     false, false, "", 0 },
    { "\x83\x5E",     false, false, "", 0 },
    { "\x95\x5C",     false, false, "", 0 },
    { "\x83\x5C",     false, false, "", 0 },
    { "\x94\x5C",     false, false, "", 0 },
    { "\x81\x7E",     false, false, "", 0 },
    { "\x81\x5D",     false, false, "", 0 },
    { "\x81\x7B",     false, true,  "pump", 0 },
    { "\x82\xA0",     false, false, "", 0 },
    { "a\x95\x5C" "b", false, false, Press("A") + " " + Press("B"), 0 },
    { "a\x83\x5E" "b", false, false, Press("A") + " " + Press("B"), 0 },
    { "+\x83\x41" "b", false, false, "+SHIFT -SHIFT " + Press("B"), 0 },
    { "+(\x83\x5E" "b)", false, false, "+SHIFT " + Press("B") + " -SHIFT", 0 },
    { "{UP}\x81\x7B" "UP}", false, false, Press("UP") + " " + Shifted("U") + " " + Shifted("P") + " " + Shifted("]"), 0 },
    { "a\x83",         false, false, Press("A"), 0 },
};
// clang-format on

TEST(TSendKeyKioTest, TypesEachKeyStringAsItsEvents)
{
    for (const KeyCase& c : kCases) {
        SCOPED_TRACE(std::string("keys '") + c.keys + "' caps " + (c.capsLock ? "on" : "off"));
        RecordingKeySink sink;
        sink.capsLockOn = c.capsLock;
        TSendKeyKio sender;
        EXPECT_EQ(sender.SendKeys(c.keys, c.pump, 0), c.result);
        EXPECT_EQ(sink.log(), c.events);
        EXPECT_TRUE(sink.down.empty());
        EXPECT_FALSE(sender.InGroup);
    }
}

// A target that fails on one key: the sender's exception leaves no
// modifier down.
class FailingKeySink : public RecordingKeySink {
public:
    void keyDown(BYTE vk) override
    {
        if (vk == 'V')
            throw std::runtime_error("display gone");
        RecordingKeySink::keyDown(vk);
    }
};

TEST(TSendKeyKioTest, ReleasesHeldKeysWhenTypingFails)
{
    for (const char* keys : { "^v", "+(av)", "^{UP}v", "V" }) {
        SCOPED_TRACE(keys);
        FailingKeySink sink;
        TSendKeyKio sender;
        EXPECT_THROW(sender.SendKeys(keys, true, 0), std::runtime_error);
        EXPECT_TRUE(sink.down.empty()) << sink.log();
        EXPECT_FALSE(sender.InGroup);
    }
}

} // namespace
