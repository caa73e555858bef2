// The browser process's start with a stand-in program that only announces
// its DevTools endpoint and waits: the arguments and environment it is
// given, and the profile folders that starts leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/browser/ChromiumProcess.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Writes the port file into the profile it is given, notes the language
// it was started in, and waits to be ended.
const char* const kFakeBrowser = R"(#!/bin/sh
for a; do case "$a" in --user-data-dir=*) d="${a#--user-data-dir=}";; esac; done
echo "$LANGUAGE" > "$d/language"
printf '9\n/devtools/browser/fake\n' > "$d/DevToolsActivePort"
while :; do sleep 1; done
)";

class ChromiumProcessFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = MakeTempFolder("kiotu-chromium");
        const std::string program = m_folder + "/fake-browser";
        std::ofstream(program) << kFakeBrowser;
        fs::permissions(program, fs::perms::owner_all);
        options.chromiumPath = program;
        options.profileRoot = m_folder + "/profiles";
        options.display = BrowserOptions::Display::Headless;
        options.startTimeoutMs = 10000;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    int profileCount() const
    {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(options.profileRoot))
            count += entry.is_directory() ? 1 : 0;
        return count;
    }

    BrowserOptions options;

private:
    std::string m_folder;
};

} // namespace

TEST_F(ChromiumProcessFixture, BrowserSpeaksJapanese)
{
    ChromiumProcess browser(options);
    const std::vector<std::string> args = ChromiumProcess::Arguments(options, browser.endpoint().profileDir);
    EXPECT_NE(std::find(args.begin(), args.end(), "--lang=ja"), args.end());
    std::string language;
    std::ifstream(browser.endpoint().profileDir + "/language") >> language;
    EXPECT_EQ(language, "ja") << "whatever the machine's own locale is";
    std::ifstream preferences(browser.endpoint().profileDir + "/Default/Preferences");
    std::string text((std::istreambuf_iterator<char>(preferences)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(R"("accept_languages": "ja)"), std::string::npos) << text;

    char first[] = "LANGUAGE=en_US:en";
    char second[] = "HOME=/home/seller";
    char* environment[] = { first, second, nullptr };
    EXPECT_EQ(ChromiumProcess::LanguageEnvironment(environment),
        (std::vector<std::string> { "HOME=/home/seller", "LANGUAGE=ja" }));
}

TEST_F(ChromiumProcessFixture, TenStartsLeaveOneProfile)
{
    for (int start = 0; start < 10; ++start) {
        ChromiumProcess browser(options); // ended (killed) when it goes
        EXPECT_TRUE(ChromiumProcess::ProfileInUse(browser.endpoint().profileDir));
    }
    EXPECT_EQ(profileCount(), 1) << "the last browser's, removed at the next start";
}

TEST_F(ChromiumProcessFixture, ProfilesOfRunningBrowsersStay)
{
    ChromiumProcess running(options);
    // A folder whose process file names a live process that is no browser
    // of it (the number was taken again), and one being made by a start
    // of another program (no process file yet).
    const std::string reused = options.profileRoot + "/000000000000001-1-0";
    fs::create_directories(reused);
    std::ofstream(reused + "/kiotu-browser.pid") << getpid() << "\n";
    const std::string starting = options.profileRoot + "/000000000000002-1-0";
    fs::create_directories(starting);

    ChromiumProcess second(options);
    EXPECT_TRUE(fs::exists(running.endpoint().profileDir));
    EXPECT_TRUE(fs::exists(second.endpoint().profileDir));
    EXPECT_FALSE(fs::exists(reused));
    EXPECT_TRUE(fs::exists(starting));
    EXPECT_EQ(profileCount(), 3);
}
