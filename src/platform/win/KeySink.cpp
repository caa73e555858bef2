#include "platform/win/KeySink.h"

#include <cstring>
#include <memory>

#include "platform/win/KeyCodes.h"
#include "platform/win/XTestKeySink.h"

namespace {

// Used when there is no display: keys go nowhere, no character has a key.
class NullKeySink : public KeySink {
public:
    void keyDown(BYTE) override { }
    void keyUp(BYTE) override { }
    SHORT keyScan(char) override { return -1; }
    bool capsLock() override { return false; }
    void pump() override { }
};

KeySink* g_override = nullptr;
std::unique_ptr<XTestKeySink> g_default;

} // namespace

KeySink& KeySink::current()
{
    if (g_override)
        return *g_override;
    // Opened on first use, so a display that appears after start-up (the
    // desktop tests start their own) is the one used.
    if (!g_default)
        g_default = XTestKeySink::open();
    if (g_default)
        return *g_default;
    static NullKeySink none;
    return none;
}

void KeySink::setCurrent(KeySink* sink)
{
    g_override = sink;
}

KeySink* KeySink::installed()
{
    return g_override;
}

void KeySink::closeDefault()
{
    g_default.reset();
}

void keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR)
{
    if (flags & KEYEVENTF_KEYUP)
        KeySink::current().keyUp(vk);
    else
        KeySink::current().keyDown(vk);
}

SHORT VkKeyScanA(char c)
{
    return KeySink::current().keyScan(c);
}

BOOL GetKeyboardState(BYTE* state256)
{
    if (!state256)
        return FALSE;
    std::memset(state256, 0, 256);
    state256[VK_CAPITAL] = KeySink::current().capsLock() ? 1 : 0;
    return TRUE;
}
