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
constexpr int kRounds = 9;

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

struct Timing {
    double sending; // ms in the sending code
    double typed; // ms from the first event until the field holds the text
};

template <typename Send> Timing TimeUntilTyped(QLineEdit& field, const QString& expected, Send send)
{
    field.clear();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    send();
    const double sending = timer.nsecsElapsed() / 1e6;
    while (field.text().size() < expected.size() && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    if (field.text() != expected) {
        std::fprintf(stderr, "the field did not receive the text exactly\n");
        std::exit(1);
    }
    return { sending, elapsed };
}

double Best(const std::vector<Timing>& timings, double Timing::*field)
{
    double best = timings.front().*field;
    for (const Timing& timing : timings)
        best = std::min(best, timing.*field);
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    DesktopSession desktop;
    qputenv("QT_QPA_PLATFORM", "xcb");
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
        std::vector<Timing> sendKeys, bare;
        for (int round = 0; round < kRounds; ++round) {
            sendKeys.push_back(TimeUntilTyped(field, expected, [&] { sender.SendKeys(text, true, 0); }));
            bare.push_back(TimeUntilTyped(field, expected, [&] {
                for (const KeyEvent& event : events)
                    XTestFakeKeyEvent(display.get(), event.keycode, event.down ? True : False, CurrentTime);
                XFlush(display.get());
            }));
        }
        const double best = Best(sendKeys, &Timing::typed);
        const double bestBare = Best(bare, &Timing::typed);
        std::printf("characters:            %d (%zu key events), best of %d rounds\n", kCharacters,
            events.size(), kRounds);
        std::printf("SendKeys:              %.1f ms until typed (%.1f ms sending)  %.0f characters/s\n", best,
            Best(sendKeys, &Timing::sending), kCharacters / best * 1000);
        std::printf("bare XTest loop:       %.1f ms until typed (%.1f ms sending)  %.0f characters/s\n",
            bestBare, Best(bare, &Timing::sending), kCharacters / bestBare * 1000);
        // each round times both one after the other, so their ratio shares
        // the machine's load at that moment
        std::vector<double> ratios;
        for (int round = 0; round < kRounds; ++round)
            ratios.push_back(sendKeys[round].typed / bare[round].typed);
        std::sort(ratios.begin(), ratios.end());
        std::printf("ratio SendKeys / bare: %.2f median of the rounds, %.2f of the best (goal <= 1.20)\n",
            ratios[kRounds / 2], best / bestBare);
    }
    return 0;
}
