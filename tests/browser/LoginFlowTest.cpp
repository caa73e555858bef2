// The browser start and log-in of the main window against the practice
// site: the site receives the stored account, and a browser that is killed
// is replaced and logged in again by the failure convention.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/TMain.h"
#include "app/commands/BrowserFailure.h"
#include "platform/ole/HResult.h"
#include "platform/vcl/StringList.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedDataFolder.h"

namespace {

class LoginFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("KIOTU_LOGIN_URL", QByteArray::fromStdString(session.site().loginUrl()));
        InitMainFormTables();
        main = std::make_unique<TMain>(nullptr, m_program.path());
        main->Timer1->stop();
        main->DataFolder = m_data.path();
        main->SystemValues = new TStringList();
        main->SystemValues->SetValue("YAHOO_ID", "practice_seller");
        main->SystemValues->SetValue("PASSWORD", main->ProtectedPassword("practice-pass"));
    }
    void TearDown() override
    {
        main.reset();
        FreeMainFormTables();
        qunsetenv("KIOTU_LOGIN_URL");
        QDir::setCurrent(QDir::tempPath());
    }

    // The site received the account (compared without printing it).
    void expectLoggedIn(std::size_t logins)
    {
        ASSERT_TRUE(session.site().waitForRecord("login", 10000));
        const auto records = session.site().records("login");
        ASSERT_EQ(records.size(), logins);
        EXPECT_EQ(records.back().field("login"), "practice_seller");
        EXPECT_TRUE(records.back().field("passwd") == "practice-pass") << "the site got another password";
        EXPECT_TRUE(main->StartIE->isEnabled());
    }

    BrowserSession session;
    RecordingMessageSink sink;
    std::unique_ptr<TMain> main;

private:
    ScopedDataFolder m_data;
    QTemporaryDir m_program;
};

// The one profile folder of the session's browser.
std::string browserProfile(const std::string& root)
{
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (std::filesystem::exists(entry.path() / "DevToolsActivePort"))
            found = entry.path().string();
    return found;
}

// The browser's settings once the browser itself has written them (it
// rewrites the file some seconds after its start).
nlohmann::json writtenPreferences(const std::string& profile)
{
    const std::string path = profile + "/Default/Preferences";
    for (int i = 0; i < 300; ++i) {
        std::ifstream in(path);
        nlohmann::json prefs = nlohmann::json::parse(in, nullptr, false);
        if (!prefs.is_discarded() && prefs.contains("extensions"))
            return prefs;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nlohmann::json();
}

TEST_F(LoginFlowTest, LogsInAndAfterTheBrowserDiesLogsInAgain)
{
    main->StartIEClick(nullptr);
    EXPECT_EQ(main->BrowserAttached, 1);
    expectLoggedIn(1);
    EXPECT_TRUE(sink.messages.empty());

    // The browser neither offers nor keeps the password it saw sent.
    const std::string profile = browserProfile(session.profileRoot());
    ASSERT_FALSE(profile.empty());
    const nlohmann::json prefs = writtenPreferences(profile);
    ASSERT_FALSE(prefs.is_null()) << "the browser wrote its settings";
    EXPECT_EQ(prefs.value("credentials_enable_service", true), false);
    EXPECT_EQ(prefs["profile"].value("password_manager_enabled", true), false);
    EXPECT_EQ(prefs["translate"].value("enabled", true), false);
    std::ifstream logins(profile + "/Default/Login Data", std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(logins)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored.find("practice_seller"), std::string::npos) << "no log-in kept in the profile";

    // the next command finds the browser gone: told, replaced, logged in
    session.killBrowsers();
    EXPECT_FALSE(main->Browser.ExistsByName("StartPrice"));
    ASSERT_NE(main->Browser.ErrorCode, 0);
    EXPECT_EQ(main->HandleBrowserFailure(), BrowserFailure::Reconnect);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(
        sink.messages[0].text, QStringLiteral("Internet Explorerから切断されています。接続し直します。"));
    EXPECT_EQ(session.browserPids().size(), 1u);
    expectLoggedIn(2);
    for (const auto& m : sink.messages)
        EXPECT_FALSE(m.text.contains(QStringLiteral("practice-pass")));
}

TEST_F(LoginFlowTest, WrongAccountIsSentAsStoredAndTheSiteRefusesIt)
{
    main->SystemValues->SetValue("PASSWORD", "plain-but-wrong");
    main->StartIEClick(nullptr);
    ASSERT_TRUE(session.site().waitForRecord("login", 10000));
    EXPECT_TRUE(session.site().records("login").back().field("passwd") == "plain-but-wrong");
    EXPECT_TRUE(sink.messages.empty()); // the site's own page says so
}

} // namespace
