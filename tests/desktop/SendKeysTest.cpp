#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

#include "automation/TSendKeyKio.h"
#include "platform/win/KeySink.h"
#include "platform/win/XTestKeySink.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

#include <X11/keysym.h>

namespace {

// A window in front with the controls the program's key strings are aimed
// at: a text field, a second field, a closed drop-down list, a radio button
// and a field with a mnemonic label (like the file dialog's "&N").
class SendKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(DesktopSession::current(), nullptr);
        desktop = DesktopSession::current();
        desktop->setCapsLock(false);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field = new QLineEdit);
        layout->addWidget(next = new QLineEdit);
        layout->addWidget(list = new QComboBox);
        for (int i = 0; i < 20; ++i)
            list->addItem(QString::number(i));
        list->setCurrentIndex(10);
        layout->addWidget(radio = new QRadioButton(QStringLiteral("radio")));
        auto* label = new QLabel(QStringLiteral("File &name:"));
        layout->addWidget(label);
        layout->addWidget(named = new QLineEdit(QStringLiteral("/tmp/picture.jpg")));
        label->setBuddy(named);
        window.setWindowTitle(QStringLiteral("SendKeysTest"));
        window.show();
        window.activateWindow();
        const auto id = static_cast<unsigned long>(window.winId());
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow() && desktop->inputFocus() == id; }))
            << "focus " << desktop->inputFocus() << " window " << id;
        Focus(field);
    }

    void TearDown() override { desktop->setCapsLock(false); }

    void Focus(QWidget* widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([widget] { return widget->hasFocus(); }));
    }

    // Sends keys, waits until the target shows what it should, then checks
    // that no key is left down.
    void Send(const std::string& keys, bool pump, const std::function<bool()>& arrived)
    {
        EXPECT_EQ(sender.SendKeys(keys, pump, 0), 0);
        EXPECT_TRUE(waitUntil(arrived)) << "keys '" << keys << "'";
        ExpectNoKeyDown(keys);
    }

    void ExpectNoKeyDown(const std::string& keys)
    {
        // the last events may still be on their way when the target already
        // shows the text
        auto* display = dynamic_cast<XTestKeySink*>(&KeySink::current());
        ASSERT_NE(display, nullptr);
        display->sync();
        EXPECT_EQ(desktop->modifiersDown(), 0u) << "keys '" << keys << "'";
        EXPECT_TRUE(desktop->keysDown().empty()) << "keys '" << keys << "'";
    }

    DesktopSession* desktop = nullptr;
    TSendKeyKio sender;
    QWidget window;
    QLineEdit* field = nullptr;
    QLineEdit* next = nullptr;
    QComboBox* list = nullptr;
    QRadioButton* radio = nullptr;
    QLineEdit* named = nullptr;
};

TEST_F(SendKeysTest, TypesMixedTextExactlyWithCapsLockOnAndOff)
{
    // Every printable character the language can type literally, with
    // every character of the shifted table among them.
    // "_" and "|" are not in the shifted table: they get no SHIFT and type
    // their keys' backslash.
    const std::string keys = "Kiotu 2026 abc XYZ !\"#$%%&'()=`{{++*}<>? -^^@[;:],./\\_|";
    const QString typed = QStringLiteral("Kiotu 2026 abc XYZ !\"#$%&'()=`{+*}<>? -^@[;:],./\\\\\\");
    for (bool capsLock : { false, true }) {
        SCOPED_TRACE(capsLock ? "Caps Lock on" : "Caps Lock off");
        desktop->setCapsLock(capsLock);
        ASSERT_EQ(desktop->capsLock(), capsLock);
        field->clear();
        Send(keys, true, [&] { return field->text() == typed; });
        EXPECT_EQ(field->text(), typed);
        // "~" is ENTER in a key string; the sender types the character itself
        sender.SendChar('~');
        EXPECT_TRUE(waitUntil([&] { return field->text() == typed + "~"; })) << field->text().toStdString();
        ExpectNoKeyDown("~");
    }
}

// Records the X key symbols of the keys a widget receives.
class KeyRecorder : public QObject {
public:
    std::vector<unsigned> keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent*>(event)->nativeVirtualKey());
        return false;
    }
};

TEST_F(SendKeysTest, NamedKeysArriveAsThoseKeys)
{
    KeyRecorder recorder;
    field->installEventFilter(&recorder);
    // F13 to F16, Break and Clear have no key of their own on this
    // keyboard: the sender lends them unused key codes
    const std::vector<unsigned> expected
        = { XK_F1, XK_F10, XK_F12, XK_F13, XK_F16, XK_Help, XK_Print, XK_Break, XK_Insert, XK_Home, XK_End,
              XK_Prior, XK_Next, XK_Left, XK_Right, XK_BackSpace, XK_Delete, XK_Escape, XK_Clear, XK_Return };
    Send("{F1}{F10}{F12}{F13}{F16}{HELP}{PRTSC}{BREAK}{INS}{HOME}{END}{PGUP}{PGDN}{LEFT}{RIGHT}{BS}{DELETE}"
         "{ESC}{CLEAR}{ENTER}",
        true, [&] { return recorder.keys.size() >= expected.size(); });
    EXPECT_EQ(recorder.keys, expected);

    // The lent codes are given back when the sender goes (the program ends).
    KeySink::closeDefault();
    for (unsigned long lent : { XK_F13, XK_F16 }) // not on this keyboard at all
        EXPECT_FALSE(desktop->hasKeysym(lent)) << std::hex << lent;
}

TEST_F(SendKeysTest, CapsLockKeyTogglesCapsLock)
{
    Send("{CAPSLOCK}", true, [&] { return desktop->capsLock(); });
    Send("ab", true, [&] { return field->text() == QStringLiteral("ab"); });
    Send("{CAPSLOCK}", true, [&] { return !desktop->capsLock(); });
}

TEST_F(SendKeysTest, TypesNothingForADoubleByteCharacter)
{
    // "aあb表cタd" in CP932: 表 ends in a backslash, タ in '^'
    Send("a\x82\xA0"
         "b\x95\x5C"
         "c\x83\x5E"
         "d",
        true, [&] { return field->text() == QStringLiteral("abcd"); });
    EXPECT_EQ(field->text(), QStringLiteral("abcd"));
}

TEST_F(SendKeysTest, ArrowsMoveAClosedList)
{
    Focus(list);
    Send("{UP 8}", true, [&] { return list->currentIndex() == 2; });
    Send("{DOWN 3}", true, [&] { return list->currentIndex() == 5; });
    EXPECT_EQ(list->currentIndex(), 5);
}

TEST_F(SendKeysTest, SpaceChecksAFocusedRadioButton)
{
    Focus(radio);
    Send(" ", true, [&] { return radio->isChecked(); });
    EXPECT_TRUE(radio->isChecked());
}

TEST_F(SendKeysTest, TabMovesTheFocusOn)
{
    Send("{TAB}", true, [&] { return next->hasFocus(); });
    EXPECT_TRUE(next->hasFocus());
}

TEST_F(SendKeysTest, PastesAndPressesEnter)
{
    int entered = 0;
    QObject::connect(field, &QLineEdit::returnPressed, [&] { ++entered; });
    QApplication::clipboard()->setText(QStringLiteral("/home/seller/pictures/1.jpg"));
    Send("^v{ENTER}", true, [&] { return entered == 1; });
    EXPECT_EQ(field->text(), QStringLiteral("/home/seller/pictures/1.jpg"));
    Send("{ENTER}", true, [&] { return entered == 2; });
}

TEST_F(SendKeysTest, AltNFocusesTheNamedFieldAndCtrlCCopiesIt)
{
    QApplication::clipboard()->clear();
    Send("%N^c", true, [&] {
        return named->hasFocus() && QApplication::clipboard()->text() == QStringLiteral("/tmp/picture.jpg");
    });
    EXPECT_TRUE(named->hasFocus());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/tmp/picture.jpg"));
}

TEST_F(SendKeysTest, ControlF4WithoutPumpReachesTheWindow)
{
    QShortcut close(QKeySequence(Qt::CTRL | Qt::Key_F4), &window);
    int activated = 0;
    QObject::connect(&close, &QShortcut::activated, [&] { ++activated; });
    Send("^{F4}", false, [&] { return activated == 1; });
    EXPECT_EQ(activated, 1);
}

} // namespace
