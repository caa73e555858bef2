#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <signal.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "app/TMainForInst1.h"
#include "app/TMinForm1.h"
#include "app/TRadioGroup.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/TRegistry.h"
#include "platform/win/Windows.h"
#include "tests/support/RealPointer.h"
#include "tests/support/ScopedDataFolder.h"
#include "tests/support/Wait.h"

// X11 last: its macros clash with Qt's names.
#include <X11/Xlib.h>

namespace {

// ctest gives both folders; run by hand, the test stands in build/tests.
QString sourceDir()
{
    return qEnvironmentVariable("KIOTU_SOURCE_DIR");
}

QString buildDir()
{
    QString dir = qEnvironmentVariable("KIOTU_BUILD_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/..") : dir;
}

// Lets the application run for `ms`: the window manager's moves and maps
// come in their own time.
void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

// A place for the bar stored in the registry, as a closed run leaves it.
struct StoredPlace {
    explicit StoredPlace(std::optional<QPoint> at)
    {
        if (!at)
            return;
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        registry.OpenKey("\\Software\\Kiotu\\WindowPos\\Kiotu", true);
        registry.WriteInteger("Top", at->y());
        registry.WriteInteger("Left", at->x());
        registry.WriteInteger("Height", 135);
        registry.WriteInteger("Width", 930);
    }
};

// The bar on the desktop, with the program's own pictures, started at a
// stored place when one is given.
struct ShownBar {
    explicit ShownBar(std::optional<QPoint> stored = std::nullopt)
        : place(stored)
        , bar(std::make_unique<TMainForInst1>(nullptr, sourceDir() + QStringLiteral("/assets")))
        , standBy(std::make_unique<TMinForm1>(bar.get()))
    {
        bar->Timer4->stop();
        bar->Timer1->stop();
        MainForInst1 = bar.get();
        MinForm1 = standBy.get();
        bar->show();
        waitUntil([this] { return bar->windowHandle() && bar->windowHandle()->isExposed(); });
        settle(200);
    }
    ~ShownBar()
    {
        MinForm1 = nullptr;
        MainForInst1 = nullptr;
    }

    ScopedDataFolder config; // before the bar: it reads its place at once
    StoredPlace place;
    std::unique_ptr<TMainForInst1> bar;
    std::unique_ptr<TMinForm1> standBy;
};

// Where the X server shows a native window's top-left corner.
QPoint screenOrigin(QWidget* window)
{
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display.get(), static_cast<Window>(window->winId()),
        DefaultRootWindow(display.get()), 0, 0, &x, &y, &child);
    return QPoint(x, y);
}

// A widget's rectangle on the screen, as the X server shows its window.
QRect screenRect(QWidget* widget)
{
    QWidget* window = widget->window();
    return QRect(screenOrigin(window) + widget->mapTo(window, QPoint(0, 0)), widget->size());
}

QColor screenPixel(int x, int y)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, x, y, 1, 1).toImage().pixelColor(0, 0);
}

} // namespace

TEST(BarWindow, ShowsShapedAtTheBottomOfTheWorkArea)
{
    ShownBar b;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(b.bar->size(), QSize(930, 135));
    EXPECT_EQ(b.bar->frameGeometry().topLeft(), QPoint(0, area.height() - 135))
        << "first run: nothing stored";

    const QPoint origin = b.bar->geometry().topLeft();
    // The pictures are pure red right of the title tab along the top.
    const QImage picture(sourceDir() + QStringLiteral("/assets/backgroundSub.bmp"));
    ASSERT_EQ(picture.pixelColor(700, 4), QColor(255, 0, 0));
    EXPECT_NE(screenPixel(origin.x() + 700, origin.y() + 4), QColor(255, 0, 0)) << "red is see-through";
    EXPECT_EQ(screenPixel(origin.x() + 20, origin.y() + 120), picture.pixelColor(20, 120));
}

TEST(BarWindow, IsDraggedByAFreeSpot)
{
    ShownBar b;
    RealPointer pointer;
    ASSERT_TRUE(pointer.ok());
    const QPoint before = b.bar->frameGeometry().topLeft();
    const QPoint grip = before + QPoint(20, 115); // below the side button, beside the panels
    pointer.drag(grip, grip + QPoint(150, -200));
    ASSERT_TRUE(waitUntil([&] { return b.bar->frameGeometry().topLeft() != before; }));
    settle(200);
    EXPECT_EQ(b.bar->frameGeometry().topLeft(), before + QPoint(150, -200));
    WINDOWPLACEMENT placement;
    placement.length = WINDOWPLACEMENT_SIZE;
    ASSERT_TRUE(GetWindowPlacement(static_cast<HWND>(b.bar->winId()), &placement));
    EXPECT_EQ(placement.rcNormalPosition.left, before.x() + 150) << "where the X server has it";
    EXPECT_EQ(placement.rcNormalPosition.top, before.y() - 200);
}

// The lists open under their control also when the bar started at a place
// stored by an earlier run (the window manager, not Qt, then knows where
// the bar is until it is first moved).
TEST(BarWindow, ListsOpenAtTheirControlAfterAStartAtAStoredPlace)
{
    const QPoint stored(180, 260);
    ShownBar b(stored);
    RealPointer pointer;
    ASSERT_TRUE(pointer.ok());
    ASSERT_EQ(screenOrigin(b.bar.get()), stored);
    ASSERT_TRUE(b.bar->SubPanel->isVisible()) << "the bar starts on the panel of the closing lists";
    for (QComboBox* list : { b.bar->ClosingDate, b.bar->ClosingTime }) {
        SCOPED_TRACE(list->objectName().toStdString());
        if (list->count() == 0)
            list->addItems({ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") });
        const QRect control = screenRect(list);
        pointer.click(control.center());
        QWidget* popup = list->view()->window();
        ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); })) << "the list opens on a click";
        settle(100);
        const QRect opened = screenRect(popup);
        const int gap = std::max({ 0, control.top() - opened.bottom(), opened.top() - control.bottom() });
        EXPECT_LE(std::abs(opened.left() - control.left()), 50)
            << "list at " << opened.x() << "," << opened.y() << ", control at " << control.x() << ","
            << control.y();
        EXPECT_LE(gap, 50) << "list at " << opened.x() << "," << opened.y() << ", control at " << control.x()
                           << "," << control.y();
        list->hidePopup();
        settle(100);
    }
}

// Each item of a radio group shows on the screen as the button draws
// itself: every dark pixel of its own drawing (the ring and the caption)
// is there, none hidden by the group's or the panel's edge.
TEST(BarWindow, ShowsBothItemsOfTheTemporaryPriceSwitches)
{
    ShownBar b;
    QScreen* screen = QGuiApplication::primaryScreen();
    auto itemsShown = [&](TRadioGroup* group) {
        const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
        EXPECT_EQ(items.size(), 2);
        for (QRadioButton* item : items) {
            SCOPED_TRACE(item->text().toStdString());
            const QImage own = item->grab().toImage();
            const QRect at = screenRect(item);
            const QImage shown = screen->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage();
            int ink = 0;
            int missing = 0;
            for (int y = 0; y < own.height() && y < shown.height(); ++y)
                for (int x = 0; x < own.width() && x < shown.width(); ++x)
                    if (qGray(own.pixel(x, y)) < 96) {
                        ++ink;
                        missing += qGray(shown.pixel(x, y)) >= 160;
                    }
            EXPECT_GT(ink, 20) << "the item draws a ring and its caption";
            EXPECT_LE(missing, ink / 20) << "of " << ink << " dark pixels " << missing << " do not show";
            const QRect inGroup(item->mapTo(group, QPoint(0, 0)), item->size());
            EXPECT_TRUE(group->contentsRect().contains(inGroup)) << "inside the group's frame";
            EXPECT_GE(item->width(), item->sizeHint().width()) << "its caption is not cut";
        }
        if (::testing::Test::HasFailure())
            screen->grabWindow(0, b.bar->x(), b.bar->y(), b.bar->width(), b.bar->height())
                .save(QDir::temp().filePath(QStringLiteral("kiotu-bar-%1.png").arg(group->objectName())));
    };
    b.bar->SideButtonClick(); // the main panel
    settle(200);
    itemsShown(b.bar->TempPriceSelect);
    b.bar->SideButtonClick(); // the sub panel, with the relisting price panel open
    b.bar->ReShuppinKakakuPanel->setGeometry(b.bar->Panel1->geometry());
    b.bar->ReShuppinKakakuPanel->show();
    b.bar->ReShuppinKakakuPanel->raise();
    settle(200);
    itemsShown(b.bar->RSTempPriceSelect);
}

TEST(BarWindow, StandByBarAutoHidesAndComesBack)
{
    ShownBar b;
    RealPointer pointer;
    ASSERT_TRUE(pointer.ok());
    b.bar->move(100, 300);
    settle(200);
    b.bar->SideButtonClick(); // the pins are on the main panel
    const QPoint pin = b.bar->Image3->mapToGlobal(QPoint(8, 8));
    pointer.click(pin);
    ASSERT_TRUE(b.bar->Timer5->isActive()) << "the pin arms auto-hide";

    const QRect bar = b.bar->geometry();
    pointer.moveTo(bar.right() + 1, bar.center().y()); // the right edge still counts
    settle(600);
    EXPECT_TRUE(b.bar->isVisible());

    pointer.moveTo(bar.right() + 40, bar.top() - 40);
    ASSERT_TRUE(waitUntil([&] { return !b.bar->isVisible(); }, 1500)) << "hidden within the 400 ms check";
    ASSERT_TRUE(waitUntil([&] { return b.standBy->isVisible(); }));
    settle(100);
    EXPECT_EQ(b.standBy->frameGeometry().bottomLeft(), bar.bottomLeft());
    EXPECT_EQ(b.standBy->size(), QSize(920, 20));

    const QPoint onStandBy = b.standBy->frameGeometry().center();
    pointer.moveTo(onStandBy.x(), onStandBy.y());
    ASSERT_TRUE(waitUntil([&] { return b.bar->isVisible(); }));
    EXPECT_FALSE(b.standBy->isVisible());
    EXPECT_TRUE(b.bar->Timer5->isActive()) << "re-armed";
}

// ---- single instance, with the real program -------------------------------------

namespace {

// One started program in a process group of its own, so that anything it
// starts goes with it: the whole group is stopped at the end. Its browser
// cannot start (its profile folder cannot be made), and would reach no
// host if it did.
class Program {
public:
    explicit Program(const QString& folder)
    {
        const QString args = folder + QStringLiteral("/browser-args");
        QFile file(args);
        if (file.open(QIODevice::WriteOnly))
            file.write("--host-resolver-rules=MAP * ~NOTFOUND\n--test-type\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("/dev/null/cache"));
        env.insert(QStringLiteral("KIOTU_BROWSER_ARGS_FILE"), args);
        m_process.setProcessEnvironment(env);
        m_process.setProgram(buildDir() + QStringLiteral("/src/kiotu"));
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process.start();
        m_process.waitForStarted(5000);
        m_group = m_process.processId();
    }
    ~Program()
    {
        if (m_group > 0)
            ::kill(-m_group, SIGKILL);
        m_process.waitForFinished(3000);
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    qint64 m_group = 0;
};

void installData(const QString& config)
{
    QDir(config).mkpath(QStringLiteral("Kiotu"));
    // The sample settings, past their first run.
    QFile in(sourceDir() + QStringLiteral("/data/System.ini"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray ini = in.readAll()
                         .replace("INIT_START=0", "INIT_START=1")
                         .replace("YAHOO_ID=0000", "YAHOO_ID=practice_seller")
                         .replace("PASSWORD=0000", "PASSWORD=practice-pass");
    QFile out(config + QStringLiteral("/Kiotu/System.ini"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(ini);
    const char* const fields[] = {
        "[SYSTEM]",
        "SECTION_NUM=1",
        "SHOUHIN_TITLE=Title",
        "SHOUHIN_SETUMEI=Description",
        "KAISI_PRICE_SEC_POS=1",
        "KAISI_PRICE_ITEM_POS=1",
        "KIBOU_PRICE_SEC_POS=1",
        "KIBOU_PRICE_ITEM_POS=2",
        "BANK_NAME_NUM=1",
        "SONOTA_KESSAI_NUM=1",
        "BANK_DEFAULT_NUM=1",
        "KESSAI_DEFAULT_NUM=1",
        "[SECTION1]",
        "NUM=2",
        "NAME1=StartPrice",
        "TYPE1=TEXT",
        "VALUE1=1000",
        "NAME2=BidOrBuyPrice",
        "TYPE2=TEXT",
        "VALUE2=3000",
    };
    std::ofstream def(QFile::encodeName(config + QStringLiteral("/Kiotu/FieldsDefine.ini")).toStdString());
    for (const char* line : fields)
        def << line << "\r\n";
}

} // namespace

TEST(BarWindow, SecondStartBringsTheFirstToFrontAndExits)
{
    QTemporaryDir config;
    installData(config.path());
    Program first(config.path());
    HWND bar = 0;
    ASSERT_TRUE(waitUntil([&] { return (bar = FindWindowByTitle(QStringLiteral("Kiotu1.0"))) != 0; }, 10000))
        << "the first instance shows its bar";
    // Its start-up then stops at the browser's failure, a modal message.
    HWND message = 0;
    ASSERT_TRUE(waitUntil([&] { return (message = FindWindowByTitle(QStringLiteral("警告"))) != 0; }, 30000));

    QWidget other;
    other.setWindowTitle(QStringLiteral("Other window"));
    other.resize(300, 200);
    other.show();
    HWND otherId = 0;
    ASSERT_TRUE(
        waitUntil([&] { return (otherId = FindWindowByTitle(QStringLiteral("Other window"))) != 0; }));
    SetForegroundWindow(otherId);
    ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == otherId; }));

    Program second(config.path());
    ASSERT_TRUE(second.process().waitForFinished(10000));
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    // The bar comes to the front; the window manager hands the focus on to
    // its modal message, which belongs to the first instance too.
    EXPECT_TRUE(waitUntil([&] { return GetForegroundWindow() == bar || GetForegroundWindow() == message; }))
        << "the first comes to the front";
    EXPECT_EQ(first.process().state(), QProcess::Running);
}
