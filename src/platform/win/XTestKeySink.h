#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/win/KeySink.h"

struct _XDisplay;

// Key events on an X display through the XTest extension. Characters are
// found in the display's current keyboard mapping, so the keys pressed are
// the ones the layout in use types them with.
class XTestKeySink : public KeySink {
public:
    // nullptr when the display cannot be opened or lacks XTest or XKB.
    // displayName nullptr: $DISPLAY.
    static std::unique_ptr<XTestKeySink> open(const char* displayName = nullptr);
    ~XTestKeySink() override;

    void keyDown(BYTE vk) override;
    void keyUp(BYTE vk) override;
    SHORT keyScan(char c) override;
    bool capsLock() override;
    void pump() override;

    // The X key codes that are down on the display now (every key, not only
    // the ones this sink pressed).
    std::vector<int> keysDown();

    // Waits until the display has handled every event sent so far.
    void sync();

private:
    struct DisplayCloser {
        void operator()(_XDisplay* display) const;
    };

    explicit XTestKeySink(_XDisplay* display);

    void sendKey(BYTE vk, bool down);
    void handleEvents();
    void forgetMapping();
    void loadCharacterKeys();
    unsigned keycodeFor(BYTE vk);
    unsigned unshiftedKeycode(unsigned long keysym);
    unsigned lendKeycode(BYTE vk, unsigned long keysym);
    BYTE vkForKeycode(unsigned keycode);
    bool windowInFront();

    std::unique_ptr<_XDisplay, DisplayCloser> m_display;
    int m_xkbEventBase = 0;
    bool m_capsLock = false;
    bool m_charactersLoaded = false;
    // per ASCII character: keyScan's answer
    std::vector<SHORT> m_characterKeys;
    std::map<BYTE, unsigned> m_vkToKeycode;
    std::map<unsigned, BYTE> m_keycodeToVk;
    // keys given an unused key code; kept across mapping changes
    std::map<BYTE, unsigned> m_lentKeycodes;
};
