// The listing road on the practice site with headed Chromium, real key
// strokes and LibreOffice: category, the row written into the page, item
// set and exhibit for the rows of a workbook, and what the site and the
// workbook hold after.
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPushButton>
#include <QRegularExpression>

#include "site/SiteAuctions.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ListingRoadBed.h"
#include "tests/support/SheetSession.h"

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The sample workbook's item rows, and what their listings must carry.
struct Row {
    int row;
    const char* title;
    const char* description; // column D
    const char* start; // an empty cell leaves the page's empty price
    const char* buy;
};
const Row Rows[] = {
    { 2, "ブルーレイ　レコーダー　①～②", "ほぼ新品です。", "1000", "2000" },
    { 3, "ＤＶＤ－ＢＯＸ　全巻セット", "傷なし", "500", "" },
    { 4, "腕時計　メンズ", "", "", "" },
};

std::string field(const SiteAuction& auction, const char* name)
{
    for (const auto& [n, v] : auction.fields)
        if (n == name)
            return v;
    return "<none>";
}

using Book = std::map<std::pair<int, int>, std::string>;

std::string cell(const Book& book, int row, int col)
{
    auto found = book.find({ row, col });
    return found == book.end() ? "<unread>" : found->second;
}

QDateTime listingTime(const std::string& text)
{
    return QDateTime::fromString(QString::fromStdString(text), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

class ListingRoad : public ::testing::Test {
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

    void SetUp() override
    {
        ASSERT_NE(DesktopSession::current(), nullptr);
        bed = std::make_unique<ListingRoadBed>(*s_sheets);
        ASSERT_EQ(bed->failure(), "") << firstText();
    }
    void TearDown() override { bed.reset(); }

    std::string firstText() const { return bed->texts().empty() ? "" : bed->texts().front().toStdString(); }

    static SheetSession* s_sheets;
    std::unique_ptr<ListingRoadBed> bed;
};

SheetSession* ListingRoad::s_sheets = nullptr;

} // namespace

TEST_F(ListingRoad, ThreeRowsListedOneAfterAnother)
{
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        bed->listOne();
        ASSERT_TRUE(bed->messages.messages.empty()) << firstText();
    }
    bed->main->CloseExcelClick(nullptr);

    PracticeSite& site = bed->session->site();
    std::vector<SiteAuction> auctions = site.auctions().all();
    std::vector<SiteRecord> agreed = site.records("agree");
    ASSERT_EQ(auctions.size(), 3u);
    ASSERT_EQ(agreed.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const SiteAuction& a = auctions[i];
        const Row& r = Rows[i];
        EXPECT_EQ(a.id, agreed[i].field("id"));
        EXPECT_EQ(a.title, r.title);
        EXPECT_EQ(QString::fromStdString(a.description).replace("\r\n", "\n").toStdString(), r.description);
        EXPECT_EQ(field(a, "StartPrice"), r.start);
        EXPECT_EQ(field(a, "BidOrBuyPrice"), r.buy);
        EXPECT_EQ(field(a, "Quantity"), "1");
        EXPECT_EQ(field(a, "ItemStatus"), "2");
        EXPECT_EQ(field(a, "Shipping"), "1");
        EXPECT_EQ(a.descMode, "html");
        if (i == 0) { // the rows added on the first page only
            EXPECT_EQ(a.banks.size(), 3u);
            EXPECT_EQ(a.payments.size(), 2u);
        }
        EXPECT_EQ(a.closingDate, 2);
        EXPECT_EQ(a.closingTime, 5);
    }

    std::vector<std::pair<int, int>> cells = { { 1, 1 }, { 1, 2 }, { 1, 3 }, { 1, 18 } };
    for (const Row& r : Rows)
        for (int col : { 1, 3, 18 })
            cells.emplace_back(r.row, col);
    auto book = bed->readBack(cells);
    EXPECT_EQ(cell(book, 1, 1), "ID");
    EXPECT_EQ(cell(book, 1, 2), "商品名");
    EXPECT_EQ(cell(book, 1, 3), "日時");
    EXPECT_EQ(cell(book, 1, 18), "");
    const QRegularExpression time(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    for (int i = 0; i < 3; ++i) {
        const int row = Rows[i].row;
        EXPECT_EQ(cell(book, row, 1), auctions[i].id);
        EXPECT_TRUE(time.match(QString::fromStdString(cell(book, row, 3))).hasMatch()) << cell(book, row, 3);
        EXPECT_LE(std::abs(listingTime(cell(book, row, 3)).secsTo(listingTime(agreed[i].field("time")))), 5);
        EXPECT_EQ(cell(book, row, 18), "http://page.auctions.kiotu.test/jp/auction/" + auctions[i].id);
    }
}

TEST_F(ListingRoad, FaultsLeaveNeitherDuplicatesNorDamage)
{
    PracticeSite& site = bed->session->site();
    TMain& main = *bed->main;

    // The browser dies between the item set and the exhibit.
    bed->listOne(false);
    bed->session->killBrowsers();
    main.ExhibitClick(nullptr);
    const std::vector<QString> told = bed->texts();
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told.front(), u("Internet Explorerから切断されています。接続し直します。"));
    EXPECT_EQ(told.back(),
        u("アップロード画像とエクセルタイトルは１出品戻されました。\n\n"
          "※注意：Yahooにアップロードされている画像はそのままです。"));
    EXPECT_EQ(main.BrowserAttached, 1);
    EXPECT_EQ(main.CurrentRow, 2);
    EXPECT_TRUE(site.auctions().all().empty());

    // Listed again: once on the site.
    bed->messages.messages.clear();
    bed->listOne();
    EXPECT_TRUE(bed->messages.messages.empty()) << firstText();
    ASSERT_EQ(site.auctions().all().size(), 1u);
    const SiteAuction first = site.auctions().all()[0];
    EXPECT_EQ(first.title, Rows[0].title);

    // The office dies before the second row is written back.
    bed->messages.messages.clear();
    bed->listOne(false);
    s_sheets->lastOffice()->kill();
    main.ExhibitClick(nullptr);
    ASSERT_FALSE(bed->messages.messages.empty());
    EXPECT_TRUE(bed->texts().front().startsWith(u("次のエラーにより"))) << firstText();
    std::vector<SiteAuction> auctions = site.auctions().all();
    ASSERT_EQ(auctions.size(), 2u);
    EXPECT_EQ(auctions[1].title, Rows[1].title);
    EXPECT_TRUE(main.Exhibit->isEnabled());

    // The file is as it was before the listings: readable, its rows intact.
    auto book = bed->readBack({ { 1, 1 }, { 2, 1 }, { 2, 2 }, { 3, 1 }, { 3, 2 } });
    EXPECT_EQ(cell(book, 1, 1), "ID");
    EXPECT_EQ(cell(book, 2, 2), Rows[0].title);
    EXPECT_EQ(cell(book, 3, 1), "");
    EXPECT_EQ(cell(book, 3, 2), Rows[1].title);
}
