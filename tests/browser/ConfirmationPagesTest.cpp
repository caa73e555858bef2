// The confirmation and completion pages of the practice site in headless
// Chromium, read and pressed by the exhibit's steps: the agree button, the
// item link, and what the site keeps of the listing.

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/commands/BrowserFailure.h"
#include "app/commands/ListingConfirmation.h"
#include "automation/IECtrl.h"
#include "platform/vcl/Cp932.h"
#include "site/SiteListings.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SharedBrowserTest.h"

namespace {

struct QuietBar : ListingConfirmation::Bar {
    void EnableControls(bool) override { }
    void SetBusyView(int) override { }
    int HandleBrowserFailure() override
    {
        return BrowserFailure::Tell(browser->ErrorCode, browser->ErrorMessage);
    }
    int UploadHistoryDepth() override { return 0; }
    void PreviousUploadClick() override { }
    void PreviousTitleClick() override { }
    void FixExcelEditMode() override { }
    void MovePointerMark(BarSteps::Mark) override { }
    void ShowPreview(const AnsiString&) override { }
    int NextPictureIndex() override { return 0; }

    IECtrl* browser = nullptr;
};

class ConfirmationPagesTest : public SharedBrowserTest {
protected:
    ConfirmationPagesTest()
        : commands({ driver(), excel, excelOpen, currentRow, startRow, idColumn, previewFile }, bar)
    {
        bar.browser = &driver();
        // no seeded auctions: the first listing is t100000001
        session().site().auctions().seed({});
    }

    // A fresh listing page, its title written, sent to the confirmation page.
    void sendListingForm(const char* title)
    {
        PracticeSite& site = session().site();
        ASSERT_EQ(driver().NavigateComplete(site.siteUrl("/jp/show/submit?category=1001")), 0);
        ASSERT_EQ(driver().SetFormValue(0, "Title", Cp932::fromUtf8(title)), 0);
        ASSERT_EQ(driver().GetElementById("auc_submit1"), 0);
        driver().ClickElement();
        ASSERT_TRUE(driver().GetURL().find("/jp/show/preview") != AnsiString::npos) << driver().GetURL();
    }

    RecordingMessageSink messages;
    QuietBar bar;
    TExcel excel;
    int excelOpen = 0, currentRow = 3, startRow = 2, idColumn = 1;
    AnsiString previewFile;
    ListingConfirmation commands;
};

} // namespace

// Each page fault the exhibit reacts to, with what it reads and what the
// site keeps.
TEST_F(ConfirmationPagesTest, ExhibitReadsWhatEachPageShows)
{
    const std::string item = "http://page.auctions.kiotu.test/jp/auction/t100000001";
    struct Case {
        const char* fault; // "" for none
        const char* path;
        int confirmed;
        const char* message; // "" for none
        std::string id;
        std::string address;
        const char* button; // recorded by the agree; "" when no auction was made
    };
    const Case cases[] = {
        { "", "", 0, "", "t100000001", item, "agree" },
        { "agree_twice", "/jp/show/preview", 0, "", "t100000001", item, "agree" },
        { "no_agree", "/jp/show/preview", -1, "正しい画面で行って下さい。", "", "", "" },
        { "no_change", "/jp/config/submit", 0, "正しいページになっていません。", "", "", "" },
        { "completion_elsewhere", "/jp/config/submit", 0, "正しいページになっていません。", "", "", "agree" },
        { "no_item_link", "/jp/config/submit", 0, "", "", "", "agree" },
        { "item_link_slash", "/jp/config/submit", 0, "", "", item + "/", "agree" },
        { "item_link_twice", "/jp/config/submit", 0, "", "t100000001", item, "agree" },
    };
    PracticeSite& site = session().site();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        site.reset();
        messages.messages.clear();
        if (*c.fault)
            site.armFault({ c.fault, c.path });
        sendListingForm("確認～テスト①");

        ASSERT_EQ(commands.ConfirmListing(), c.confirmed);
        AnsiString address;
        AnsiString id = c.confirmed == 0 ? commands.ReadListedAuction(address) : AnsiString();

        ASSERT_EQ(messages.messages.size(), *c.message ? 1u : 0u);
        if (*c.message) {
            EXPECT_EQ(messages.messages[0].text, QString::fromUtf8(c.message));
        }
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(address, c.address);
        std::vector<SiteRecord> agreed = site.records("agree");
        std::vector<SiteAuction> auctions = site.auctions().all();
        ASSERT_EQ(agreed.size(), *c.button ? 1u : 0u);
        ASSERT_EQ(auctions.size(), agreed.size());
        if (!agreed.empty()) {
            EXPECT_EQ(agreed[0].field("button"), c.button);
            EXPECT_EQ(auctions[0].id, "t100000001");
            EXPECT_EQ(auctions[0].title, "確認～テスト①");
            EXPECT_EQ(auctions[0].category, "1001");
        }
    }
}

// The exhibit pressed again on the completion page, and the agree sent
// again for the same draft: the listing is there once.
TEST_F(ConfirmationPagesTest, ListingIsMadeOnce)
{
    PracticeSite& site = session().site();
    site.reset();
    sendListingForm("一度だけ");
    ASSERT_EQ(commands.ConfirmListing(), 0);

    EXPECT_EQ(commands.ConfirmListing(), -1);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("正しい画面で行って下さい。"));

    httplib::Client client("127.0.0.1", site.httpPort());
    client.set_default_headers({ { "Host", site.domain() } });
    auto again = client.Post("/jp/config/submit", "draft=D1&agree=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(again);
    EXPECT_NE(again->body.find("/jp/auction/t100000001\""), std::string::npos);
    EXPECT_EQ(site.auctions().all().size(), 1u);
    EXPECT_EQ(site.records("agree").size(), 1u);
}
