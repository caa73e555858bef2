/*
 * Tests the main bar window, TMainForInst1, under GoogleTest with a FakeWindowSystem instance. The
 * areas covered are which panel and picture it shows, its busy view, the lock that disables
 * commands during long work, auto-hide through the stand-by bar, dragging and the thumbnail. Each
 * test builds a Bar, which writes the three bitmaps into a temporary program folder and then
 * creates the bar with two timers stopped. Each check then drives the bar only through direct
 * calls, clicks or synthesised mouse events. Panel visibility is judged with isVisibleTo, so the
 * bar need not be on screen, and painted colours are read from an offscreen grab.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include "app/TMainForInst1.h"
#include "app/TMinForm1.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/ScopedDataFolder.h"

namespace {

// Pure red is the colour the bar must treat as see-through; the other three differ from each other
// so that one pixel read tells which picture is painted.
const QColor Red(255, 0, 0);
const QColor MainColour(40, 80, 200);
const QColor SubColour(40, 160, 60);
const QColor BusyColour(0, 0, 128);
constexpr int PictureWidth = 900;
constexpr int PictureHeight = 100;

// A program folder of its own with the bar's pictures, 900 by 100 (so the
// bar's size tells the pictures' from the fallback's), each with a pure red
// strip along its top right that must be see-through; and a data folder
// of its own.
class ProgramFolder {
public:
    // Writes all three bitmaps except those named in missing, which tests use to force the
    // fallback bar or the busy view's panel.
    explicit ProgramFolder(const std::vector<std::string>& missing = {})
    {
        write("backgroundMain.bmp", MainColour, missing);
        write("backgroundSub.bmp", SubColour, missing);
        write("NoTouch.bmp", BusyColour, missing);
    }
    // Runs before m_dir is destroyed, so the working directory leaves the temporary folder before
    // that folder is deleted.
    ~ProgramFolder() { QDir::setCurrent(QDir::tempPath()); }

    QString path() const { return m_dir.path(); }

private:
    void write(const char* name, const QColor& colour, const std::vector<std::string>& missing)
    {
        // A name listed in missing is skipped entirely, leaving no file at all rather than an
        // empty one.
        for (const std::string& m : missing)
            if (m == name)
                return;
        QImage picture(PictureWidth, PictureHeight, QImage::Format_RGB32);
        picture.fill(colour);
        // The strip covers rows 0 to 9 and columns 600 to 899, so (700, 5) lies in it while (700,
        // 15) and (100, 5) do not.
        for (int y = 0; y < 10; ++y)
            for (int x = 600; x < PictureWidth; ++x)
                picture.setPixelColor(x, y, Red);
        // With no format given, QImage picks it from the file name's suffix.
        picture.save(m_dir.filePath(QString::fromLatin1(name)));
    }

    QTemporaryDir m_dir;
    ScopedDataFolder m_data;
};

// The bar as the program creates it, with its start-up timers held back.
struct Bar {
    // Members are built in declaration order, windows then folder then bar, so the pictures exist
    // on disk when the bar's constructor runs.
    explicit Bar(const std::vector<std::string>& missing = {})
        : folder(missing)
        , bar(std::make_unique<TMainForInst1>(nullptr, folder.path()))
    {
        bar->Timer4->stop();
        bar->Timer1->stop();
    }

    // Looks a control up by object name among all descendants; a miss records a non-fatal failure
    // naming it and returns nullptr.
    template <typename T = QWidget> T* control(const char* name)
    {
        T* found = bar->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    FakeWindowSystem windows;
    ProgramFolder folder;
    std::unique_ptr<TMainForInst1> bar;
};

// True when the widget would be visible once its window is shown, so panel checks work on a bar
// that was never put on screen.
bool shown(QWidget* widget)
{
    return widget->isVisibleTo(widget->window());
}

// Renders the widget offscreen and reads one pixel, so the check sees the painted picture, not a
// widget property.
QColor pixelAt(QWidget* widget, int x, int y)
{
    return widget->grab().toImage().pixelColor(x, y);
}

} // namespace

TEST(TMainView, OpensOnTheSubPanelShapedBySeeThroughRed)
{
    Bar b;
    // ViewState 1 is the sub panel, 0 the main panel and 2 the busy view, as the tests below check
    // them.
    EXPECT_EQ(b.bar->ViewState, 1);
    EXPECT_TRUE(shown(b.bar->SubPanel));
    EXPECT_FALSE(shown(b.bar->MainPanel));
    EXPECT_EQ(b.bar->SideButton->text(), QStringLiteral("＜"));
    // 900 by 100 shows the bar took its size from the loaded picture, not from the 930 by 135
    // fallback.
    EXPECT_EQ(b.bar->size(), QSize(PictureWidth, PictureHeight));
    const QRegion shape(b.bar->mask());
    // (700, 5) falls in the red strip; (700, 15) lies just below it and (100, 5) to its left, so
    // both stay inside the shape.
    EXPECT_FALSE(shape.contains(QPoint(700, 5))) << "pure red must be see-through";
    EXPECT_TRUE(shape.contains(QPoint(700, 15)));
    EXPECT_TRUE(shape.contains(QPoint(100, 5)));
}

TEST(TMainView, ProgramFolderIsHeldInTheCodePage)
{
    FakeWindowSystem windows;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("表")); // its second byte is a backslash
    ASSERT_TRUE(QDir().mkpath(folder));
    auto bar = std::make_unique<TMainForInst1>(nullptr, folder);
    bar->Timer4->stop();
    bar->Timer1->stop();
    // ExeFolder holds the folder as code-page bytes with one slash appended, and converting it
    // back must give the same Unicode path.
    EXPECT_EQ(bar->ExeFolder, Cp932::fromUnicode(folder) + "/");
    EXPECT_EQ(Cp932::toUnicode(bar->ExeFolder), folder + QStringLiteral("/"));
}

TEST(TMainView, AnyMissingPictureGivesTheFallbackBarOnTheMainPanel)
{
    // Leaving out any one of the three pictures must be enough to fall back; the trace names which
    // one was missing.
    for (const char* missing : { "backgroundMain.bmp", "backgroundSub.bmp", "NoTouch.bmp" }) {
        SCOPED_TRACE(missing);
        Bar b({ missing });
        EXPECT_EQ(b.bar->size(), QSize(930, 135));
        EXPECT_EQ(b.bar->ViewState, 0);
        EXPECT_EQ(b.bar->SideButton->text(), QStringLiteral("＞"));
        EXPECT_TRUE(shown(b.bar->MainPanel));
        EXPECT_FALSE(shown(b.bar->SubPanel));
        EXPECT_TRUE(b.bar->mask().isEmpty()) << "no see-through colour";
    }
}

TEST(TMainView, SideButtonSwitchesPanelsAndPaintsEachViewsPicture)
{
    Bar b;
    // a free spot left of the side button
    EXPECT_EQ(pixelAt(b.bar.get(), 4, 20), SubColour);

    // Each click flips between the two panels, swapping the arrow caption and the picture painted
    // at the same spot.
    b.bar->SideButton->click();
    EXPECT_EQ(b.bar->ViewState, 0);
    EXPECT_EQ(b.bar->SideButton->text(), QStringLiteral("＞"));
    EXPECT_TRUE(shown(b.bar->MainPanel));
    EXPECT_FALSE(shown(b.bar->SubPanel));
    EXPECT_EQ(pixelAt(b.bar.get(), 4, 20), MainColour);

    b.bar->SideButton->click();
    EXPECT_EQ(b.bar->ViewState, 1);
    EXPECT_EQ(b.bar->SideButton->text(), QStringLiteral("＜"));
    EXPECT_TRUE(shown(b.bar->SubPanel));
}

TEST(TMainView, BusyViewHidesBothPanelsAndReturnsToTheSavedOne)
{
    // Entering the busy view from either panel must come back to that same panel and caption
    // afterwards.
    for (int start : { 0, 1 }) {
        SCOPED_TRACE(start);
        Bar b;
        // SideButtonClick switches the starting view from sub to main without a synthesised click.
        if (start == 0)
            b.bar->SideButtonClick();
        const QString caption = b.bar->SideButton->text();

        // Argument 0 enters the busy view and 1 leaves it.
        b.bar->SetBusyView(0);
        EXPECT_EQ(b.bar->ViewState, 2);
        EXPECT_FALSE(shown(b.bar->MainPanel));
        EXPECT_FALSE(shown(b.bar->SubPanel));
        EXPECT_FALSE(shown(b.bar->NoTouchPanel)) << "the busy picture covers the bar";
        EXPECT_EQ(pixelAt(b.bar.get(), 4, 20), BusyColour);

        b.bar->SideButton->click(); // does nothing in the busy view
        EXPECT_EQ(b.bar->ViewState, 2);
        EXPECT_FALSE(shown(b.bar->MainPanel));
        EXPECT_FALSE(shown(b.bar->SubPanel));

        b.bar->SetBusyView(7); // not a mode: no change
        EXPECT_EQ(b.bar->ViewState, 2);

        // Leaving restores the panel that showed before entry, together with its caption.
        b.bar->SetBusyView(1);
        EXPECT_EQ(b.bar->ViewState, start);
        EXPECT_EQ(shown(b.bar->MainPanel), start == 0);
        EXPECT_EQ(shown(b.bar->SubPanel), start == 1);
        EXPECT_EQ(b.bar->SideButton->text(), caption);
    }
}

TEST(TMainView, BusyViewWithoutItsPictureShowsTheNoTouchPanel)
{
    // Without NoTouch.bmp the bar falls back and starts on the main panel, which is where it
    // returns after the busy view.
    Bar b({ "NoTouch.bmp" });
    b.bar->SetBusyView(0);
    // The panel stands in for the missing busy picture and carries a fixed notice text.
    EXPECT_TRUE(shown(b.bar->NoTouchPanel));
    EXPECT_EQ(b.bar->NoTouchPanel->text(), QStringLiteral("マウスやキーボードを操作しないでください"));
    b.bar->SetBusyView(1);
    EXPECT_FALSE(shown(b.bar->NoTouchPanel));
    EXPECT_TRUE(shown(b.bar->MainPanel));
}

TEST(TMainView, EndingABusyViewThatWasNotShownLeavesOnePanel)
{
    Bar b; // sub panel showing; the last busy view (none) saved the main panel
    b.bar->SetBusyView(1);
    // With no earlier entry the saved view is the main panel, and exactly one panel ends up shown.
    EXPECT_EQ(b.bar->ViewState, 0);
    EXPECT_TRUE(shown(b.bar->MainPanel));
    EXPECT_FALSE(shown(b.bar->SubPanel));
}

TEST(TMainView, BusyViewEnteredTwiceStillEndsOnAPanel)
{
    Bar b;
    b.bar->SetBusyView(0);
    // The second entry while already busy must not overwrite the saved view with the busy state,
    // or leaving would find no panel to return to.
    b.bar->SetBusyView(0); // the category poll during an upload
    b.bar->SetBusyView(1);
    EXPECT_EQ(b.bar->ViewState, 1);
    EXPECT_TRUE(shown(b.bar->SubPanel));
}

// ---- the busy lock -------------------------------------------------------------

namespace {

// Each of these must be disabled by EnableControls(false) and enabled again by
// EnableControls(true), given the set-up in the tests below.
const char* const LockedControls[] = {
    "UploadButton",
    "TrackBar1",
    "UploadClear",
    "SokketuCheckBox",
    "TempPriceSelect",
    "ManualPrice",
    "SetShuppin",
    "SendSelect",
    "CloseExcel",
    "SelectRow",
    "StartExcel",
    "ClosingDate",
    "ClosingTime",
    "TimeSway",
    "PreviousUpload",
    "PreviousTitle",
    "GoReShuppin",
    "ReShuppinAll",
    "ReShuppin",
    "Button1",
    "RSKingakuPanelCheck",
    "ReShuppinKakakuPanel",
    "CategoryButton",
    "Exhibit",
    "SetYahooID",
    "StartIE",
    "ShuppinCollection",
    "CollectionRadio",
    "SetOption",
};

// What stays usable during a long command.
const char* const FreeControls[]
    = { "SideButton", "EndButton", "StopReshuppin", "Image1", "Image3", "Image4" };

} // namespace

TEST(TMainBusyLock, DisablesEveryCommandButTheFreeOnesAndEnablesThemAgain)
{
    Bar b;
    // A non-zero upload count, so UploadButton comes back enabled on release.
    b.bar->TrackBar1->setValue(2);
    // These three get back their earlier state on release, so they are enabled first for the list
    // check to expect them enabled.
    for (const char* name : { "CloseExcel", "SelectRow", "SokketuCheckBox" })
        b.control(name)->setEnabled(true);

    b.bar->EnableControls(false);
    for (const char* name : LockedControls)
        EXPECT_FALSE(b.control(name)->isEnabled()) << name;
    for (const char* name : FreeControls)
        EXPECT_TRUE(b.control(name)->isEnabled()) << name;
    // a disabled group takes its inner controls with it
    EXPECT_FALSE(b.bar->StartPrice1->isEnabled());
    EXPECT_FALSE(b.bar->RSStartPrice->isEnabled());

    b.bar->EnableControls(true);
    for (const char* name : LockedControls)
        EXPECT_TRUE(b.control(name)->isEnabled()) << name;
    for (const char* name : FreeControls)
        EXPECT_TRUE(b.control(name)->isEnabled()) << name;
}

TEST(TMainBusyLock, GivesThreeControlsBackTheirEarlierStateAndEnablesTheRest)
{
    struct Case {
        const char* control;
        bool before;
    };
    // Each of the three controls is tried both enabled and disabled before the lock; release must
    // restore exactly that, while StartExcel is enabled either way.
    const Case cases[] = {
        { "SokketuCheckBox", false },
        { "SokketuCheckBox", true },
        { "CloseExcel", false },
        { "CloseExcel", true },
        { "SelectRow", false },
        { "SelectRow", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + (c.before ? " enabled" : " disabled"));
        Bar b;
        QWidget* control = b.control(c.control);
        control->setEnabled(c.before);
        b.bar->StartExcel->setEnabled(false); // simply enabled on release

        b.bar->EnableControls(false);
        EXPECT_FALSE(control->isEnabled());
        b.bar->EnableControls(true);
        EXPECT_EQ(control->isEnabled(), c.before);
        EXPECT_TRUE(b.bar->StartExcel->isEnabled());
    }
}

TEST(TMainBusyLock, UploadButtonFollowsTheUploadCount)
{
    // UploadButton is enabled exactly when the count is non-zero, both on the slider's own change
    // and after the lock is released.
    for (int count : { 0, 1, 3 }) {
        SCOPED_TRACE(count);
        Bar b;
        b.bar->TrackBar1->setValue(count);
        EXPECT_EQ(b.bar->UploadButton->isEnabled(), count != 0) << "slider change";
        b.bar->EnableControls(false);
        EXPECT_FALSE(b.bar->UploadButton->isEnabled());
        b.bar->EnableControls(true);
        EXPECT_EQ(b.bar->UploadButton->isEnabled(), count != 0) << "release";
    }
}

// ---- auto-hide ----------------------------------------------------------------

TEST(TMainAutoHide, CursorOnTheBarCountsItsEdges)
{
    // With left 100 and width 930 the cases count x from 100 up to 1030, one past QRect::right()
    // of 1029, and y from 500 up to 635; one pixel further on any side is off.
    const QRect bar(100, 500, 930, 135);
    struct Case {
        QPoint cursor;
        bool on;
    };
    const Case cases[] = {
        { { 100, 500 }, true },
        { { 1030, 635 }, true },
        { { 1031, 600 }, false },
        { { 500, 636 }, false },
        { { 99, 600 }, false },
        { { 500, 499 }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCursorOnBar(c.cursor, bar), c.on) << c.cursor.x() << "," << c.cursor.y();
    // The stand-by bar keeps the bar's left and sits at its bottom minus the given height: 500 +
    // 135 - 20 = 615.
    EXPECT_EQ(StandByBarPlace(bar, 20), QPoint(100, 615));
}

TEST(TMainAutoHide, PinsArmTheCheckWhichSwapsTheBarForTheStandByBar)
{
    Bar b;
    // Parented to the bar; MinForm1 points at this local only during the test and is cleared at
    // the end so no later test sees it after destruction.
    TMinForm1 standBy(b.bar.get());
    MinForm1 = &standBy;
    b.bar->SideButtonClick(); // the pins are on the main panel
    b.bar->move(50, 300);
    b.bar->show();

    // The pin arms a 400 ms check and swaps Image3 for Image4.
    b.bar->Image3Click();
    EXPECT_TRUE(b.bar->Timer5->isActive());
    EXPECT_EQ(b.bar->Timer5->interval(), 400);
    EXPECT_FALSE(shown(b.bar->Image3));
    EXPECT_TRUE(shown(b.bar->Image4));

    // The timer handler is called directly; with the cursor on the bar, the bar stays shown.
    QCursor::setPos(b.bar->geometry().center());
    b.bar->Timer5Timer();
    EXPECT_TRUE(b.bar->isVisible());

    // Five pixels right of the bar lies outside even the widened edge, so the bar hides, the
    // stand-by bar takes its place and the check stops.
    QCursor::setPos(b.bar->geometry().right() + 5, b.bar->geometry().center().y());
    b.bar->Timer5Timer();
    EXPECT_FALSE(b.bar->isVisible());
    EXPECT_TRUE(standBy.isVisible());
    EXPECT_FALSE(b.bar->Timer5->isActive());
    EXPECT_EQ(standBy.pos(), StandByBarPlace(b.bar->geometry(), 20));
    EXPECT_EQ(standBy.size(), QSize(920, 20));

    // Entering the stand-by bar's image brings the main bar back and re-arms the check, since
    // auto-hide is still pinned on.
    standBy.Image1MouseEnter();
    EXPECT_TRUE(b.bar->isVisible());
    EXPECT_FALSE(standBy.isVisible());
    EXPECT_TRUE(b.bar->Timer5->isActive());
    EXPECT_TRUE(shown(b.bar->Image4)) << "auto-hide stays on";

    // Image4Click turns auto-hide off: the check stops and the pins swap back.
    b.bar->Image4Click();
    EXPECT_FALSE(b.bar->Timer5->isActive());
    EXPECT_TRUE(shown(b.bar->Image3));
    MinForm1 = nullptr;
}

// ---- dragging ------------------------------------------------------------------

namespace {

// Builds one mouse event and delivers it synchronously, with the global position mapped from the
// target's local point.
void sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button)
{
    const QPointF global = target->mapToGlobal(QPointF(local));
    // A release reports no button held; a press or move reports the given button as held, as
    // during a drag.
    const Qt::MouseButtons held
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // A move carries NoButton as its own button, following Qt's rule that only presses and
    // releases have a causing button.
    QMouseEvent event(type, QPointF(local), global, type == QEvent::MouseMove ? Qt::NoButton : button, held,
        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

TEST(TMainDrag, AnyButtonOnAFreeSpotDragsTheBarButNotOnAControl)
{
    struct Case {
        const char* where;
        Qt::MouseButton button;
        bool drags;
    };
    const Case cases[] = {
        { "window", Qt::LeftButton, true },
        { "window", Qt::RightButton, true },
        { "window", Qt::MiddleButton, true },
        { "SubPanel", Qt::RightButton, true },
        { "label", Qt::LeftButton, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " " + std::to_string(int(c.button)));
        Bar b;
        b.bar->move(100, 200);
        b.bar->show();
        QWidget* target = b.bar.get();
        QPoint at(4, 60); // left of the side button
        if (std::string(c.where) == "SubPanel") {
            target = b.bar->SubPanel;
            at = QPoint(600, 50); // between the relisting group and the collection list
        } else if (std::string(c.where) == "label") {
            target = b.bar->Panel4; // the group's caption passes the press on to the panel
            at = QPoint(40, 4);
        }
        // The spot must be free on the target itself, so the press reaches the target and not a
        // child control.
        ASSERT_EQ(target->childAt(at), nullptr);
        // Cursor and events are moved together so both describe the same path.
        QCursor::setPos(target->mapToGlobal(at));
        sendMouse(target, QEvent::MouseButtonPress, at, c.button);
        // Moves 30 right and 40 up, so a drag takes the bar from (100, 200) to (130, 160).
        const QPoint to = at + QPoint(30, -40);
        QCursor::setPos(target->mapToGlobal(to));
        sendMouse(target, QEvent::MouseMove, to, c.button);
        sendMouse(target, QEvent::MouseButtonRelease, to, c.button);
        EXPECT_EQ(b.bar->pos(), c.drags ? QPoint(130, 160) : QPoint(100, 200));
    }
}

// The thumbnail reads its file as JPEG whatever the name says: the bar's
// own version stretches it over the 90 by 90 control, the base keeps its
// proportions; anything that is no JPEG, and an empty path, leave it blank.
TEST(TMainView, ThumbnailShowsJpegsOnly)
{
    Bar b;
    QTemporaryDir dir;
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    // A non-ASCII file name checks that the path survives conversion to code-page bytes.
    const QString jpeg = dir.filePath("写真.jpg");
    // PNG content under a .jpg name, so the content and not the suffix decides.
    const QString png = dir.filePath("png.jpg");
    ASSERT_TRUE(wide.save(jpeg, "JPEG"));
    ASSERT_TRUE(wide.save(png, "PNG"));
    QLabel* image = b.control<QLabel>("Image1");

    b.bar->ShowPreview(Cp932::fromUnicode(jpeg));
    // The bar's own version fills the 90 by 90 control whatever the picture's proportions.
    EXPECT_EQ(image->pixmap().size(), QSize(90, 90));
    b.bar->TMain::ShowPreview(Cp932::fromUnicode(jpeg));
    // The base version keeps 200 by 100 at 2 to 1, so fitted to 90 wide it is 45 high.
    EXPECT_EQ(image->pixmap().size(), QSize(90, 45));
    // Each blank case first shows the JPEG, so a null pixmap proves the call cleared an earlier
    // picture rather than never drawing one.
    for (const AnsiString& blank : { Cp932::fromUnicode(png), AnsiString() }) {
        b.bar->TMain::ShowPreview(Cp932::fromUnicode(jpeg));
        b.bar->ShowPreview(blank);
        EXPECT_TRUE(image->pixmap().isNull()) << blank;
    }
}
