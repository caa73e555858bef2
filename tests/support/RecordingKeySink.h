#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/win/KeySink.h"
#include "tests/support/ScopedCurrent.h"

// A key sink that types nothing: it records every key event as text
// ("+SHIFT" down, "-SHIFT" up, "pump" for the pump step), answers the
// character keys of the Japanese 106 keyboard, and has a Caps Lock the
// test sets. Installed as the current sink for its lifetime.
class RecordingKeySink : public KeySink {
public:
    RecordingKeySink();
    ~RecordingKeySink() override;

    void keyDown(BYTE vk) override;
    void keyUp(BYTE vk) override;
    SHORT keyScan(char c) override;
    bool capsLock() override { return capsLockOn; }
    void pump() override;

    // The events so far, separated by single spaces.
    std::string log() const;
    void clear();

    // A key's name in the log: the key-name table's names, SHIFT, CONTROL,
    // ALT, SPACE, letters and digits, the unshifted character of a
    // punctuation key, else its code ("0xFF").
    static std::string keyName(BYTE vk);

    std::vector<std::string> events;
    // Keys that are down now.
    std::multiset<BYTE> down;
    bool capsLockOn = false;

private:
    ScopedCurrent<KeySink> m_installed;
};
