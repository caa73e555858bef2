// The office on the listing road, as the seller meets it with the real
// bar, headed Chromium on the practice site, LibreOffice with its window
// and real key strokes: an office that stops while a listing is made (and
// answers again, or never), an office that is gone when the upload reads
// its row, and the sheet in front whenever the start row is asked.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <gtest/gtest.h>

#include <QFile>

#include "automation/TExcel.h"
#include "automation/TSendKeyKio.h"
#include "platform/sheet/SheetObject.h"
#include "platform/vcl/Cp932.h"
#include "platform/win/Windows.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ListingRoadBed.h"
#include "tests/support/SheetSession.h"
#include "tests/support/Wait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::shared_ptr<SheetOffice> officeOf(const TExcel& excel)
{
    auto object = std::dynamic_pointer_cast<SheetObject>(excel.Excel.Object());
    return object ? object->office() : nullptr;
}

// Alive and not a zombie: a process killed but not yet reaped is gone.
bool processRuns(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z';
}

// Watches a process from a thread of its own while the command runs on
// the main thread: when it was gone, counted from the watch's start.
class ProcessEndWatch {
public:
    explicit ProcessEndWatch(pid_t pid)
        : m_start(Clock::now())
        , m_thread([this, pid] {
            while (!m_stop && processRuns(pid))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!processRuns(pid))
                m_goneAfter = msSince(m_start);
        })
    {
    }
    ~ProcessEndWatch() { stop(); }
    ProcessEndWatch(const ProcessEndWatch&) = delete;
    ProcessEndWatch& operator=(const ProcessEndWatch&) = delete;

    // -1 while it still runs.
    long stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_goneAfter;
    }

private:
    Clock::time_point m_start;
    std::atomic<bool> m_stop { false };
    std::atomic<long> m_goneAfter { -1 };
    std::thread m_thread;
};

// Passes every message on to the bed's sink, after a look at the desktop
// while the box is up.
class WatchingMessageSink : public MessageSink {
public:
    WatchingMessageSink(RecordingMessageSink& inner, std::function<void(const MessageRecord&)> watch)
        : m_inner(inner)
        , m_watch(std::move(watch))
    {
    }
    int show(const MessageRecord& message) override
    {
        m_watch(message);
        return m_inner.show(message);
    }

private:
    RecordingMessageSink& m_inner;
    std::function<void(const MessageRecord&)> m_watch;
    ScopedCurrent<MessageSink> m_installed { *this };
};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

class OfficeRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_sheets = new SheetSession();
        s_sheets->options.display = SheetDisplay::Visible; // its window is the bar's "Excel"
    }
    static void TearDownTestSuite()
    {
        delete s_sheets;
        s_sheets = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(DesktopSession::current(), nullptr);
        ASSERT_TRUE(m_x);
        bed = std::make_unique<ListingRoadBed>(*s_sheets);
        ASSERT_EQ(bed->failure(), "") << firstText();
    }
    void TearDown() override
    {
        // A stopped office would hold the bed's end; nothing of it is kept.
        for (auto& office : m_stopped)
            office->kill();
        bed.reset();
    }

    std::string firstText() const { return bed->texts().empty() ? "" : bed->texts().front().toStdString(); }

    // The active window as the window manager announces it, read over a
    // connection of the test's own.
    HWND activeWindow()
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        HWND active = 0;
        if (XGetWindowProperty(m_x.get(), DefaultRootWindow(m_x.get()),
                XInternAtom(m_x.get(), "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW, &type, &format,
                &count, &after, &data)
                == Success
            && data) {
            if (count == 1)
                active = HWND(*reinterpret_cast<long*>(data));
            XFree(data);
        }
        return active;
    }

    void raise(HWND window)
    {
        ASSERT_NE(window, 0u);
        SetForegroundWindow(window);
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }, 10000));
    }

    // The office drops a cursor key that follows the same key at once: one
    // key string at a time, each given a moment.
    void typeInOffice(const std::vector<const char*>& keys)
    {
        for (const char* key : keys) {
            ASSERT_EQ(bed->main->SendKey->SendKeys(key, true), 0) << key;
            waitUntil([] { return false; }, 100);
        }
        waitUntil([] { return false; }, 500); // the office takes the last keys in
    }

    // The row listed to the agree, the office stopped before 出品する:
    // its write-back meets the stopped office and ends the command within
    // one call limit. The stopped office's process id.
    pid_t exhibitOnAStoppedOffice()
    {
        bed->listOne(false);
        EXPECT_TRUE(bed->messages.messages.empty()) << firstText();
        auto office = officeOf(bed->main->Excel);
        EXPECT_TRUE(office);
        if (!office)
            return 0;
        EXPECT_EQ(::kill(office->pid(), SIGSTOP), 0);
        m_stopped.push_back(office);
        bed->messages.messages.clear();

        const auto start = Clock::now();
        bed->main->ExhibitClick(nullptr);
        const long took = msSince(start);
        std::printf("出品する with the office stopped: %ld ms\n", took);
        const long limit = office->options().callLimit.count();
        EXPECT_LT(took, limit + 5000) << "one call limit (" << limit << " ms) and the listing";
        EXPECT_EQ(bed->session->site().auctions().all().size(), 1u) << "the listing is made";
        const std::vector<QString> told = bed->texts();
        EXPECT_FALSE(told.empty());
        if (!told.empty()) {
            EXPECT_TRUE(told.front().startsWith(
                u("出品は完了しましたが、エクセルの2行目に結果を書き込めませんでした。")))
                << told.front().toStdString();
        }
        bed->messages.messages.clear();
        return office->pid();
    }

    // Nothing told at the attach but the start row's question.
    void expectOnlyTheStartRowQuestion()
    {
        ASSERT_EQ(bed->messages.messages.size(), 1u) << firstText();
        EXPECT_EQ(bed->messages.messages[0].caption, u("Cellの選択"));
    }

    static SheetSession* s_sheets;
    std::unique_ptr<ListingRoadBed> bed;

private:
    std::unique_ptr<Display, DisplayCloser> m_x { XOpenDisplay(nullptr) };
    std::vector<std::shared_ptr<SheetOffice>> m_stopped;
};

SheetSession* OfficeRoad::s_sheets = nullptr;

} // namespace

// The office answers again and takes the seller's edit, typed into its
// window: the next attach keeps that office and the edit.
TEST_F(OfficeRoad, AnOfficeThatWasStoppedAndAnswersAgainIsKeptWithTheSellersEdit)
{
    TMain& main = *bed->main;
    const pid_t pid = exhibitOnAStoppedOffice();
    ASSERT_NE(pid, 0);
    const int starts = s_sheets->starts();
    ASSERT_EQ(::kill(pid, SIGCONT), 0);

    // The seller types into C9 of the sheet and leaves it with Enter.
    raise(main.Excel.Wnd);
    std::vector<const char*> keys { "^{HOME}" };
    keys.insert(keys.end(), 8, "{DOWN}");
    keys.insert(keys.end(), 2, "{RIGHT}");
    keys.push_back("keptedit~");
    typeInOffice(keys);

    bed->messages.answers = { IDOK }; // the start row
    main.StartExcelClick(nullptr);
    ASSERT_EQ(main.ExcelOpen, 1) << firstText();
    EXPECT_EQ(main.StartRowChosen, 1);
    expectOnlyTheStartRowQuestion();
    auto office = officeOf(main.Excel);
    ASSERT_TRUE(office);
    EXPECT_EQ(office->pid(), pid) << "the same office";
    EXPECT_TRUE(processRuns(pid));
    EXPECT_EQ(s_sheets->starts(), starts) << "no office started";
    EXPECT_EQ(Cp932::toUtf8(main.Excel.ReadCell(9, 3).ToAnsi()), "keptedit") << "the edit reads back";
    EXPECT_EQ(Cp932::toUtf8(main.Excel.ReadCell(2, 2).ToAnsi()), "ブルーレイ　レコーダー　①～②");
}

// The office never answers again: the next attach ends it at once by its
// id and a fresh office takes the workbook.
TEST_F(OfficeRoad, AnOfficeThatStaysStoppedIsEndedByTheNextAttach)
{
    TMain& main = *bed->main;
    const pid_t pid = exhibitOnAStoppedOffice();
    ASSERT_NE(pid, 0);
    const int starts = s_sheets->starts();

    bed->messages.answers = { IDOK }; // the start row
    ProcessEndWatch watch(pid);
    const auto start = Clock::now();
    main.StartExcelClick(nullptr);
    const long took = msSince(start);
    const long gone = watch.stop();
    std::printf(
        "[EXCEL] on the stopped office: the office gone after %ld ms, the attach %ld ms\n", gone, took);
    EXPECT_GE(gone, 0) << "the stopped office is ended";
    EXPECT_LT(gone, 12000);
    EXPECT_FALSE(processRuns(pid));

    ASSERT_EQ(main.ExcelOpen, 1) << firstText();
    EXPECT_EQ(main.StartRowChosen, 1);
    expectOnlyTheStartRowQuestion();
    auto office = officeOf(main.Excel);
    ASSERT_TRUE(office);
    EXPECT_NE(office->pid(), pid);
    EXPECT_EQ(s_sheets->starts(), starts + 1) << "a fresh office";
    EXPECT_EQ(Cp932::toUtf8(main.Excel.ReadCell(2, 2).ToAnsi()), "ブルーレイ　レコーダー　①～②");
}

// The upload's box after the office went advises 閉じる, then [EXCEL]:
// 閉じる ends quietly and [EXCEL] attaches the workbook again.
TEST_F(OfficeRoad, TheUploadsAdviceAfterTheOfficeWentLeadsOut)
{
    TMain& main = *bed->main;
    s_sheets->lastOffice()->kill();

    main.GotoGategory("1001");
    main.UploadButtonClick(nullptr);
    ASSERT_EQ(bed->messages.messages.size(), 1u) << firstText();
    const QString told = bed->messages.messages[0].text;
    EXPECT_TRUE(told.startsWith(u("次のエラーにより、エクセルからデータの取得に失敗しました。")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(u("[閉じる]をクリックし、[EXCEL]ボタンで再度起動して下さい。")))
        << told.toStdString();

    bed->messages.messages.clear();
    main.CloseExcelClick(nullptr);
    EXPECT_TRUE(bed->messages.messages.empty()) << firstText();
    EXPECT_EQ(main.ExcelOpen, 0);
    EXPECT_EQ(main.Excel.Started, 0) << "ready for [EXCEL]";

    bed->messages.answers = { IDOK }; // the start row
    main.StartExcelClick(nullptr);
    EXPECT_EQ(main.ExcelOpen, 1) << firstText();
    EXPECT_EQ(main.StartRowChosen, 1);
    expectOnlyTheStartRowQuestion();
}

// Wherever the start row is asked while the browser covers the sheet,
// the sheet is the active window when the question shows.
TEST_F(OfficeRoad, TheSheetIsInFrontWhenTheStartRowIsAsked)
{
    TMain& main = *bed->main;
    struct Question {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> press;
    };
    const Question questions[] = {
        { "[EXCEL] with the office running", [] {}, [&] { main.StartExcelClick(nullptr); } },
        { "アップロード with no start row chosen",
            [&] {
                main.GotoGategory("1001");
                main.StartRowChosen = 0;
            },
            [&] { main.UploadButtonClick(nullptr); } },
    };
    for (const Question& question : questions) {
        SCOPED_TRACE(question.name);
        const pid_t pid = officeOf(main.Excel)->pid();
        question.prepare();
        raise(main.BrowserWnd);
        ASSERT_NE(activeWindow(), main.Excel.Wnd);

        int asked = 0;
        HWND activeAtQuestion = 0, office = 0;
        WatchingMessageSink watch(bed->messages, [&](const MessageRecord& message) {
            if (message.caption != u("Cellの選択"))
                return;
            ++asked;
            activeAtQuestion = activeWindow();
            office = main.Excel.Wnd;
        });
        bed->messages.messages.clear();
        question.press();
        EXPECT_EQ(asked, 1) << firstText();
        EXPECT_NE(office, 0u);
        EXPECT_EQ(activeAtQuestion, office) << "the office window is active";
        EXPECT_NE(activeAtQuestion, main.BrowserWnd);
        EXPECT_EQ(main.StartRowChosen, 1);
        EXPECT_EQ(officeOf(main.Excel)->pid(), pid) << "the running office was used";
    }
}
