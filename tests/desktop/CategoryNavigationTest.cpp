// The category command on the practice site in headed Chromium, with real
// key strokes: whichever way the category is picked, its listing page opens
// with the insertion notice confirmed and the description in tag input.
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include "app/TCategory.h"
#include "app/TMain.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/StringList.h"
#include "platform/win/KeyCodes.h"
#include "platform/win/KeySink.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/PollSkippingTime.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/support/ScopedDataFolder.h"
#include "tests/support/Wait.h"

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The bar with the shipped category files in a data folder of its own, a
// headed browser on the practice site and the real key sender.
class CategoryPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(DesktopSession::current(), nullptr);
        for (const char* name : { "category.txt", "ctg_history.txt", "CategoryLink.ini" })
            m_data.copySample(name);

        BrowserSession::Options options;
        options.display = BrowserOptions::Display::Headed;
        session = std::make_unique<BrowserSession>(options);

        InitMainFormTables();
        main = std::make_unique<TMain>();
        main->Timer1->stop();
        main->DataFolder = m_data.path();
        main->SystemValues = new TStringList();
        main->SystemValues->SetValue("SHUPPIN_URL", session->site().siteUrl("/jp/show/submit?category="));
        main->SendKey = new TSendKeyKio();
        main->Browser.IE = session->startBrowser();
        main->BrowserWnd = static_cast<HWND>(main->Browser.IE.OlePropertyGet("HWND").ToInt());
        main->BrowserAttached = 1;
        // The document is fetched once and then follows every navigation.
        ASSERT_EQ(main->Browser.GetDocument(), 0) << main->Browser.ErrorMessage.toStdString();
        ASSERT_EQ(main->Browser.NavigateComplete(session->site().siteUrl("/jp")), 0)
            << main->Browser.ErrorMessage.toStdString();
        main->Animate1->move(main->CategoryMarkLeft, main->CategoryMarkTop);
    }

    void TearDown() override
    {
        if (session)
            session->site().clearFaults();
        main.reset();
        session.reset();
    }

    // The category command up to the picker, as the user starts it.
    TCategory& showPicker()
    {
        main->CategoryButtonClick(main->CategoryButton);
        EXPECT_TRUE(main->Timer2->isActive());
        EXPECT_TRUE(main->Category->isVisible());
        return *main->Category;
    }

    std::string formValue(const char* name) { return main->Browser.GetFormValue(0, name); }

    ScopedDataFolder m_data;
    RecordingMessageSink messages;
    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<TMain> main;
};

} // namespace

TEST_F(CategoryPages, EachWayOfPickingOpensTheListingPageWithTagInput)
{
    struct Case {
        const char* name;
        std::function<void(TCategory&)> pick;
        const char* number;
    } cases[] = {
        { "from the tree",
            [](TCategory& picker) {
                picker.SelectNode(3); // 液晶テレビ ^/2001
                picker.OK->click();
            },
            "2001" },
        { "from the history",
            [](TCategory& picker) {
                auto rows
                    = picker.HistoryListBox->findItems(u("本、雑誌>漫画、コミック ^/3001"), Qt::MatchExactly);
                ASSERT_EQ(rows.size(), 1);
                picker.HistoryListBox->setCurrentItem(rows.front());
                picker.OK->click();
            },
            "3001" },
        { "by search",
            [](TCategory& picker) {
                picker.SelectNode(1);
                picker.Edit1->setText(u("ヘッドホン"));
                unsigned short enter = 13;
                picker.Edit1KeyDown(picker.Edit1, enter, Qt::NoModifier);
                picker.TreeView1DblClick(picker.TreeView1);
            },
            "2101" },
        { "by link",
            [](TCategory& picker) {
                picker.SelectNode(13); // ソフトウェア（→パソコンへ）, linked to line 23
                picker.TreeView1DblClick(picker.TreeView1);
                picker.TreeView1DblClick(picker.TreeView1);
            },
            "4003" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCategory& picker = showPicker();
        picker.HistoryListBox->clearSelection();
        c.pick(picker);
        ASSERT_TRUE(waitUntil([&] { return main->LastCategory == c.number; }, 30000)) << main->LastCategory;
        EXPECT_FALSE(main->Timer2->isActive());
        EXPECT_FALSE(picker.isVisible());
        EXPECT_EQ(picker.ResultCode, 0);

        auto created = session->site().records("draft_created");
        ASSERT_FALSE(created.empty());
        EXPECT_EQ(created.back().field("category"), c.number);
        EXPECT_EQ(formValue("category"), c.number);
        EXPECT_EQ(formValue("insertion_ok"), "1");
        EXPECT_TRUE(waitUntil([&] { return formValue("DescMode") == "html"; }, 5000))
            << formValue("DescMode");
        EXPECT_EQ(main->Animate1->pos(), QPoint(main->UploadMarkLeft, main->UploadMarkTop));
        EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text.toStdString();
        main->Animate1->move(main->CategoryMarkLeft, main->CategoryMarkTop);
    }
    // every choice went to the top of the history, none was lost
    std::ifstream in(m_data.path() + "ctg_history.txt", std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, Cp932::fromUtf8("パソコン、周辺機器>ソフトウェア ^/4003\r"));
}

TEST_F(CategoryPages, APageThatNeverLoadsGivesTheMessageAfterTheWait)
{
    SiteFault fault;
    fault.kind = "hold_load";
    fault.path = "/jp/show/submit";
    fault.count = 0;
    session->site().armFault(fault);
    const QPoint mark = main->Animate1->pos();
    main->LastCategory = "1001";

    // The never-ending page's wait polls as long as it would, without the
    // sleeps, from the page's request on until its message.
    PollSkippingTime time;
    bool requested = false;
    time.skipPolls = [&] {
        requested = requested || !session->site().records("draft_created").empty();
        return requested && messages.messages.size() < 2;
    };
    ScopedCurrent<TimeSource> useTime(time);
    TCategory& picker = showPicker();
    picker.SelectNode(3);
    picker.OK->click();
    ASSERT_TRUE(waitUntil([&] { return messages.messages.size() >= 2; }, 90000));

    EXPECT_EQ(messages.messages[0].text, u("タイムアウトです"));
    EXPECT_EQ(messages.messages[1].text, u("出品ページに切り替わりません。"));
    EXPECT_TRUE(messages.messages[1].plain);
    EXPECT_EQ(main->LastCategory, "1001");
    EXPECT_EQ(main->Animate1->pos(), mark);
    EXPECT_NE(main->ViewState, 2); // the busy view ended
}

// The listing page's own faults around the notice and the switch.
TEST_F(CategoryPages, NoticeAndSwitchFaults)
{
    struct Case {
        const char* fault;
        const char* message; // nullptr: none
        bool opened; // LastCategory and the mark moved on
        const char* descMode;
    } cases[] = {
        { "notice_late:1500", nullptr, true, "html" },
        { "html_switch_missing", nullptr, true, "text" },
        { "html_switch_twice", nullptr, true, "html" },
        { "notice_in_form1", nullptr, false, "text" },
        { "notice_missing", "確認ボタンが表示されません。表示されたら手動で行って下さい。", false, "text" },
    };
    int number = 7000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        messages.messages.clear();
        main->LastCategory = "1001";
        main->Animate1->move(main->CategoryMarkLeft, main->CategoryMarkTop);
        SiteFault fault;
        fault.kind = c.fault;
        fault.path = "/jp/show/submit";
        session->site().armFault(fault);

        const std::string category = std::to_string(++number);
        main->GotoGategory(category);

        EXPECT_EQ(main->LastCategory, c.opened ? category : "1001");
        EXPECT_EQ(main->Animate1->pos().x(), c.opened ? main->UploadMarkLeft : main->CategoryMarkLeft);
        EXPECT_NE(main->ViewState, 2);
        EXPECT_TRUE(waitUntil([&] { return formValue("DescMode") == c.descMode; }, c.opened ? 5000 : 500))
            << formValue("DescMode");
        ASSERT_EQ(messages.messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages.messages[0].text, u(c.message));
        }
        session->site().clearFaults();
    }
}

// Shift on the button opens the last category's page at once, also while
// the picker is open, whose poll then goes on; with no last category the
// picker opens as without Shift.
TEST_F(CategoryPages, ShiftReopensTheLastCategory)
{
    keybd_event(VK_SHIFT, 0, 0, 0);
    main->CategoryButtonClick(main->CategoryButton);
    keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    ASSERT_NE(main->Category, nullptr);
    EXPECT_TRUE(main->Category->isVisible());
    EXPECT_TRUE(session->site().records("draft_created").empty());

    main->LastCategory = "3001";
    keybd_event(VK_SHIFT, 0, 0, 0);
    main->CategoryButtonClick(main->CategoryButton);
    keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    auto created = session->site().records("draft_created");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created.back().field("category"), "3001");
    EXPECT_EQ(main->Animate1->pos(), QPoint(main->UploadMarkLeft, main->UploadMarkTop));
    EXPECT_TRUE(main->Timer2->isActive());
    EXPECT_TRUE(main->Category->isVisible());
    EXPECT_TRUE(messages.messages.empty());
}
