// The category area alone, on a fake browser and the recording time: the
// picker's poll, the navigation's time limit, the insertion notice's loop
// and the switch to tag input.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/commands/CategoryNavigation.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/StringList.h"
#include "platform/win/TimeSource.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingBar.h"
#include "tests/support/RecordingKeySink.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingTime.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/unit/IECtrlFakes.h"

namespace {

using Log = std::vector<std::string>;

// In the never-loads case this message comes first, followed by NoPage.
const QString TimedOut = QStringLiteral("タイムアウトです");
const QString NoPage = QStringLiteral("出品ページに切り替わりません。");
// Shown after all 100 looks find nothing, and lastCategory then stays as it was.
const QString NoNotice = QStringLiteral("確認ボタンが表示されません。表示されたら手動で行って下さい。");

// Records the bar's calls in log. answer plays the picker's part: 0 pending, 1 chosen, 2
// cancelled, -1 picker freed.
class FakeCategoryBar : public RecordingBar<CategoryNavigation::Bar> {
public:
    bool ShiftHeld() override { return shift; }
    void ShowCategoryPicker() override { log.push_back("picker"); }
    // Only a choice (1) fills number, with 2084005.
    int TakePickerAnswer(AnsiString& number) override
    {
        if (answer == 1)
            number = "2084005";
        return answer;
    }

    bool shift = false;
    int answer = 0;
};

// A listing page whose insertion notice appears after `noticeAfter` looks
// (-1: never) and whose links are `links`.
class CategoryArea : public ::testing::Test {
protected:
    // Each getElementsByName call counts a look, and the notice is returned from look noticeAfter
    // + 1 on. For example, noticeAfter 7 returns nothing for looks 1 to 7 and the notice at look
    // 8. all.tags returns a form whose item is that same notice. Each getElementsByTagName call
    // returns new anchors for the texts in links.
    void SetUp() override
    {
        values.SetValue("SHUPPIN_URL", "http://auctions.kiotu.test/jp/show/submit?category=");
        page.doc->on("getElementsByName", [this](const std::vector<Variant>&) {
            ++looks;
            // With noticeAfter 0 the first look already finds the notice; with -1 no look ever
            // does.
            const bool shown = noticeAfter >= 0 && looks > noticeAfter;
            return V(FakeCollection(shown ? std::vector<Variant> { V(notice) } : std::vector<Variant> {}));
        });
        notice->on("click", [](const std::vector<Variant>&) { return Variant(); });
        auto form = FakeDispatch::make();
        form->on("item", [this](const std::vector<Variant>&) { return V(notice); });
        auto all = FakeDispatch::make();
        all->on("tags", [form](const std::vector<Variant>&) { return V(FakeCollection({ V(form) })); });
        page.doc->set("all", V(all));
        page.doc->on("getElementsByTagName", [this](const std::vector<Variant>&) {
            std::vector<Variant> items;
            for (const char* text : links)
                items.push_back(V(link(text)));
            return V(FakeCollection(items));
        });
    }

    // The anchor's text is read through its first child's nodeValue, and focus is answered with an
    // empty value.
    FakePtr link(const char* text)
    {
        auto node = FakeDispatch::make();
        node->set("nodeValue", Variant(QString::fromUtf8(text)));
        auto a = FakeDispatch::make();
        a->set("firstChild", V(node)).on("focus", [](const std::vector<Variant>&) { return Variant(); });
        focusable.push_back(a);
        return a;
    }

    std::vector<QString> texts() const
    {
        std::vector<QString> out;
        for (const MessageRecord& r : messages.messages)
            out.push_back(r.text);
        return out;
    }

    // useTime makes the recording time current for the fixture's life, so every sleep is counted
    // instead of spent. It is declared after time, so it is destroyed first.
    RecordingTime time;
    ScopedCurrent<TimeSource> useTime { time };
    FakeWindowSystem windows;
    RecordingKeySink keys;
    RecordingMessageSink messages;
    FakeBrowser page;
    FakePtr notice = FakeDispatch::make();
    std::vector<FakePtr> focusable;
    std::vector<const char*> links { "ヘルプ", "HTMLタグ入力" };
    int looks = 0;
    int noticeAfter = 0;

    HWND browserWnd = 0x42;
    TStringList values;
    TStringList* systemValues = &values;
    AnsiString lastCategory = "1001";
    TSendKeyKio sendKey;
    TSendKeyKio* sendKeyPtr = &sendKey;
    QTimer timer2;
    FakeCategoryBar bar;
    // Declared last: its Members refer to the fields above and to bar, so all of them must be
    // built before it.
    CategoryNavigation area { { page.driver, browserWnd, systemValues, lastCategory, sendKeyPtr, timer2 },
        bar };
};

} // namespace

TEST_F(CategoryArea, ThePollActsOnThePickersAnswer)
{
    struct Case {
        const char* name;
        int answer;
        bool polling;
        const char* lastCategory;
    } cases[] = {
        { "pending", 0, true, "1001" },
        { "cancelled", 2, false, "1001" },
        { "picker freed", -1, false, "1001" },
        { "chosen", 1, false, "2084005" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lastCategory = "1001";
        bar.answer = c.answer;
        area.CategoryButtonClick();
        // Each click starts polling the picker every 300 ms.
        EXPECT_EQ(timer2.interval(), 300);
        EXPECT_TRUE(timer2.isActive());
        // One tick: only a pending answer keeps the timer running, and only a choice changes
        // lastCategory.
        area.Timer2Timer();
        EXPECT_EQ(timer2.isActive(), c.polling);
        EXPECT_EQ(lastCategory, c.lastCategory);
        // Stopped so that the next case starts from an idle timer.
        timer2.stop();
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(CategoryArea, ShiftOpensTheLastCategoryWithoutThePicker)
{
    // With Shift held and a last category set, the area navigates straight to it, with no picker
    // and no poll.
    bar.shift = true;
    area.CategoryButtonClick();
    EXPECT_FALSE(timer2.isActive());
    EXPECT_EQ(bar.log, (Log { "busy", "busy end", "mark Upload" }));
    // The first Navigate2 argument is SHUPPIN_URL followed by the last category, 1001.
    EXPECT_EQ(page.ie->logArgs.at(0).at(0).ToString(),
        QStringLiteral("http://auctions.kiotu.test/jp/show/submit?category=1001"));

    // without a last category Shift changes nothing
    lastCategory.clear();
    bar.log.clear();
    area.CategoryButtonClick();
    EXPECT_EQ(bar.log, (Log { "picker" }));
}

// The page waits count polls of 5 ms; the notice is looked for 100 times,
// 100 ms apart, after a pause of 50 ms.
TEST_F(CategoryArea, TheNavigationAndTheNoticeWaitWithinTheirLimits)
{
    struct Case {
        const char* name;
        int busyPolls; // -1: the page never stops loading
        int noticeAfter; // -1: the notice never appears
        std::vector<QString> messages;
        std::int64_t slept;
        int looks; // for the notice
        const char* lastCategory;
        Log bar;
    } cases[] = {
        { "never loads", -1, 0, { TimedOut, NoPage }, 60 * 1000, 0, "1001", { "busy", "busy end" } },
        { "notice at once", 0, 0, {}, 50 + 100, 1, "2084005", { "busy", "busy end", "mark Upload" } },
        { "notice late", 0, 7, {}, 50 + 7 * 100 + 100, 8, "2084005", { "busy", "busy end", "mark Upload" } },
        { "no notice", 0, -1, { NoNotice }, 50 + 100 * 100, 100, "1001", { "busy", "busy end" } },
    };
    // Worked sums, where each look costs 100 ms including the one that finds the notice. Notice at
    // once: 50 + 100 = 150 ms. Notice late: 50 + 8 * 100 = 850 ms. No notice: 50 + 100 * 100 =
    // 10050 ms. Never loads: 60000 ms spent in 5 ms polls, with no look.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture runs every case, so each counter and log is reset first.
        page.polls = 0;
        page.busyPolls = c.busyPolls;
        noticeAfter = c.noticeAfter;
        looks = 0;
        lastCategory = "1001";
        time.clear();
        messages.messages.clear();
        bar.log.clear();
        keys.clear();

        // The call runs to its end on recorded time, so even the 60-second case returns at once.
        area.GotoGategory("2084005");

        EXPECT_EQ(texts(), c.messages);
        EXPECT_EQ(time.sleptMilliseconds(), c.slept);
        EXPECT_EQ(lastCategory, c.lastCategory);
        EXPECT_EQ(bar.log, c.bar);
        EXPECT_EQ(looks, c.looks);
        // The notice is clicked exactly once when some look found it. Never loads has noticeAfter
        // 0 but no looks, so it expects no click.
        EXPECT_EQ(notice->count("call click"), c.noticeAfter >= 0 && c.looks > 0 ? 1 : 0);
        if (c.busyPolls < 0) {
            // 60000 / 5 = 12000 polls, with one event pump for each.
            EXPECT_EQ(page.polls, 60 * 1000 / 5);
            EXPECT_EQ(time.pumps, 60 * 1000 / 5);
        }
        // the tag input link is pressed with Enter only after the notice
        EXPECT_EQ(keys.log().find("ENTER") != std::string::npos, std::string(c.lastCategory) == "2084005");
        // The click count is kept per case.
        notice->log.clear();
    }
}

TEST_F(CategoryArea, ABrowserFailureIsHandedToTheBar)
{
    // A failing Navigate2 reaches the bar as a browser failure between busy and busy end. No
    // message is shown and lastCategory is not touched.
    page.ie->fail("Navigate2", HResult::ServerUnavailable);
    area.GotoGategory("2084005");
    EXPECT_EQ(bar.log, (Log { "busy", "browser failure", "busy end" }));
    EXPECT_EQ(lastCategory, "1001");
    EXPECT_TRUE(messages.messages.empty());
}
