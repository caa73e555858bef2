// The message boxes and the workbook dialog on a real desktop: the
// start-row box stays above the office while the seller clicks into the
// workbook, the other boxes open above the bar in the middle of the
// screen, and the standard buttons speak Japanese.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "app/JapaneseStandardTexts.h"
#include "app/TMainForInst1.h"
#include "app/commands/ItemWorkbook.h"
#include "libs/quenta/IniSettingDialog.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FileDialog.h"
#include "platform/widgets/QtFileDialog.h"
#include "platform/widgets/QtMessageSink.h"
#include "platform/win/Windows.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/RealPointer.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/support/ScopedDataFolder.h"
#include "tests/support/SheetSession.h"
#include "tests/support/Wait.h"

// X11 last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The managed windows as the window manager stacks them, the lowest first.
std::vector<unsigned long> stacking()
{
    std::vector<unsigned long> windows;
    Display* x = XOpenDisplay(nullptr);
    if (!x)
        return windows;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_CLIENT_LIST_STACKING", False), 0,
            4096, False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && data) {
        auto* ids = reinterpret_cast<unsigned long*>(data);
        windows.assign(ids, ids + count);
        XFree(data);
    }
    XCloseDisplay(x);
    return windows;
}

// Where a window stands in the stacking order (-1: not managed).
int level(unsigned long window)
{
    const std::vector<unsigned long> order = stacking();
    auto at = std::find(order.begin(), order.end(), window);
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

// Runs `act` once, from the event loop, as soon as a modal dialog of the
// kind and title is shown and the window manager has it: from inside the
// dialog's own loop, as a person answers it.
template <typename Dialog> class WhenShown {
public:
    WhenShown(const QString& title, std::function<void(Dialog*)> act)
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this, title, act] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog->windowTitle() != title
                || level(dialog->winId()) < 0)
                return;
            m_timer.stop();
            seen = true;
            act(dialog);
        });
        m_timer.start();
    }
    bool seen = false;

private:
    QTimer m_timer;
};

// A button's caption without its access key: "はい(&Y)" -> "はい".
QString caption(const QAbstractButton* button)
{
    QString text = button->text();
    const int mark = text.indexOf(QStringLiteral("(&"));
    return (mark >= 0 ? text.left(mark) : text).remove(QLatin1Char('&'));
}

QPoint centreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Closes whatever modal dialog is still open after the time: a test whose
// click did not reach its dialog fails instead of hanging.
class ModalWatchdog {
public:
    explicit ModalWatchdog(int ms)
    {
        m_timer.setInterval(ms);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                fired = true;
                dialog->reject();
            }
        });
        m_timer.start();
    }
    bool fired = false;

private:
    QTimer m_timer;
};

// The workbook dialog answered with the given file, without a window.
class AnsweringFileDialog : public FileDialog {
public:
    explicit AnsweringFileDialog(AnsiString answer)
        : m_answer(std::move(answer))
    {
    }
    bool chooseOpenFile(const AnsiString&, const QString&, AnsiString& file) override
    {
        file = m_answer;
        return true;
    }

private:
    AnsiString m_answer;
};

class MessageBoxes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_sheets = new SheetSession();
        s_sheets->options.display = SheetDisplay::Visible;
    }
    static void TearDownTestSuite()
    {
        delete s_sheets;
        s_sheets = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(DesktopSession::current(), nullptr);
        ASSERT_TRUE(texts.loaded()) << "Qt's Japanese translations (qt6-translations-l10n)";
        ASSERT_TRUE(pointer.ok());
        InitMainFormTables();
        bar = std::make_unique<TMainForInst1>(
            nullptr, qEnvironmentVariable("KIOTU_SOURCE_DIR") + QStringLiteral("/assets"));
        bar->Timer4->stop();
        bar->Timer1->stop();
        MainForInst1 = bar.get();
        boxes.setOwner(bar.get());
        bar->show();
        ASSERT_TRUE(waitUntil([this] { return level(bar->winId()) >= 0; }));
    }
    void TearDown() override
    {
        if (bar->ExcelOpen == 1)
            bar->Excel.Quit();
        MainForInst1 = nullptr;
        bar.reset();
        FreeMainFormTables();
    }

    static QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    static SheetSession* s_sheets;
    ScopedDataFolder data;
    JapaneseStandardTexts texts;
    QtMessageSink boxes;
    ScopedCurrent<MessageSink> useBoxes { boxes };
    RealPointer pointer;
    std::unique_ptr<TMainForInst1> bar;
};

SheetSession* MessageBoxes::s_sheets = nullptr;

} // namespace

// The seller attaches the workbook; while the start-row box waits, the
// office is brought to the front and a cell is clicked in it, as the box
// asks. The box stays above the office, and its OK, pressed with the
// pointer afterwards, takes the clicked cell's row as the start row.
TEST_F(MessageBoxes, StartRowBoxStaysAboveTheOfficeWhileTheSellerClicksIntoIt)
{
    const QString book = s_sheets->path(QStringLiteral("items.xlsx"));
    QFile::remove(book);
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("KIOTU_SOURCE_DIR") + QStringLiteral("/data/workbooks/items.xlsx"), book));
    AnsweringFileDialog workbook(Cp932::fromUnicode(book));
    ScopedCurrent<FileDialog> useWorkbook(workbook);
    ModalWatchdog watchdog(60000);
    int clickedRow = 0;
    WhenShown<QMessageBox> seller(u("Cellの選択"), [&](QMessageBox* box) {
        const HWND office = bar->Excel.Wnd;
        ASSERT_NE(office, 0u);
        const int rowBefore = bar->Excel.GetRowNumber();

        // The seller goes to the office and clicks a cell away from the box.
        SetForegroundWindow(office);
        ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == office; }));
        WINDOWPLACEMENT placement {};
        placement.length = WINDOWPLACEMENT_SIZE;
        ASSERT_TRUE(GetWindowPlacement(office, &placement));
        const RECT& area = placement.rcNormalPosition;
        const QRect boxArea = box->frameGeometry();
        const QPoint cell(area.left + 150, std::max<int>(boxArea.bottom() + 40, area.top + 400));
        ASSERT_FALSE(boxArea.contains(cell));
        pointer.click(cell);
        EXPECT_TRUE(waitUntil([&] { return bar->Excel.GetRowNumber() != rowBefore; }, 5000))
            << "the click reached the workbook";
        clickedRow = bar->Excel.GetRowNumber();
        EXPECT_GT(level(box->winId()), level(office)) << "the box stays above the office";

        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(caption(ok), u("OK"));
        EXPECT_EQ(caption(box->button(QMessageBox::Cancel)), u("キャンセル"));
        pointer.click(centreOf(ok));
    });
    bar->StartExcelClick(nullptr);

    EXPECT_TRUE(seller.seen) << "the start-row box is shown";
    EXPECT_FALSE(watchdog.fired) << "the pointer pressed the box's OK";
    EXPECT_EQ(bar->ExcelOpen, 1);
    EXPECT_EQ(bar->StartRowChosen, 1);
    EXPECT_GT(clickedRow, 0);
    EXPECT_EQ(bar->StartRow, clickedRow) << "the row of the cell the seller clicked";
}

// A question over the bar: the box opens above it in the middle of the
// screen with Japanese buttons, and the pointer's いいえ answers it. The
// workbook dialog and the option dialog show Qt's Japanese texts too.
TEST_F(MessageBoxes, BoxesOpenAboveTheBarCentredAndDialogsSpeakJapanese)
{
    const QRect area = screenArea();
    bar->move(area.center() - QPoint(bar->width() / 2, bar->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return bar->frameGeometry().contains(area.center()); }));
    ModalWatchdog watchdog(30000);

    QStringList buttons;
    WhenShown<QMessageBox> question(u("確認"), [&](QMessageBox* box) {
        EXPECT_GT(level(box->winId()), level(bar->winId())) << "above the bar";
        const QPoint off = box->frameGeometry().center() - area.center();
        EXPECT_LE(off.manhattanLength(), 40) << "centred on the screen, off by " << off.x() << "," << off.y();
        for (QAbstractButton* b : box->buttons())
            buttons << caption(b);
        pointer.click(centreOf(box->button(QMessageBox::No)));
    });
    EXPECT_EQ(MessageBox(u("保存しますか？"), u("確認"), MessageIcon::Question, MessageButtons::YesNo), IDNO);
    EXPECT_TRUE(question.seen);
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList { u("いいえ"), u("はい") }));

    QtFileDialog dialogs;
    ScopedCurrent<FileDialog> useDialogs(dialogs);
    QStringList dialogTexts;
    WhenShown<QFileDialog> seller(u("開く"), [&](QFileDialog* dialog) {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (qobject_cast<QDialogButtonBox*>(b->parentWidget()))
                dialogTexts << caption(b);
        for (QLabel* label : dialog->findChildren<QLabel*>())
            dialogTexts << label->text().remove(QLatin1Char('&'));
        dialog->reject();
    });
    AnsiString file;
    EXPECT_FALSE(bar->ExecuteOpenDialog1("", QString::fromUtf8(ItemWorkbook::WorkbookFilter), file));
    EXPECT_TRUE(seller.seen) << "the workbook dialog, titled 開く";
    EXPECT_TRUE(dialogTexts.contains(u("開く"))) << dialogTexts.join(' ').toStdString();
    EXPECT_TRUE(dialogTexts.contains(u("キャンセル")));
    EXPECT_TRUE(dialogTexts.contains(u("ファイル名(N):")));
    EXPECT_FALSE(watchdog.fired);

    IniSettingDialog options(FieldsDefineOptions {});
    EXPECT_EQ(options.findChild<QPushButton*>(QStringLiteral("OkButton"))->text(), u("OK"));
    EXPECT_EQ(options.findChild<QPushButton*>(QStringLiteral("CancelButton"))->text(), u("キャンセル"));
}
