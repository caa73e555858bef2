// How the browser server fails: no browser behind a stale port file, the
// browser process killed, its page closed, the site misbehaving.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include "automation/IECtrl.h"
#include "platform/ole/OleError.h"
#include "platform/ole/OleServerRegistry.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/BareCdp.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/ErrorCodes.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/Wait.h"

namespace {

using Clock = std::chrono::steady_clock;

bool idle(const Variant& ie)
{
    return !ie.OlePropertyGet("Busy").ToBool();
}

bool complete(const Variant& ie)
{
    return idle(ie) && ie.OlePropertyGet("Document").OlePropertyGet("ReadyState").ToString() == "complete";
}

int shellWindowCount()
{
    return CreateOleObject("Shell.Application").OleFunction("Windows").OlePropertyGet("Count").ToInt();
}

// Another program on loopback that takes websocket connections, answers
// the handshake and then says nothing.
class SilentStranger {
public:
    SilentStranger()
        : m_acceptor(m_context, { boost::asio::ip::make_address("127.0.0.1"), 0 })
    {
        m_acceptor.non_blocking(true);
        m_thread = std::thread([this] {
            while (!m_stop) {
                boost::beast::error_code error;
                boost::asio::ip::tcp::socket socket(m_context);
                m_acceptor.accept(socket, error);
                if (error) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                socket.non_blocking(false);
                auto ws = std::make_unique<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>>(
                    std::move(socket));
                ws->accept(error);
                m_held.push_back(std::move(ws)); // never read, never answered
            }
        });
    }
    ~SilentStranger()
    {
        m_stop = true;
        m_thread.join();
    }
    int port() const { return m_acceptor.local_endpoint().port(); }

private:
    boost::asio::io_context m_context;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::vector<std::unique_ptr<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>>> m_held;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

} // namespace

TEST(BrowserFaults, StalePortFileIsNoBrowserAndARunningOneIsFoundAgain)
{
    BrowserSession session;
    // A profile left by a browser that has ended: its port file names a
    // port nothing listens on.
    const std::string stale = session.profileRoot() + "/000000000000001-1-0";
    std::filesystem::create_directories(stale);
    std::ofstream(stale + "/DevToolsActivePort") << "1\n/devtools/browser/gone\n";
    EXPECT_EQ(shellWindowCount(), 0);

    Variant started = session.startBrowser();
    started.OleProcedure("Navigate2", Variant::FromUtf8(session.site().siteUrl("/fixture/target")));
    ASSERT_TRUE(waitUntil([&] { return complete(started); }, 15000));
    EXPECT_NE(started.OlePropertyGet("HWND").ToInt(), 0);

    // Found again through the shell, as another program run would.
    Variant windows = CreateOleObject("Shell.Application").OleFunction("Windows");
    ASSERT_EQ(windows.OlePropertyGet("Count").ToInt(), 1);
    Variant found = windows.OleFunction("item", 0);
    EXPECT_TRUE(windows.OleFunction("item", 1).IsNull());
    EXPECT_EQ(found.OlePropertyGet("FullName").ToUtf8(), "/usr/lib/chromium/chromium");
    EXPECT_EQ(found.OlePropertyGet("HWND").ToInt(), started.OlePropertyGet("HWND").ToInt());
    Variant doc = found.OlePropertyGet("Document");
    EXPECT_EQ(doc.OlePropertyGet("title").ToString(), "到着");
    Variant field = doc.OleFunction("getElementsByName", QStringLiteral("Title")).OleFunction("item", 0);
    EXPECT_EQ(field.OlePropertyGet("value").ToString(), "到着ページ");

    // Its page closed while the browser runs on: the objects are
    // disconnected.
    BareCdp(session.profileRoot()).closePage();
    // Each of the two connections learns of the close from its own events.
    for (Variant* window : { &found, &started })
        ASSERT_TRUE(waitUntil([&] { return codeOf([&] { window->OlePropertyGet("Busy"); }) != 0; }, 5000));
    EXPECT_EQ(codeOf([&] { found.OlePropertyGet("Busy"); }), HResult::Disconnected);
    EXPECT_EQ(codeOf([&] { doc.OlePropertyGet("title"); }), HResult::Disconnected);
    EXPECT_EQ(codeOf([&] { field.OlePropertyGet("value"); }), HResult::Disconnected);
    EXPECT_EQ(
        codeOf([&] { started.OleProcedure("Navigate2", QStringLiteral("http://auctions.kiotu.test/jp")); }),
        HResult::Disconnected);

    // The browser runs on with its other page; Quit ends it.
    ASSERT_EQ(shellWindowCount(), 1);
    CreateOleObject("Shell.Application").OleFunction("Windows").OleFunction("item", 0).OleProcedure("Quit");
    EXPECT_EQ(shellWindowCount(), 0);
    EXPECT_TRUE(session.browserPids().empty());
}

TEST(BrowserFaults, KilledBrowserRaisesServerUnavailableAtOnce)
{
    BrowserSession session;
    Variant ie = session.startBrowser();
    ie.OleProcedure("Navigate2", Variant::FromUtf8(session.site().siteUrl("/fixture/elements")));
    ASSERT_TRUE(waitUntil([&] { return complete(ie); }, 15000));
    Variant doc = ie.OlePropertyGet("Document");
    Variant field = doc.OleFunction("getElementsByName", QStringLiteral("Title")).OleFunction("item", 0);

    session.killBrowsers();
    ASSERT_TRUE(waitUntil([&] { return codeOf([&] { ie.OlePropertyGet("Busy"); }) != 0; }, 5000));
    auto started = Clock::now();
    EXPECT_EQ(codeOf([&] { ie.OlePropertyGet("Busy"); }), HResult::ServerUnavailable);
    EXPECT_EQ(codeOf([&] { doc.OlePropertyGet("ReadyState"); }), HResult::ServerUnavailable);
    EXPECT_EQ(codeOf([&] { field.OlePropertyGet("value"); }), HResult::ServerUnavailable);
    EXPECT_EQ(
        codeOf([&] { field.OlePropertySet("value", QStringLiteral("x")); }), HResult::ServerUnavailable);
    EXPECT_EQ(codeOf([&] { ie.OleProcedure("Navigate2", QStringLiteral("http://auctions.kiotu.test/jp")); }),
        HResult::ServerUnavailable);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(shellWindowCount(), 0);
    // Quit on a browser that has gone raises, as the driver expects.
    EXPECT_NE(codeOf([&] { ie.OleProcedure("Quit"); }), 0);
}

TEST(BrowserFaults, SiteMisbehaviourNeverHangsTheServer)
{
    BrowserSession session;
    PracticeSite& site = session.site();
    Variant ie = session.startBrowser();
    Variant doc = ie.OlePropertyGet("Document");
    auto navigate = [&](const std::string& path) {
        ie.OleProcedure("Navigate2", Variant::FromUtf8(site.siteUrl(path)));
    };

    // Dropped connection: the browser shows its own error page; the
    // server answers and goes on.
    site.armFault({ "drop", "/fixture/target", 0 });
    navigate("/fixture/target");
    ASSERT_TRUE(waitUntil([&] { return complete(ie); }, 15000));
    site.clearFaults();
    EXPECT_NE(doc.OlePropertyGet("title").ToString(), "到着");
    EXPECT_EQ(
        doc.OleFunction("getElementsByName", QStringLiteral("Title")).OlePropertyGet("length").ToInt(), 0);

    // Slow answer: busy until it comes, the old page still usable.
    SiteFault slow { "slow", "/fixture/target" };
    slow.seconds = 1.5;
    site.armFault(slow);
    navigate("/fixture/target");
    EXPECT_TRUE(ie.OlePropertyGet("Busy").ToBool()) << "busy from the navigation's start";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(ie.OlePropertyGet("Busy").ToBool());
    ASSERT_TRUE(waitUntil([&] { return complete(ie); }, 15000));
    EXPECT_EQ(doc.OlePropertyGet("title").ToString(), "到着");

    // Stalled in the middle of the page: busy, the calls still answer.
    site.armFault({ "stall", "/fixture/elements" });
    navigate("/fixture/elements");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(ie.OlePropertyGet("Busy").ToBool());
    auto started = Clock::now();
    doc.OlePropertyGet("title");
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    site.clearFaults();
    ASSERT_TRUE(waitUntil([&] { return complete(ie); }, 15000));
    EXPECT_EQ(
        doc.OleFunction("getElementsByName", QStringLiteral("Shipping")).OlePropertyGet("length").ToInt(), 3);

    // A page that never completes: its elements are there, busy stays.
    navigate("/fixture/never");
    ASSERT_TRUE(
        waitUntil([&] { return doc.OlePropertyGet("title").ToString() == "終わらないページ"; }, 15000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(ie.OlePropertyGet("Busy").ToBool());
    EXPECT_EQ(doc.OlePropertyGet("ReadyState").ToString(), "interactive");
    EXPECT_EQ(doc.OleFunction("getElementsByName", QStringLiteral("Title"))
                  .OleFunction("item", 0)
                  .OlePropertyGet("value")
                  .ToString(),
        "途中");

    // A page that moves on by itself: the same Document follows it.
    navigate("/fixture/moves?ms=200");
    ASSERT_TRUE(
        waitUntil([&] { return complete(ie) && doc.OlePropertyGet("title").ToString() == "到着"; }, 15000));
    EXPECT_EQ(site.records("fixture_target").back().field("from"), "moves");
}

TEST(BrowserFaults, PortFileOfASilentStrangerIsNoBrowser)
{
    BrowserSession session;
    RecordingMessageSink messages;
    SilentStranger stranger;
    const std::string profile = session.profileRoot() + "/000000000000002-1-0";
    std::filesystem::create_directories(profile);
    std::ofstream(profile + "/DevToolsActivePort") << stranger.port() << "\n/devtools/browser/stranger\n";
    // Found out within the probe's short limit, not a call's time limit.
    auto listed = Clock::now();
    EXPECT_EQ(shellWindowCount(), 0);
    EXPECT_LT(Clock::now() - listed, std::chrono::seconds(3));

    // So the driver starts a browser of its own instead of failing on it.
    IECtrl driver;
    EXPECT_NE(driver.Startup(), 0UL);
    EXPECT_EQ(session.browserPids().size(), 1u);
    EXPECT_EQ(driver.GetDocument(), 0);
    EXPECT_EQ(driver.NavigateComplete(session.site().siteUrl("/fixture/target")), 0);
    EXPECT_EQ(driver.GetTitle(), Cp932::fromUtf8("到着"));
}

TEST(BrowserFaults, PageClosedDuringACallRaisesDisconnectedAtOnce)
{
    BrowserSession session;
    Variant ie = session.startBrowser();
    ie.OleProcedure("Navigate2", Variant::FromUtf8(session.site().siteUrl("/fixture/spin?ms=8000")));
    ASSERT_TRUE(waitUntil([&] { return complete(ie); }, 15000));
    Variant button = ie.OlePropertyGet("Document").OleFunction("getElementById", QStringLiteral("spin"));

    // The click keeps the page busy far past the close.
    Clock::time_point closed;
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        BareCdp(session.profileRoot()).closePage();
        closed = Clock::now();
    });
    const auto called = Clock::now();
    const HRESULT code = codeOf([&] { button.OleProcedure("click"); });
    const auto ended = Clock::now();
    closer.join();
    EXPECT_EQ(code, HResult::Disconnected);
    EXPECT_LT(ended - called, std::chrono::seconds(6)) << "ended by the close, not by the page's script";
    EXPECT_LT(ended - closed, std::chrono::milliseconds(100));
}

// A form sent to a page that answers late: until the next document is
// there the browser shows the one before, and its address, title and state
// answer at once (a page call would wait for the next document).
TEST(BrowserFaults, ReadsDuringASlowNavigationAnswerAtOnce)
{
    BrowserSession session;
    PracticeSite& site = session.site();
    Variant ie = session.startBrowser();
    ie.OleProcedure("Navigate2", Variant::FromUtf8(site.siteUrl("/fixture/elements")));
    ASSERT_TRUE(waitUntil([&] { return complete(ie); }, 15000));
    Variant doc = ie.OlePropertyGet("Document");
    const QString before = doc.OlePropertyGet("url").ToString();
    const QString title = doc.OlePropertyGet("title").ToString();
    ASSERT_FALSE(title.isEmpty());

    SiteFault hold { "hold", "/fixture/submit" };
    hold.seconds = 0; // until cleared
    site.armFault(hold);
    doc.OleFunction("getElementsByName", QStringLiteral("send2"))
        .OleFunction("item", 0)
        .OleProcedure("click");
    ASSERT_TRUE(site.waitForRecord("fixture_submit", 10000)) << "the form reached the site";
    for (int i = 0; i < 3; ++i) {
        const auto asked = Clock::now();
        EXPECT_TRUE(ie.OlePropertyGet("Busy").ToBool());
        EXPECT_EQ(doc.OlePropertyGet("url").ToString(), before);
        EXPECT_EQ(ie.OlePropertyGet("LocationURL").ToString(), before);
        EXPECT_EQ(doc.OlePropertyGet("title").ToString(), title);
        EXPECT_EQ(doc.OlePropertyGet("ReadyState").ToString(), "complete");
        EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(500));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // The next document, once there, is read from the page again.
    site.clearFaults();
    ASSERT_TRUE(waitUntil([&] { return complete(ie); }, 15000));
    EXPECT_EQ(doc.OlePropertyGet("url").ToString(), QString::fromStdString(site.siteUrl("/fixture/submit")));
    EXPECT_EQ(doc.OlePropertyGet("title").ToString(), "送信されました");
    doc.OleProcedure("open");
    EXPECT_EQ(doc.OlePropertyGet("ReadyState").ToString(), "loading") << "document.open loads it again";
}
