// Types 2,000 characters into a line edit through TSendKeyKio, and the same
// key events through a bare XTest loop, on a desktop of its own; prints the
// time of each until the line edit holds every character, their ratio and
// the characters per second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "automation/TSendKeyKio.h"
#include "tests/support/DesktopSession.h"

namespace {

constexpr int kCharacters = 2000;
constexpr int kRounds = 3;

std::string Text()
{
    const std::string pattern = "Kiotu Auction 2026 lot-17, price 4980/yen! ";
    std::string text;
    while (static_cast<int>(text.size()) < kCharacters)
        text += pattern;
    text.resize(kCharacters);
    return text;
}

struct KeyEvent {
    unsigned keycode;
    bool down;
};

// The events a person would type the text with: SHIFT around the shifted
// characters, each character's key down and up.
std::vector<KeyEvent> EventsFor(Display* display, const std::string& text)
{
    const unsigned shift = XKeysymToKeycode(display, XK_Shift_L);
    std::vector<KeyEvent> events;
    for (char c : text) {
        const unsigned keycode = XKeysymToKeycode(display, static_cast<KeySym>(c));
        const bool shifted = XkbKeycodeToKeysym(display, keycode, 0, 0) != static_cast<KeySym>(c);
        if (shifted)
            events.push_back({ shift, true });
        events.push_back({ keycode, true });
        events.push_back({ keycode, false });
        if (shifted)
            events.push_back({ shift, false });
    }
    return events;
}

// Milliseconds from the first event until the field holds the text.
template <typename Send>
double TimeUntilTyped(QLineEdit& field, const QString& expected, Send send)
{
    field.clear();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    send();
    while (field.text().size() < expected.size() && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    if (field.text() != expected) {
        std::fprintf(stderr, "the field did not receive the text exactly\n");
        std::exit(1);
    }
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    DesktopSession desktop;
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        QApplication app(argc, argv);
        QLineEdit field;
        field.setMaxLength(kCharacters * 2);
        field.show();
        field.activateWindow();
        const auto id = static_cast<unsigned long>(field.winId());
        QElapsedTimer wait;
        wait.start();
        while (!(field.hasFocus() && desktop.inputFocus() == id) && wait.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);

        const std::string text = Text();
        const QString expected = QString::fromLatin1(text.c_str());
        std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
        const std::vector<KeyEvent> events = EventsFor(display.get(), text);

        TSendKeyKio sender;
        std::vector<double> sendKeys, bare;
        for (int round = 0; round < kRounds; ++round) {
            sendKeys.push_back(TimeUntilTyped(field, expected, [&] { sender.SendKeys(text, true, 0); }));
            bare.push_back(TimeUntilTyped(field, expected, [&] {
                for (const KeyEvent& event : events)
                    XTestFakeKeyEvent(display.get(), event.keycode, event.down ? True : False, CurrentTime);
                XFlush(display.get());
            }));
        }
        const double best = *std::min_element(sendKeys.begin(), sendKeys.end());
        const double bestBare = *std::min_element(bare.begin(), bare.end());
        std::printf("characters:            %d (%zu key events)\n", kCharacters, events.size());
        std::printf("SendKeys:              %.1f ms  %.0f characters/s\n", best, kCharacters / best * 1000);
        std::printf("bare XTest loop:       %.1f ms  %.0f characters/s\n", bestBare, kCharacters / bestBare * 1000);
        std::printf("ratio SendKeys / bare: %.2f (goal <= 1.20)\n", best / bestBare);
    }
    return status;
}
