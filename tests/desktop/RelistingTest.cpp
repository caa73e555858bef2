// Relisting on the practice site in headed Chromium with real key strokes:
// the single relisting from an item page, the bulk run over the list
// without a winner (all of it in batches, or only the ticked rows), the
// stop button, the relist price panel's prices, and a browser that dies or
// a relisting page that never loads in the middle of a run.
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/TMain.h"
#include "app/TRadioGroup.h"
#include "app/commands/TShuppinFields.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/StringList.h"
#include "platform/win/TimeSource.h"
#include "site/EndedAuctions.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/PollSkippingTime.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/support/ScopedDataFolder.h"

namespace {

const QString EndText = QStringLiteral(
    "全ての再出品が終了しました。\n\n残っているものは,既に出品されているか\n再出品に失敗したものです。");

// One site and browser registry for the test program; each test starts a
// browser of its own and ends it again.
class RelistingOnSite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        BrowserSession::Options options;
        options.display = BrowserOptions::Display::Headed;
        s_session = new BrowserSession(options);
    }

    static void TearDownTestSuite()
    {
        delete s_session;
        s_session = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(DesktopSession::current(), nullptr);
        m_data.copySample("FieldsDefine.ini");
        const std::string source = std::string(qgetenv("KIOTU_SOURCE_DIR").constData()) + "/data/";

        session = s_session;
        qputenv("KIOTU_LOGIN_URL", QByteArray::fromStdString(session->site().loginUrl()));

        InitMainFormTables();
        main = std::make_unique<TMain>();
        main->Timer1->stop();
        main->DataFolder = m_data.path();
        main->SystemValues = new TStringList();
        std::ifstream ini(source + "System.ini", std::ios::binary);
        for (std::string line; std::getline(ini, line);)
            if (line.find('=') != std::string::npos && line[0] != ';')
                main->SystemValues->Add(line.substr(0, line.find_last_not_of("\r") + 1));
        main->SystemValues->SetValue("YAHOO_ID", "practice_seller");
        main->SystemValues->SetValue("PASSWORD", main->ProtectedPassword("practice-pass"));
        main->SendKey = new TSendKeyKio();
        main->ShuppinFields = new TShuppinFields(&main->Browser);
        main->ShuppinFields->SendKey = main->SendKey;
        ASSERT_EQ(main->ShuppinFields->LoadDefinition(), 0);
        main->FillClosingDates();
        main->ClosingDate->setCurrentIndex(1);
        main->ClosingDateChange(nullptr);
        main->ClosingTime->setCurrentIndex(10);

        main->Browser.IE = session->startBrowser();
        main->BrowserWnd = static_cast<HWND>(main->Browser.IE.OlePropertyGet("HWND").ToInt());
        main->BrowserAttached = 1;
        ASSERT_EQ(main->Browser.GetDocument(), 0) << main->Browser.ErrorMessage.toStdString();
    }

    void TearDown() override
    {
        session->site().clearFaults();
        main.reset();
        session->killBrowsers();
        FreeMainFormTables();
        qunsetenv("KIOTU_LOGIN_URL");
    }

    PracticeSite& site() { return session->site(); }

    void seed(int count, std::initializer_list<int> tickedRows = {})
    {
        std::vector<SiteAuction> auctions = EndedAuctions(count);
        for (int row : tickedRows)
            auctions[row].ticked = true;
        site().auctions().seed(auctions);
        site().reset();
    }

    void open(const std::string& address)
    {
        ASSERT_EQ(main->Browser.NavigateComplete(address), 0) << address;
    }

    void openList() { open(site().siteUrl("/jp/my/closed?hasWinner=0")); }

    // The bulk command with its questions answered Yes.
    void bulkRun()
    {
        messages.answers = { IDYES };
        main->ReShuppinAllClick(main->ReShuppinAll);
    }

    // How often each auction was relisted, by its ID.
    std::map<std::string, int> relistings()
    {
        std::map<std::string, int> count;
        for (const SiteRecord& r : site().records("auction_created"))
            if (!r.field("origin").empty())
                ++count[r.field("origin")];
        return count;
    }

    std::vector<QString> texts() const
    {
        std::vector<QString> out;
        for (const MessageRecord& m : messages.messages)
            out.push_back(m.text);
        return out;
    }

    // What the confirmation page got for the auction relisted last.
    SiteRecord lastPreview()
    {
        auto previews = site().records("preview");
        return previews.empty() ? SiteRecord() : previews.back();
    }

    // Runs `action` once, on the first turn of the message loop after
    // `ready` holds (the run's waits let it in).
    void whenReady(std::function<bool()> ready, std::function<void()> action)
    {
        auto* timer = new QTimer(main.get());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, action] {
            if (!ready())
                return;
            timer->stop();
            action();
        });
        timer->start(20);
    }

    ScopedDataFolder m_data;
    RecordingMessageSink messages;
    static BrowserSession* s_session;
    BrowserSession* session = nullptr;
    std::unique_ptr<TMain> main;
};

BrowserSession* RelistingOnSite::s_session = nullptr;

} // namespace

// One auction from its item page, first with the page's own prices, then
// with the panel's; a second relisting of the same auction stops quietly on
// the relisting page; ticked rows alone are relisted in one batch.
TEST_F(RelistingOnSite, SingleRelistingPricesAndTickedRows)
{
    seed(10, { 2, 5, 7 });
    open(site().itemHostUrl("/jp/auction/t100000001"));
    main->ReShuppinClick(main->ReShuppin);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text.toStdString();
    EXPECT_EQ(relistings(), (std::map<std::string, int> { { "t100000001", 1 } }));
    SiteRecord sent = lastPreview();
    EXPECT_EQ(sent.field("aID"), "t100000001");
    EXPECT_EQ(sent.field("StartPrice"), "110"); // the page's own
    EXPECT_EQ(sent.field("insertion_ok"), "1");
    EXPECT_EQ(sent.field("salesmode_auction"), "auction");
    EXPECT_EQ(sent.field("ClosingTime"), "10");
    EXPECT_EQ(main->Browser.GetURL(), site().siteUrl("/jp/my/closed?hasWinner=0"));

    // The panel opened in its slide: "使用" chosen, its prices used.
    main->RSKingakuPanelCheck->click();
    for (int i = 0; i < 100 && main->Timer6->isActive(); ++i)
        main->Timer6Timer(main->Timer6);
    ASSERT_EQ(main->RSTempPriceSelect->ItemIndex(), 0);
    EXPECT_FALSE(main->RSKakakuGroup->isHidden());
    main->RSStartPrice->setText("777");
    main->RSBuyPrice->setText("9999");
    open(site().itemHostUrl("/jp/auction/t100000002"));
    main->ReShuppinClick(main->ReShuppin);
    sent = lastPreview();
    EXPECT_EQ(sent.field("aID"), "t100000002");
    EXPECT_EQ(sent.field("StartPrice"), "777");
    EXPECT_EQ(sent.field("BidOrBuyPrice"), "9999");

    // Already relisted: the relisting page opened, nothing sent, no message.
    const std::size_t previews = site().records("preview").size();
    open(site().itemHostUrl("/jp/auction/t100000001"));
    main->ReShuppinClick(main->ReShuppin);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(site().records("preview").size(), previews);
    EXPECT_EQ(main->Browser.GetURL(), site().itemHostUrl("/jp/show/resubmit?aID=t100000001"));

    // Ticked rows: the boxes of 3, 6 and 8 (the list no longer shows 1 and 2).
    main->RSTempPriceSelect->SetItemIndex(1);
    openList();
    bulkRun();
    EXPECT_EQ(texts(),
        (std::vector<QString> {
            QStringLiteral("チェックされた項目の再出品処理を行います。よろしいですか？"), EndText }));
    std::map<std::string, int> expected = { { "t100000001", 1 }, { "t100000002", 1 }, { "t100000003", 1 },
        { "t100000006", 1 }, { "t100000008", 1 } };
    EXPECT_EQ(relistings(), expected);
    // after each single relisting, opened here, and at the end; no reload
    EXPECT_EQ(site().records("list_view").size(), 4u);
    EXPECT_TRUE(main->StopReshuppin->isHidden());
    EXPECT_TRUE(main->ReShuppinAll->isEnabled());
}

// Three batches with the list loaded again after each, and every auction
// relisted once. A batch is the list's first page (relisted auctions leave
// the list): the fixture of 120 on pages of 50 gives batches of 50, 50 and
// 20; the same run is made here with 11 on pages of 5 (5, 5 and 1). The
// bench runs the whole fixture.
TEST_F(RelistingOnSite, BulkRunRelistsEveryAuctionOnceInThreeBatches)
{
    const int auctions = 11;
    seed(auctions);
    site().auctions().setPageSize(5);
    openList();
    bulkRun();
    EXPECT_EQ(texts(),
        (std::vector<QString> { QStringLiteral("全件の再出品処理を行います。よろしいですか？"), EndText }));
    std::map<std::string, int> counts = relistings();
    EXPECT_EQ(counts.size(), std::size_t(auctions));
    for (const auto& [id, n] : counts)
        EXPECT_EQ(n, 1) << id;
    // the first list, three reloads (the third gives an empty batch), the end
    EXPECT_EQ(site().records("list_view").size(), 5u);
    // each batch came from the list as it stood: 1-5, 6-10, then 11
    std::vector<std::string> order;
    for (const SiteRecord& r : site().records("relist_draft_created"))
        order.push_back(r.field("aID"));
    ASSERT_EQ(order.size(), std::size_t(auctions));
    EXPECT_EQ(order.front(), "t100000001");
    EXPECT_EQ(order[5], "t100000006");
    EXPECT_EQ(order.back(), "t100000011");
    EXPECT_TRUE(site().auctions().list(SiteAuction::Status::Unsold).empty());
    EXPECT_EQ(main->DoneCount, 0);
}

// A relisting page that never completes gives the wait's message and the
// run goes on; the stop button pressed during a relisting ends the run
// after it, with no relisting left between its form and its agreement.
TEST_F(RelistingOnSite, StopAndAPageThatNeverLoads)
{
    seed(12);
    SiteFault hold("hold_load", "/jp/show/resubmit", 1);
    hold.queryContains = "aID=t100000002";
    site().armFault(hold);
    // The held page's wait polls as long as it would, without the sleeps.
    PollSkippingTime time;
    time.skipPolls = [this] {
        for (const SiteRecord& r : site().records("relist_draft_created"))
            if (r.field("aID") == "t100000002")
                return messages.messages.size() < 2; // until the wait's message
        return false;
    };
    ScopedCurrent<TimeSource> useTime(time);
    whenReady([this] { return site().records("relist_draft_created").size() >= 5; },
        [this] { main->StopReshuppin->click(); });
    openList();
    bulkRun();

    std::vector<QString> shown = texts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), QStringLiteral("タイムアウトです")), shown.end());
    EXPECT_EQ(shown.back(), EndText);
    // 1, 3, 4 and 5: the stop came while the fifth relisting page was open
    std::map<std::string, int> counts = relistings();
    EXPECT_EQ(counts,
        (std::map<std::string, int> {
            { "t100000001", 1 }, { "t100000003", 1 }, { "t100000004", 1 }, { "t100000005", 1 } }));
    // every form sent was agreed to; 2's form was never sent
    EXPECT_EQ(site().records("preview").size(), counts.size());
    EXPECT_EQ(site().records("relist_draft_created").size(), counts.size() + 1);
    EXPECT_EQ(main->StopBulk, 0);
    EXPECT_TRUE(main->StopReshuppin->isHidden());
}

// The browser killed in the middle of a run: the reconnect message, and a
// second run relists only the rest.
TEST_F(RelistingOnSite, BrowserKilledMidRunThenTheRest)
{
    seed(8);
    whenReady([this] { return site().records("auction_created").size() >= 3; },
        [this] { session->killBrowsers(); });
    openList();
    bulkRun();
    std::vector<QString> shown = texts();
    EXPECT_NE(std::find(shown.begin(), shown.end(),
                  QStringLiteral("Internet Explorerから切断されています。接続し直します。")),
        shown.end());
    EXPECT_EQ(shown.back(), EndText);
    // the seller is never shown the driver's own error text
    for (const MessageRecord& m : messages.messages)
        EXPECT_NE(m.icon, MessageIcon::Error) << m.text.toStdString();
    ASSERT_EQ(main->BrowserAttached, 1);
    ASSERT_TRUE(site().waitForRecord("login", 10000));

    messages.messages.clear();
    main->GoReShuppinClick(main->GoReShuppin);
    bulkRun();
    EXPECT_EQ(texts().back(), EndText);
    std::map<std::string, int> counts = relistings();
    EXPECT_EQ(counts.size(), 8u);
    for (const auto& [id, n] : counts)
        EXPECT_EQ(n, 1) << id;
}
