// The workbook as the bar holds it while listing on the practice site with
// headed Chromium and a LibreOffice with its window: a step back whose save
// check fails keeps an office that answers and tells the seller, one that
// does not answer is let go with a word and then no listing is made from
// the workbook; and the seller's own save after a write-back is taken by
// the office for its own file.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QFile>

#include "app/commands/ItemWorkbook.h"
#include "platform/vcl/Cp932.h"
#include "site/SiteAuctions.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ListingRoadBed.h"
#include "tests/support/OfficeUser.h"
#include "tests/support/SheetSession.h"
#include "tests/support/Wait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

constexpr const char* FirstTitle = "ブルーレイ　レコーダー　①～②"; // row 2 of the sample workbook
constexpr const char* BookName = "items.xlsx";

// The top-level windows the window manager keeps (dialogs included), seen
// through a connection of the test's own.
class TopWindows {
public:
    struct Entry {
        unsigned long id;
        long pid; // -1: the window names none
        std::string title;
    };

    TopWindows()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~TopWindows()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    TopWindows(const TopWindows&) = delete;
    TopWindows& operator=(const TopWindows&) = delete;

    std::vector<Entry> list()
    {
        std::vector<Entry> out;
        if (!m_display)
            return out;
        IgnoredErrors ignore; // a window may go while it is read
        unsigned long count = 0;
        unsigned char* data = property(DefaultRootWindow(m_display), "_NET_CLIENT_LIST", XA_WINDOW, count);
        for (unsigned long i = 0; data && i < count; ++i) {
            const unsigned long id = reinterpret_cast<unsigned long*>(data)[i];
            out.push_back({ id, pidOf(id), titleOf(id) });
        }
        if (data)
            XFree(data);
        return out;
    }

    // Asks the window to close, as its frame's close button does.
    void close(unsigned long id)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        IgnoredErrors ignore;
        XSendEvent(m_display, id, False, NoEventMask, &event);
        XSync(m_display, False);
    }

private:
    // Errors of this connection pass unreported while it lives.
    class IgnoredErrors {
    public:
        IgnoredErrors()
            : m_previous(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }))
        {
        }
        ~IgnoredErrors() { XSetErrorHandler(m_previous); }

    private:
        XErrorHandler m_previous;
    };

    unsigned char* property(unsigned long window, const char* name, Atom type, unsigned long& count)
    {
        Atom actual = None;
        int format = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        count = 0;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 4096, False, type,
                &actual, &format, &count, &after, &data)
                != Success
            || actual != type) {
            if (data)
                XFree(data);
            count = 0;
            return nullptr;
        }
        return data;
    }

    long pidOf(unsigned long window)
    {
        unsigned long count = 0;
        unsigned char* data = property(window, "_NET_WM_PID", XA_CARDINAL, count);
        const long pid
            = data && count == 1 ? static_cast<long>(reinterpret_cast<unsigned long*>(data)[0]) : -1;
        if (data)
            XFree(data);
        return pid;
    }

    std::string titleOf(unsigned long window)
    {
        unsigned long count = 0;
        unsigned char* data
            = property(window, "_NET_WM_NAME", XInternAtom(m_display, "UTF8_STRING", False), count);
        std::string title = data ? std::string(reinterpret_cast<char*>(data), count) : std::string();
        if (data)
            XFree(data);
        return title;
    }

    Display* m_display;
};

// The office's query when the file changed since it read or wrote it.
bool isChangedByOthersQuery(const std::string& title)
{
    return title.find("他のユーザーによって変更") != std::string::npos
        || title.find("Changed by Others") != std::string::npos;
}

// The seller's own save in the office (as Ctrl+S), run beside the test: it
// does not return while the office asks something.
class SellersSave {
public:
    SellersSave(std::shared_ptr<SheetOffice> office, const QString& book)
        : m_office(office)
        , m_thread([this, office, book] {
            try {
                OfficeUser::Save(*office, book);
            } catch (...) {
                m_failed = true;
            }
            m_done = true;
        })
    {
    }
    ~SellersSave()
    {
        // A question nobody answered: the save's call ends with the office.
        if (!waitUntil([this] { return m_done.load(); }, 10000))
            m_office->kill();
        m_thread.join();
    }
    SellersSave(const SellersSave&) = delete;
    SellersSave& operator=(const SellersSave&) = delete;

    bool done() const { return m_done; }
    bool failed() const { return m_failed; }

private:
    std::shared_ptr<SheetOffice> m_office;
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_failed { false };
    std::thread m_thread;
};

// The office's windows that came after `before`, within `ms`: those of its
// process, and any with its query's title.
std::vector<TopWindows::Entry> newOfficeWindows(
    TopWindows& windows, const std::set<unsigned long>& before, pid_t office, int ms)
{
    std::vector<TopWindows::Entry> found;
    waitUntil(
        [&] {
            found.clear();
            for (const TopWindows::Entry& w : windows.list())
                if (!before.count(w.id) && (w.pid == office || isChangedByOthersQuery(w.title)))
                    found.push_back(w);
            return !found.empty();
        },
        ms);
    return found;
}

std::set<unsigned long> windowIds(TopWindows& windows)
{
    std::set<unsigned long> ids;
    for (const TopWindows::Entry& w : windows.list())
        ids.insert(w.id);
    return ids;
}

std::string describe(const std::vector<TopWindows::Entry>& windows)
{
    std::string text;
    for (const TopWindows::Entry& w : windows)
        text += "[" + std::to_string(w.pid) + " \"" + w.title + "\"] ";
    return text;
}

// How many of the site's records show something sent for a listing.
struct SiteSends {
    explicit SiteSends(PracticeSite& site)
        : pictures(site.records("picture_upload").size())
        , previews(site.records("preview").size())
        , agrees(site.records("agree").size())
        , auctions(site.auctions().all().size())
    {
    }
    bool operator==(const SiteSends& o) const
    {
        return pictures == o.pictures && previews == o.previews && agrees == o.agrees
            && auctions == o.auctions;
    }

    std::size_t pictures, previews, agrees, auctions;
};

class WorkbookDetach : public ::testing::Test {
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

    void SetUp() override { ASSERT_NE(DesktopSession::current(), nullptr); }
    void TearDown() override { bed.reset(); }

    void makeBed()
    {
        bed.reset();
        bed = std::make_unique<ListingRoadBed>(*s_sheets);
        ASSERT_EQ(bed->failure(), "") << allTexts();
    }

    std::string allTexts() const
    {
        std::string text;
        for (const QString& t : bed->texts())
            text += "«" + t.toStdString() + "» ";
        return text;
    }

    static SheetSession* s_sheets;
    std::unique_ptr<ListingRoadBed> bed;
};

SheetSession* WorkbookDetach::s_sheets = nullptr;

} // namespace

// A step back whose save check fails: an office that answers keeps the
// workbook attached and the seller is told which book is not saved; one
// that does not answer is let go with its message, and then neither the
// upload, the item set nor the exhibit sends anything for the workbook.
TEST_F(WorkbookDetach, AFailedSaveCheckIsToldAndOnlyAnOfficeThatDoesNotAnswerIsLetGo)
{
    enum class Fault { ReadOnly, Stopped, Killed };
    struct Case {
        const char* name;
        Fault fault;
        std::function<void(ListingRoadBed&)> stepBack;
        bool attached;
    };
    const auto titleButton = [](ListingRoadBed& b) { b.main->PreviousTitleClick(nullptr); };
    const Case cases[] = {
        { "タイトルを1出品分戻す, the book read-only", Fault::ReadOnly, titleButton, true },
        { "項目セット with the browser lost, the book read-only", Fault::ReadOnly,
            [](ListingRoadBed& b) {
                b.session->killBrowsers();
                b.main->SetShuppinClick(nullptr);
            },
            true },
        { "出品する with the browser lost, the book read-only", Fault::ReadOnly,
            [](ListingRoadBed& b) {
                b.session->killBrowsers();
                b.main->ExhibitClick(nullptr);
            },
            true },
        { "タイトルを1出品分戻す, the office stopped", Fault::Stopped, titleButton, false },
        { "タイトルを1出品分戻す, the office ended", Fault::Killed, titleButton, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeBed();
        if (HasFatalFailure())
            return;
        TMain& main = *bed->main;
        PracticeSite& site = bed->session->site();
        // Uploaded and set: the confirmation page waits for the exhibit.
        bed->listOne(false);
        ASSERT_TRUE(bed->messages.messages.empty()) << allTexts();
        ASSERT_EQ(main.CurrentRow, 3);
        std::shared_ptr<SheetOffice> office = s_sheets->lastOffice();
        const pid_t pid = office->pid();
        switch (c.fault) {
        case Fault::ReadOnly:
            ASSERT_TRUE(QFile::setPermissions(bed->book, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
            break;
        case Fault::Stopped:
            // A short call limit: the same way to the same message, sooner.
            office->setLimits(std::chrono::milliseconds(2000), std::chrono::milliseconds(60000));
            ASSERT_EQ(::kill(pid, SIGSTOP), 0);
            break;
        case Fault::Killed:
            office->kill();
            break;
        }

        c.stepBack(*bed);

        const std::vector<QString> told = bed->texts();
        const QString unsaved = u(BookName) + u(ItemWorkbook::UnsavedBookText);
        const QString detached = u("エクセルが応答しないため、ブックとの接続を切りました。\n\n");
        auto box = std::find_if(told.begin(), told.end(),
            [&](const QString& t) { return t.startsWith(c.attached ? unsaved : detached); });
        ASSERT_NE(box, told.end()) << allTexts();
        EXPECT_EQ(bed->messages.messages[box - told.begin()].caption, u("EXCELのエラー"));
        if (c.attached) {
            EXPECT_TRUE(box->contains(u("0x80070005"))) << box->toStdString();
            EXPECT_EQ(main.ExcelOpen, 1);
            EXPECT_EQ(main.CurrentRow, 2); // the step back was made
            EXPECT_TRUE(office->running());
            EXPECT_EQ(office->pid(), pid);
            // The seller makes the file writable again; the bar still reads
            // the workbook: the next listing has the row's title.
            ASSERT_TRUE(QFile::setPermissions(bed->book, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            bed->messages.messages.clear();
            bed->listOne();
            EXPECT_TRUE(bed->messages.messages.empty()) << allTexts();
            const std::vector<SiteAuction> auctions = site.auctions().all();
            ASSERT_EQ(auctions.size(), 1u);
            EXPECT_EQ(auctions[0].title, FirstTitle);
            continue;
        }
        EXPECT_TRUE(box->endsWith(u("\n\n[EXCEL]ボタンでブックを開き直して下さい。"))) << box->toStdString();
        EXPECT_EQ(main.ExcelOpen, 0);
        EXPECT_EQ(main.CurrentRow, 3); // nothing stepped back

        // The detached workbook: nothing is sent, the seller is asked to
        // attach it.
        const SiteSends before(site);
        const std::vector<std::pair<const char*, std::function<void()>>> commands = {
            { "出品する", [&] { main.ExhibitClick(nullptr); } },
            { "項目セット", [&] { main.SetShuppinClick(nullptr); } },
            { "アップロード",
                [&] {
                    main.GotoGategory("1001");
                    main.UploadButtonClick(nullptr);
                } },
        };
        for (const auto& [name, run] : commands) {
            SCOPED_TRACE(name);
            bed->messages.messages.clear();
            run();
            ASSERT_EQ(bed->messages.messages.size(), 1u) << allTexts();
            EXPECT_EQ(bed->messages.messages[0].text, u(ItemWorkbook::AttachWorkbookText));
            EXPECT_TRUE(bed->messages.messages[0].plain);
        }
        EXPECT_TRUE(SiteSends(site) == before);
        EXPECT_EQ(main.CurrentRow, 3);
        if (c.fault == Fault::Stopped)
            office->kill();
    }
}

// After a write-back the seller edits the workbook in the office and saves
// it there (as Ctrl+S): the office asks nothing, and the file holds both
// the seller's edit and the listing's auction ID. The same save after the
// file's time changed underneath does bring the office's question (the
// window the write-backs once caused), which shows that it would be seen.
TEST_F(WorkbookDetach, TheSellersOwnSaveAfterAWriteBackAsksNothing)
{
    makeBed();
    if (HasFatalFailure())
        return;
    TMain& main = *bed->main;
    bed->listOne();
    ASSERT_TRUE(bed->messages.messages.empty()) << allTexts();
    const std::vector<SiteAuction> auctions = bed->session->site().auctions().all();
    ASSERT_EQ(auctions.size(), 1u);
    std::shared_ptr<SheetOffice> office = s_sheets->lastOffice();
    // A seller who keeps the workbook's format is not asked about it at
    // each save: the only question left would be about the file's time.
    OfficeUser::KeepFormatsWithoutAsking(*office);
    TopWindows windows;

    const char* edit = "売り手がEXCELで書いたメモ";
    ASSERT_EQ(main.Excel.WriteToCell(9, 3, Cp932::fromUtf8(edit)), 0)
        << main.Excel.ErrorMessage.toStdString();
    {
        const std::set<unsigned long> before = windowIds(windows);
        SellersSave save(office, bed->book);
        // A question keeps the save waiting for it; one that comes late has
        // a few seconds more.
        std::vector<TopWindows::Entry> asked;
        waitUntil(
            [&] {
                asked = newOfficeWindows(windows, before, office->pid(), 0);
                return save.done() || !asked.empty();
            },
            20000);
        if (asked.empty())
            asked = newOfficeWindows(windows, before, office->pid(), 3000);
        for (const TopWindows::Entry& w : asked)
            windows.close(w.id);
        ASSERT_TRUE(asked.empty()) << "the office asked: " << describe(asked);
        EXPECT_TRUE(save.done());
        EXPECT_FALSE(save.failed());
    }

    // The control: another program's time on the file brings the question.
    ASSERT_EQ(main.Excel.WriteToCell(10, 3, Cp932::fromUtf8("保存しない二つ目のメモ")), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(bed->book).constData(), nullptr, 0), 0);
    {
        const std::set<unsigned long> before = windowIds(windows);
        SellersSave save(office, bed->book);
        const std::vector<TopWindows::Entry> asked = newOfficeWindows(windows, before, office->pid(), 15000);
        ASSERT_FALSE(asked.empty()) << "the control saw no question";
        EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const TopWindows::Entry& w) {
            return isChangedByOthersQuery(w.title);
        })) << describe(asked);
        EXPECT_FALSE(save.done());
        // Closed as its frame's button does: the save is not made.
        for (const TopWindows::Entry& w : asked)
            windows.close(w.id);
        EXPECT_TRUE(waitUntil([&] { return save.done(); }, 10000));
    }

    auto book = bed->readBack({ { 2, 1 }, { 9, 3 }, { 10, 3 } });
    EXPECT_EQ(book[std::make_pair(2, 1)], auctions[0].id);
    EXPECT_EQ(book[std::make_pair(9, 3)], edit);
    EXPECT_EQ(book[std::make_pair(10, 3)], ""); // the save the question stopped
}
