#include "platform/win/XTestKeySink.h"

#include <algorithm>
#include <array>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/win/KeyCodes.h"
#include "platform/win/MessagePump.h"

namespace {

struct NamedKey {
    BYTE vk;
    KeySym keysym;
};

// Virtual keys that are not characters, and the X key symbols of the same
// keys.
constexpr std::array<NamedKey, 28> kNamedKeys { {
    { VK_CANCEL, XK_Break },
    { VK_BACK, XK_BackSpace },
    { VK_TAB, XK_Tab },
    { VK_CLEAR, XK_Clear },
    { VK_RETURN, XK_Return },
    { VK_SHIFT, XK_Shift_L },
    { VK_CONTROL, XK_Control_L },
    { VK_MENU, XK_Alt_L },
    { VK_PAUSE, XK_Pause },
    { VK_CAPITAL, XK_Caps_Lock },
    { VK_ESCAPE, XK_Escape },
    { VK_SPACE, XK_space },
    { VK_PRIOR, XK_Prior },
    { VK_NEXT, XK_Next },
    { VK_END, XK_End },
    { VK_HOME, XK_Home },
    { VK_LEFT, XK_Left },
    { VK_UP, XK_Up },
    { VK_RIGHT, XK_Right },
    { VK_DOWN, XK_Down },
    { VK_PRINT, XK_Print },
    { VK_SNAPSHOT, XK_Print },
    { VK_INSERT, XK_Insert },
    { VK_DELETE, XK_Delete },
    { VK_HELP, XK_Help },
    { VK_NUMLOCK, XK_Num_Lock },
    { VK_SCROLL, XK_Scroll_Lock },
    { 0xF2, XK_Hiragana_Katakana },
} };

// The codes the Japanese 106 keyboard's punctuation keys have, by the
// character the key types without SHIFT.
constexpr std::array<std::pair<char, BYTE>, 15> kPunctuationKeys { {
    { '-', 0xBD },
    { '^', 0xDE },
    { '\\', 0xDC },
    { '@', 0xC0 },
    { '[', 0xDB },
    { ';', 0xBB },
    { ':', 0xBA },
    { ']', 0xDD },
    { ',', 0xBC },
    { '.', 0xBE },
    { '/', 0xBF },
    { '=', 0xBB },
    { '`', 0xC0 },
    { '\'', 0xDE },
    { ' ', VK_SPACE },
} };

// Codes for punctuation keys a layout has beyond those (a second key with
// the same character, such as the Japanese keyboard's two backslash keys).
constexpr std::array<BYTE, 20> kSpareCodes { { 0xE2, 0xDF, 0xE1, 0xE3, 0xE4, 0x92, 0x93, 0x94, 0x95, 0x96,
    0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3 } };

KeySym keysymForVk(BYTE vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= VK_F1 && vk <= VK_F16)
        return XK_F1 + (vk - VK_F1);
    for (const NamedKey& key : kNamedKeys)
        if (key.vk == vk)
            return key.keysym;
    return NoSymbol;
}

SHORT controlCharacterKey(char c)
{
    switch (c) {
    case '\b':
        return VK_BACK;
    case '\t':
        return VK_TAB;
    case '\r':
        return VK_RETURN;
    case '\n':
        return 0x200 | VK_RETURN; // CONTROL+ENTER
    default:
        return -1;
    }
}

} // namespace

void XTestKeySink::DisplayCloser::operator()(_XDisplay* display) const
{
    XCloseDisplay(display);
}

std::unique_ptr<XTestKeySink> XTestKeySink::open(const char* displayName)
{
    Display* display = XOpenDisplay(displayName);
    if (!display)
        return nullptr;
    std::unique_ptr<XTestKeySink> sink(new XTestKeySink(display));
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return nullptr;
    int opcode = 0, xkbError = 0;
    int xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &sink->m_xkbEventBase, &xkbError, &xkbMajor, &xkbMinor))
        return nullptr;
    // Hear of layout changes (setxkbmap) so characters keep their keys, and
    // of Caps Lock changes, so reading it costs no round trip per character.
    unsigned changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbStateNotifyMask;
    XkbSelectEvents(display, XkbUseCoreKbd, changes, changes);
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask,
        XkbModifierBaseMask | XkbModifierLockMask);
    XkbStateRec state {};
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success)
        sink->m_capsLock = ((state.locked_mods | state.base_mods) & LockMask) != 0;
    return sink;
}

XTestKeySink::XTestKeySink(_XDisplay* display)
    : m_display(display)
{
}

XTestKeySink::~XTestKeySink()
{
    // The codes lent to keys the layout lacks are given back: once the
    // program ends the display's keyboard is the user's as it was.
    if (!m_display || m_lentKeycodes.empty())
        return;
    for (const auto& entry : m_lentKeycodes) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(m_display.get(), static_cast<int>(entry.second), 1, &none, 1);
    }
    XSync(m_display.get(), False);
}

void XTestKeySink::keyDown(BYTE vk)
{
    sendKey(vk, true);
}

void XTestKeySink::keyUp(BYTE vk)
{
    sendKey(vk, false);
}

void XTestKeySink::sendKey(BYTE vk, bool down)
{
    handleEvents();
    unsigned keycode = keycodeFor(vk);
    if (keycode == 0)
        return; // no key for it in this layout: nothing is typed
    XTestFakeKeyEvent(m_display.get(), keycode, down ? True : False, CurrentTime);
    XFlush(m_display.get());
}

SHORT XTestKeySink::keyScan(char c)
{
    handleEvents();
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20)
        return controlCharacterKey(c);
    if (byte > 0x7E)
        return -1; // not ASCII: among them the bytes of double-byte characters
    loadCharacterKeys();
    return m_characterKeys[byte];
}

bool XTestKeySink::capsLock()
{
    handleEvents();
    return m_capsLock;
}

void XTestKeySink::pump()
{
    sync();
    if (windowInFront())
        ProcessMessages();
}

void XTestKeySink::sync()
{
    XSync(m_display.get(), False);
}

std::vector<int> XTestKeySink::keysDown()
{
    char keys[32] = {};
    XQueryKeymap(m_display.get(), keys);
    std::vector<int> down;
    for (int i = 0; i < 256; ++i)
        if (keys[i / 8] & (1 << (i % 8)))
            down.push_back(i);
    return down;
}

bool XTestKeySink::windowInFront()
{
    Display* display = m_display.get();
    Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (active == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW, &type,
            &format, &count, &after, &data)
            == Success
        && data) {
        found = count == 1 && format == 32 && *reinterpret_cast<unsigned long*>(data) != 0;
        XFree(data);
    }
    return found;
}

void XTestKeySink::handleEvents()
{
    Display* display = m_display.get();
    // reads what has arrived without flushing: the events sent are flushed
    // one by one already
    while (XEventsQueued(display, QueuedAfterReading)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            forgetMapping();
        } else if (event.type == m_xkbEventBase) {
            auto* xkb = reinterpret_cast<XkbEvent*>(&event);
            if (xkb->any.xkb_type == XkbStateNotify) {
                m_capsLock = ((xkb->state.locked_mods | xkb->state.base_mods) & LockMask) != 0;
                continue;
            }
            if (xkb->any.xkb_type == XkbMapNotify)
                XkbRefreshKeyboardMapping(&xkb->map);
            forgetMapping();
        }
    }
}

void XTestKeySink::forgetMapping()
{
    m_charactersLoaded = false;
    m_vkToKeycode.clear();
    m_keycodeToVk.clear();
}

// For each printable ASCII character, the first key that types it without
// SHIFT, else the first that types it with SHIFT.
void XTestKeySink::loadCharacterKeys()
{
    if (m_charactersLoaded)
        return;
    m_characterKeys.assign(0x80, -1);
    Display* display = m_display.get();
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    for (int level = 0; level < 2; ++level) {
        for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
            KeySym keysym = XkbKeycodeToKeysym(display, keycode, 0, level);
            if (keysym < 0x20 || keysym > 0x7E || m_characterKeys[keysym] != -1)
                continue;
            BYTE vk = vkForKeycode(keycode);
            if (vk != 0)
                m_characterKeys[keysym] = static_cast<SHORT>((level << 8) | vk);
        }
    }
    m_charactersLoaded = true;
}

// The virtual key of a character key, named after what it types without
// SHIFT, as the platform names them.
BYTE XTestKeySink::vkForKeycode(unsigned keycode)
{
    auto known = m_keycodeToVk.find(keycode);
    if (known != m_keycodeToVk.end())
        return known->second;
    KeySym base = XkbKeycodeToKeysym(m_display.get(), keycode, 0, 0);
    BYTE vk = 0;
    if (base >= XK_a && base <= XK_z)
        vk = 'A' + (base - XK_a);
    else if (base >= XK_A && base <= XK_Z)
        vk = 'A' + (base - XK_A);
    else if (base >= XK_0 && base <= XK_9)
        vk = '0' + (base - XK_0);
    else {
        auto preferred = std::find_if(kPunctuationKeys.begin(), kPunctuationKeys.end(),
            [base](const auto& entry) { return static_cast<KeySym>(entry.first) == base; });
        if (preferred != kPunctuationKeys.end() && !m_vkToKeycode.count(preferred->second))
            vk = preferred->second;
        else {
            auto spare = std::find_if(kSpareCodes.begin(), kSpareCodes.end(),
                [this](BYTE code) { return !m_vkToKeycode.count(code); });
            if (spare != kSpareCodes.end())
                vk = *spare;
        }
    }
    if (vk == 0)
        return 0;
    auto taken = m_vkToKeycode.find(vk);
    if (taken != m_vkToKeycode.end() && taken->second != keycode)
        return 0; // a second key for a letter or digit: the first one keeps the code
    m_vkToKeycode[vk] = keycode;
    m_keycodeToVk[keycode] = vk;
    return vk;
}

unsigned XTestKeySink::keycodeFor(BYTE vk)
{
    loadCharacterKeys();
    auto known = m_vkToKeycode.find(vk);
    if (known != m_vkToKeycode.end())
        return known->second;
    auto lent = m_lentKeycodes.find(vk);
    if (lent != m_lentKeycodes.end())
        return lent->second;
    const KeySym keysym = keysymForVk(vk);
    unsigned keycode = keysym == NoSymbol ? 0 : unshiftedKeycode(keysym);
    if (keycode == 0 && keysym != NoSymbol)
        keycode = lendKeycode(vk, keysym);
    m_vkToKeycode[vk] = keycode;
    return keycode;
}

// A key that gives the symbol without any modifier, or 0.
unsigned XTestKeySink::unshiftedKeycode(unsigned long keysym)
{
    Display* display = m_display.get();
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode)
        if (XkbKeycodeToKeysym(display, keycode, 0, 0) == keysym)
            return keycode;
    return 0;
}

// A key whose symbol the layout has only at a shift level or not at all
// (F13 to F16, Break, Caps Lock on the Japanese keyboard): an unused key
// code is given the symbol, as the platform's keyboard would have that key.
// The code stays lent to the key, so its release goes to the same code even
// when the mapping changes in between.
unsigned XTestKeySink::lendKeycode(BYTE vk, unsigned long keysym)
{
    Display* display = m_display.get();
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    KeySym* symbols = XGetKeyboardMapping(display, minKeycode, maxKeycode - minKeycode + 1, &perKeycode);
    if (!symbols)
        return 0;
    unsigned found = 0;
    for (int keycode = maxKeycode; keycode >= minKeycode && found == 0; --keycode) {
        bool used = false;
        for (const auto& entry : m_lentKeycodes)
            used = used || entry.second == static_cast<unsigned>(keycode);
        for (int i = 0; i < perKeycode; ++i)
            used = used || symbols[(keycode - minKeycode) * perKeycode + i] != NoSymbol;
        if (!used)
            found = keycode;
    }
    XFree(symbols);
    if (found == 0)
        return 0;
    KeySym symbol = keysym;
    XChangeKeyboardMapping(display, found, 1, &symbol, 1);
    XSync(display, False);
    m_lentKeycodes[vk] = found;
    return found;
}
