// The driver finding, starting and losing real browsers: Startup attaches
// to the last running Kiotu browser or starts one, and a browser killed
// during a wait or before an element call is recorded with the codes the
// commands reconnect on.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <QTimer>

#include "automation/IECtrl.h"
#include "platform/ole/HResult.h"
#include "platform/ole/OleError.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/RecordingMessageSink.h"

namespace {

bool IsLostBrowserCode(int code)
{
    return code == HResult::ServerUnavailable || code == HResult::Disconnected;
}

TEST(IECtrlStartup, StartsABrowserWhenNoneRunsAndAttachesToTheLastOne)
{
    BrowserSession session;
    RecordingMessageSink sink;
    // a profile left by a browser that has ended: its port file names a
    // port nothing listens on
    const std::string stale = session.profileRoot() + "/000000000000001-1-0";
    std::filesystem::create_directories(stale);
    std::ofstream(stale + "/DevToolsActivePort") << "1\n/devtools/browser/gone\n";

    IECtrl first;
    EXPECT_NE(first.Startup(), 0u);
    ASSERT_EQ(session.browserPids().size(), 1u);
    ASSERT_EQ(first.GetDocument(), 0);
    ASSERT_EQ(first.NavigateComplete(session.site().siteUrl("/fixture/target?from=first")), 0);

    Variant second = session.startBrowser();
    second.OleProcedure(
        "Navigate2", Variant::FromUtf8(session.site().siteUrl("/fixture/target?from=second")));
    ASSERT_EQ(session.browserPids().size(), 2u);

    IECtrl attached;
    EXPECT_NE(attached.Startup(), 0u);
    EXPECT_EQ(session.browserPids().size(), 2u); // nothing new started
    ASSERT_EQ(attached.GetDocument(), 0);
    EXPECT_EQ(attached.WaitComplete(10), 0);
    EXPECT_NE(attached.GetURL().find("from=second"), std::string::npos) << attached.GetURL();
    EXPECT_TRUE(sink.messages.empty());

    attached.Quit();
    EXPECT_TRUE(attached.IE.IsEmpty());
    EXPECT_EQ(session.browserPids().size(), 1u);
}

class IECtrlLostBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(driver.Startup(), 0u);
        ASSERT_EQ(driver.GetDocument(), 0);
        ASSERT_EQ(driver.NavigateComplete(session.site().siteUrl("/fixture/elements")), 0);
    }

    BrowserSession session;
    RecordingMessageSink sink;
    IECtrl driver;
};

TEST_F(IECtrlLostBrowser, KilledDuringAWait)
{
    QTimer::singleShot(500, [this] { session.killBrowsers(); });
    EXPECT_EQ(driver.Navigate(session.site().siteUrl("/fixture/never")), -99);
    EXPECT_TRUE(IsLostBrowserCode(driver.ErrorCode)) << std::hex << driver.ErrorCode;
    EXPECT_FALSE(driver.ErrorMessage.isEmpty());
    EXPECT_TRUE(sink.messages.empty()); // recorded, not shown
}

TEST_F(IECtrlLostBrowser, KilledBeforeElementCalls)
{
    session.killBrowsers();
    EXPECT_FALSE(driver.ExistsByName("Title"));
    EXPECT_TRUE(IsLostBrowserCode(driver.ErrorCode)) << std::hex << driver.ErrorCode;
    EXPECT_EQ(driver.GetElementsByTagName("input"), -99);
    EXPECT_TRUE(IsLostBrowserCode(driver.ErrorCode));
    EXPECT_EQ(driver.GetTitle(), "");
    // the named-element operations let the error reach the command
    EXPECT_THROW(driver.SetFormValue(0, "Title", "x"), EOleSysError);
    EXPECT_NO_THROW(driver.Quit());
    EXPECT_TRUE(driver.Document.IsEmpty());
}

// The site drops the connection in the middle of the page: the wait ends
// (the browser shows its own error page), nothing raises, nothing hangs.
TEST_F(IECtrlLostBrowser, DroppedConnectionEndsWithinTheWait)
{
    SiteFault drop;
    drop.kind = "drop";
    drop.path = "/fixture/target";
    session.site().armFault(drop);
    const auto start = std::chrono::steady_clock::now();
    const int result = driver.NavigateComplete(session.site().siteUrl("/fixture/target"));
    EXPECT_TRUE(result == 0 || result == -2) << result;
    EXPECT_EQ(driver.ErrorCode, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(75));
    // and the browser goes on working
    session.site().clearFaults();
    ASSERT_EQ(driver.NavigateComplete(session.site().siteUrl("/fixture/target")), 0);
    EXPECT_TRUE(driver.ExistsByName("Title"));
}

} // namespace
