/*
 * Checks the browser driver's waits, navigation, document access, startup and window placement
 * against scripted automation objects, through return codes, recorded error fields and sink
 * messages. The wait tests share one FakeBrowser and reset its counters for each table row, while
 * the navigation and document tests build a fresh one per case so injected failures do not leak.
 * Startup runs over a registered shell whose window list is rebuilt from a vector on every
 * request, and over a browser server that counts how many browsers it creates.
 */
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include <QTimer>

#include "automation/IECtrl.h"
#include "platform/ole/OleError.h"
#include "platform/ole/OleServerRegistry.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/FakeDispatch.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingTime.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/support/ScopedOleServer.h"
#include "tests/unit/IECtrlFakes.h"

namespace {

// Exact texts expected for a budget above 120 seconds and for a budget that runs out.
const QString TooLong = QStringLiteral("120秒以上は設定できません。");
const QString TimedOut = QStringLiteral("タイムアウトです");

class IECtrlWaitTest : public ::testing::Test {
protected:
    FakeBrowser b;
    RecordingMessageSink sink;
};

// One wait row: which wait to call, its budget, how many "busy" reads answer busy, and the result,
// poll count, ReadyState reads and message expected.
struct WaitCase {
    const char* what;
    bool complete; // WaitComplete, else WaitBusy
    int seconds;
    int busyPolls; // -1: always busy
    const char* readyState;
    int result;
    int polls; // reads of "busy"
    int readyStateReads;
    QString message; // "" for none
};

// Worked rows: a one-second budget that never sees idle polls 200 times, one per 5 ms, and returns
// -2, while three busy answers give four polls. A budget of 121 seconds returns -1 without
// polling, and 120 is accepted. WaitComplete reads ReadyState only on polls that find the browser
// idle, so an idle page stuck at "interactive" shows 200 reads of each.
TEST_F(IECtrlWaitTest, PollsWithinTheBudgetAndReports)
{
    const WaitCase cases[] = {
        { "idle at once", false, 1, 0, "complete", 0, 1, 0, "" },
        { "idle after three polls", false, 1, 3, "complete", 0, 4, 0, "" },
        { "busy all the time", false, 1, -1, "complete", -2, 200, 0, TimedOut },
        { "more than 120 s", false, 121, 0, "complete", -1, 0, 0, TooLong },
        { "120 s accepted", false, 120, 5, "complete", 0, 6, 0, "" },
        { "complete at once", true, 1, 0, "complete", 0, 1, 1, "" },
        { "ready state read only once idle", true, 1, 2, "complete", 0, 3, 1, "" },
        { "idle but never complete", true, 1, 0, "interactive", -2, 200, 200, TimedOut },
        { "complete, more than 120 s", true, 121, 0, "complete", -1, 0, 0, TooLong },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the shared browser so the poll and ReadyState counts cover this row only.
        b.polls = 0;
        b.busyPolls = c.busyPolls;
        b.doc->log.clear();
        b.doc->set("ReadyState", Variant(QString::fromUtf8(c.readyState)));
        sink.messages.clear();

        const int result = c.complete ? b.driver.WaitComplete(c.seconds) : b.driver.WaitBusy(c.seconds);

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(b.polls, c.polls);
        EXPECT_EQ(b.doc->count("get ReadyState"), c.readyStateReads);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(sink.messages.empty());
        } else {
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_EQ(sink.messages[0].text, c.message);
            EXPECT_TRUE(sink.messages[0].plain);
        }
    }
}

// The first poll comes before any sleep or message processing; later polls
// each sleep 5 ms and let pending messages run.
TEST_F(IECtrlWaitTest, FirstPollCostsNothingLaterPollsSleepAndProcessMessages)
{
    RecordingTime time;
    ScopedCurrent<TimeSource> useTime(time);
    bool processed = false;
    // A zero-delay timer runs only if pending events are processed, so `processed` shows whether
    // the wait pumped messages.
    QTimer::singleShot(0, [&] { processed = true; });
    EXPECT_EQ(b.driver.WaitComplete(1), 0);
    EXPECT_FALSE(processed);
    EXPECT_TRUE(time.sleeps.empty());
    EXPECT_EQ(time.pumps, 0);

    // Twenty busy answers make 21 polls; each poll after the first sleeps 5 ms and pumps once,
    // hence 20 of each.
    b.polls = 0;
    b.busyPolls = 20;
    EXPECT_EQ(b.driver.WaitBusy(1), 0);
    EXPECT_TRUE(processed);
    EXPECT_EQ(time.sleeps, std::vector<std::uint32_t>(20, 5));
    EXPECT_EQ(time.pumps, 20);
}

// A failing "busy" read is not turned into a return code: the automation error reaches the caller
// with its HRESULT.
TEST_F(IECtrlWaitTest, AutomationErrorWhilePollingReachesTheCaller)
{
    b.ie->fail("busy", HResult::ServerUnavailable);
    try {
        b.driver.WaitBusy(10);
        FAIL() << "no exception";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode(), HResult::ServerUnavailable);
    }
    EXPECT_THROW(b.driver.IsBusy(), EOleSysError);
}

class IECtrlNavigateTest : public IECtrlWaitTest { };

struct NavigateCase {
    const char* what;
    bool complete; // NavigateComplete, else Navigate
    std::function<void(FakeBrowser&)> arrange;
    int result;
    HRESULT errorCode;
};

// Any failure, whether from Navigate2, from the wait on "busy" or from ReadyState, gives -99 with
// the HRESULT in ErrorCode and some message text. Success returns the wait's 0, resets ErrorCode
// to 0 and leaves ErrorMessage as it was. Only NavigateComplete reads ReadyState.
TEST_F(IECtrlNavigateTest, ReturnsTheWaitsCodeOrRecordsTheError)
{
    const NavigateCase cases[] = {
        { "navigate, idle", false, [](FakeBrowser&) {}, 0, 0 },
        { "navigate fails", false, [](FakeBrowser& f) { f.ie->fail("Navigate2", HResult::Disconnected); },
            -99, HResult::Disconnected },
        { "navigate, wait fails", false,
            [](FakeBrowser& f) { f.ie->fail("busy", HResult::ServerUnavailable); }, -99,
            HResult::ServerUnavailable },
        { "complete, page fails", true,
            [](FakeBrowser& f) { f.doc->fail("ReadyState", HResult::Disconnected); }, -99,
            HResult::Disconnected },
        { "complete, page done", true, [](FakeBrowser&) {}, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBrowser f;
        // Preset so the checks can tell whether the call overwrote them.
        f.driver.ErrorCode = 12345;
        f.driver.ErrorMessage = QStringLiteral("earlier");
        c.arrange(f);

        const int result
            = c.complete ? f.driver.NavigateComplete("http://a.test/") : f.driver.Navigate("http://a.test/");

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(f.driver.ErrorCode, c.errorCode);
        if (c.errorCode == 0)
            EXPECT_EQ(f.driver.ErrorMessage, QStringLiteral("earlier"));
        else
            EXPECT_FALSE(f.driver.ErrorMessage.isEmpty());
        EXPECT_EQ(f.doc->count("get ReadyState") > 0, c.complete);
    }
}

// Non-ASCII text and double quotes must reach Navigate2 as one argument that decodes back to the
// same Unicode address.
TEST_F(IECtrlNavigateTest, PassesTheAddressAsOneTextArgument)
{
    const AnsiString url = Cp932::fromUtf8("http://a.test/検索?q=\"x\"");
    ASSERT_EQ(b.driver.Navigate(url), 0);
    ASSERT_EQ(b.ie->count("call Navigate2"), 1);
    const auto& args = b.ie->logArgs[0];
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0].ToString(), QString::fromUtf8("http://a.test/検索?q=\"x\""));
}

// On success the browser's Document is copied into the driver, ErrorCode is cleared and
// ErrorMessage kept; on failure -99 is returned, the HRESULT is recorded and the old Document is
// kept.
TEST(IECtrlDocumentTest, GetDocumentKeepsTheBrowsersDocumentOrRecords)
{
    FakeBrowser f;
    auto page = FakeDispatch::make();
    f.ie->set("Document", V(page));
    f.driver.Document = Variant();
    f.driver.ErrorCode = 5;
    f.driver.ErrorMessage = QStringLiteral("kept");
    EXPECT_EQ(f.driver.GetDocument(), 0);
    EXPECT_TRUE(f.driver.Document == V(page));
    EXPECT_EQ(f.driver.ErrorCode, 0);
    EXPECT_EQ(f.driver.ErrorMessage, QStringLiteral("kept"));

    f.ie->fail("Document", HResult::Disconnected);
    EXPECT_EQ(f.driver.GetDocument(), -99);
    EXPECT_EQ(f.driver.ErrorCode, HResult::Disconnected);
    EXPECT_TRUE(f.driver.Document == V(page));
}

// The title comes back as CP932 and turns empty when the read fails, while GetURL lets the error
// through; Quit calls the browser once and detaches both IE and Document.
TEST(IECtrlDocumentTest, TitleUrlAndQuit)
{
    FakeBrowser f;
    f.doc->set("title", Variant(QString::fromUtf8("ログイン")));
    f.doc->set("url", Variant(QStringLiteral("http://a.test/jp")));
    EXPECT_EQ(f.driver.GetTitle(), Cp932::fromUtf8("ログイン"));
    EXPECT_EQ(f.driver.GetURL(), "http://a.test/jp");
    f.doc->fail("title", HResult::Disconnected).fail("url", HResult::Disconnected);
    EXPECT_EQ(f.driver.GetTitle(), "");
    EXPECT_THROW(f.driver.GetURL(), EOleSysError);

    f.ie->set("Quit", Variant());
    f.driver.Quit();
    EXPECT_EQ(f.ie->count("call Quit"), 1);
    EXPECT_TRUE(f.driver.IE.IsEmpty());
    EXPECT_TRUE(f.driver.Document.IsEmpty());

    // A browser the user closed: Quit swallows the failure and still detaches.
    FakeBrowser closed;
    closed.ie->fail("Quit", HResult::ServerUnavailable);
    EXPECT_NO_THROW(closed.driver.Quit());
    EXPECT_TRUE(closed.driver.IE.IsEmpty());
    EXPECT_TRUE(closed.driver.Document.IsEmpty());
}

// -- Startup over a fake shell window list

class IECtrlStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each request gets a new collection over the current `windows`, so windows added after
        // SetUp are seen.
        shell->on("Windows", [this](const std::vector<Variant>&) { return V(FakeCollection(windows)); });
        fresh.ie->set("HWND", 900);
    }

    void addWindow(const char* fullName, int hwnd)
    {
        auto w = FakeDispatch::make();
        w->set("FullName", Variant(QString::fromUtf8(fullName))).set("HWND", hwnd);
        windows.push_back(V(w));
    }

    FakePtr shell = FakeDispatch::make();
    std::vector<Variant> windows;
    FakeBrowser fresh;
    int created = 0;
    ScopedOleServer shellServer { "Shell.Application", [this] { return V(shell); } };
    // Counts the browsers created; each creation hands out fresh's browser, whose handle is 900.
    ScopedOleServer browserServer { "InternetExplorer.Application", [this] {
                                       ++created;
                                       return V(fresh.ie);
                                   } };
    RecordingMessageSink sink;
    IECtrl driver;
};

TEST_F(IECtrlStartupTest, AttachesToTheLastBrowserWindowOfTheList)
{
    addWindow("/usr/lib/chromium/chromium", 101);
    addWindow("/usr/bin/nautilus", 102);
    addWindow("/opt/Browser/CHROMIUM", 103);
    addWindow("/usr/bin/thunar", 104);

    // Windows 101 and 103 match the program name regardless of case, and the later one, 103, wins
    // with no browser started. The three list fetches fit a search from the end of the list that
    // looks at 104, then 103, and stops at the first match.
    EXPECT_EQ(driver.Startup(), 103u);
    EXPECT_TRUE(driver.IE == windows[2]);
    EXPECT_EQ(created, 0);
    // the list is fetched once for its count and again for every window seen
    EXPECT_EQ(shell->count("call Windows") + shell->count("get Windows"), 1 + 2);
}

// With no match, Startup creates one browser, makes it visible, waits on "busy", attaches to it
// and returns its handle, 900.
TEST_F(IECtrlStartupTest, StartsABrowserWhenNoWindowIsOne)
{
    addWindow("/usr/bin/nautilus", 102);
    addWindow("ium", 105); // shorter than the program's name: never a match

    EXPECT_EQ(driver.Startup(), 900u);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(fresh.ie->value("Visible").ToBool());
    EXPECT_GE(fresh.polls, 1); // it waited while the new browser was busy
    EXPECT_TRUE(driver.IE == V(fresh.ie));
}

TEST_F(IECtrlStartupTest, FailuresGiveZero)
{
    // the window search fails: no browser is started
    shell->fail("Windows", HResult::Fail);
    EXPECT_EQ(driver.Startup(), 0u);
    EXPECT_EQ(created, 0);

    // the new browser cannot be made
    shell->unfail("Windows");
    // With the browser server unregistered, a search that finds nothing can no longer start a
    // browser.
    OleServerRegistry::instance().unregisterServer("InternetExplorer.Application");
    EXPECT_EQ(driver.Startup(), 0u);
}

// 3000000000 exceeds the signed 32-bit maximum of 2147483647; the handle, stored as a double, must
// come back unsigned and unchanged.
TEST_F(IECtrlStartupTest, WindowHandleAboveTheSignedRange)
{
    auto w = FakeDispatch::make();
    w->set("FullName", Variant(QStringLiteral("/usr/lib/chromium/chromium")))
        .set("HWND", Variant(3000000000.0));
    windows.push_back(V(w));
    EXPECT_EQ(driver.Startup(), 3000000000ul);
}

// Arguments are height, width, top, left: 100, 200, 10, 20 give the normal rectangle left 20, top
// 10, right 220, bottom 110.
TEST(IECtrlPlacementTest, PlacesAndReadsTheNormalRectangle)
{
    FakeWindowSystem windows;
    const HWND w = windows.addWindow(QStringLiteral("w"), RECT { 0, 0, 50, 50 });
    IECtrl driver;
    EXPECT_TRUE(driver.PlaceWindow(w, 100, 200, 10, 20));
    EXPECT_EQ(windows.window(w).normal, (RECT { 20, 10, 220, 110 }));

    // Huge stored sizes: the sums do not overflow into the negative.
    const int huge = std::numeric_limits<int>::max();
    // Height and width INT_MAX, top INT_MAX-1 and left 1 give right 1+INT_MAX and bottom
    // 2*INT_MAX-1, so the expected edges are summed in long.
    EXPECT_TRUE(driver.PlaceWindow(w, huge, huge, huge - 1, 1));
    EXPECT_EQ(windows.window(w).normal, (RECT { 1, huge - 1, 1L + huge, long(huge) - 1 + huge }));
    EXPECT_TRUE(driver.PlaceWindow(w, 100, 200, 10, 20));

    // a maximised window reports where it returns to
    windows.window(w).maximized = true;
    int height = 0, width = 0, top = 0, left = 0;
    // Values come back in PlaceWindow's order, taken from the restore rectangle rather than the
    // maximised size.
    driver.GetWindowPlace(w, height, width, top, left);
    EXPECT_EQ((std::vector<int> { height, width, top, left }), (std::vector<int> { 100, 200, 10, 20 }));
}

// CP932 full-width Latin letters are lowered just like ASCII ones, and kanji are kept.
TEST(LowerTextTest, LowersAsciiAndWideLettersAndKeepsTheRest)
{
    EXPECT_EQ(LowerText("SuBmIt"), "submit");
    EXPECT_EQ(LowerText(Cp932::fromUtf8("ＡＢＣ送信")), Cp932::fromUtf8("ａｂｃ送信"));
}

} // namespace
