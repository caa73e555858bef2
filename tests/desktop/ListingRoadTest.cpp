// The listing road on the practice site with headed Chromium, real key
// strokes and LibreOffice: category, the upload (pictures through the
// browser's file dialog, then the row's title, description and prices),
// item set and exhibit for the rows of a workbook, and what the site, the
// picture folder and the workbook hold after.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>

#include "app/commands/TUploadPic.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/StringList.h"
#include "site/SiteAuctions.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ListingRoadBed.h"
#include "tests/support/SheetSession.h"

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The sample workbook's item rows, and what their listings must carry:
// the template "【商品説明】%%\n【発送】%%" filled from D and E, and the
// next pictures of the sample folder (sorted by name).
struct Row {
    int row;
    const char* title;
    const char* description;
    const char* start; // an empty cell leaves the page's empty price
    const char* buy;
    std::vector<const char*> pictures;
};
const Row Rows[] = {
    { 2, "ブルーレイ　レコーダー　①～②", "【商品説明】ほぼ新品です。\n【発送】送料：全国一律", "1000", "2000",
        { "item1-a.jpg" } },
    { 3, "ＤＶＤ－ＢＯＸ　全巻セット", "【商品説明】傷なし\n【発送】", "500", "",
        { "item1-b.jpg", "item2-a.jpg" } },
    { 4, "腕時計　メンズ", "【商品説明】\n【発送】%%", "", "",
        { "item2-b.jpg", "item3-a.jpg", "item3-b.jpg" } },
};

QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
    TMain& main = *bed->main;
    PracticeSite& site = bed->session->site();
    const QString folder = bed->pictures;

    // First, uploads that stop with nothing advanced or moved: the browser
    // never opens its file chooser (the first upload has chosen the
    // folder meanwhile) ...
    main.GotoGategory("1001");
    site.armFault(SiteFault("text_inputs", "/jp/show/image"));
    main.TrackBar1->setValue(1);
    main.UploadButtonClick(nullptr);
    site.clearFaults();
    EXPECT_EQ(bed->texts(), std::vector<QString> { u("画像のアップロードに失敗しました。") });
    EXPECT_EQ(main.UploadPic->Files->Count(), 6);
    EXPECT_EQ(main.UploadPic->NextIndex, 0);
    EXPECT_EQ(main.CurrentRow, 2);
    EXPECT_TRUE(QFileInfo::exists(folder + "/item1-a.jpg"));
    // ... and a picture deleted after the folder was listed.
    bed->messages.messages.clear();
    main.GotoGategory("1001");
    QFile::rename(folder + "/item1-a.jpg", folder + "/away");
    main.UploadButtonClick(nullptr);
    QFile::rename(folder + "/away", folder + "/item1-a.jpg");
    EXPECT_EQ(bed->texts(), std::vector<QString> { u("画像が指定枚数に足りません。") });
    EXPECT_TRUE(site.records("picture_upload").empty());
    // A ".jpg" that is no JPEG shows a blank thumbnail.
    QFile notJpeg(folder + "/../text.jpg");
    ASSERT_TRUE(notJpeg.open(QIODevice::WriteOnly));
    notJpeg.write("not a picture");
    notJpeg.close();
    main.ShowPreview(Cp932::fromUnicode(notJpeg.fileName()));
    EXPECT_TRUE(main.Image1->pixmap().isNull());
    bed->messages.messages.clear();

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        bed->listOne(true, static_cast<int>(Rows[i].pictures.size()));
        ASSERT_TRUE(bed->messages.messages.empty()) << firstText();
        EXPECT_EQ(main.NextTitleLabel->text(), i < 2 ? u(Rows[i + 1].title) : QString());
    }
    bed->main->CloseExcelClick(nullptr);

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
        // Each picture byte for byte as in the folder, which now keeps it
        // in its done folder.
        ASSERT_EQ(a.pictures.size(), r.pictures.size());
        for (std::size_t k = 0; k < r.pictures.size(); ++k) {
            const QString done = folder + "/zzz.zzz/" + r.pictures[k];
            EXPECT_FALSE(QFileInfo::exists(folder + "/" + r.pictures[k])) << r.pictures[k];
            EXPECT_EQ(QByteArray::fromStdString(a.pictures.at(static_cast<int>(k) + 1).content), bytes(done))
                << r.pictures[k];
        }
    }

    std::vector<std::pair<int, int>> cells = { { 1, 0 }, { 1, 1 }, { 1, 2 }, { 1, 3 }, { 1, 18 } };
    for (const Row& r : Rows)
        for (int col : { 0, 1, 3, 18 })
            cells.emplace_back(r.row, col);
    auto book = bed->readBack(cells);
    EXPECT_EQ(cell(book, 1, 1), "ID");
    EXPECT_EQ(cell(book, 1, 2), "商品名");
    EXPECT_EQ(cell(book, 1, 3), "日時");
    EXPECT_EQ(cell(book, 1, 18), "");
    const QRegularExpression time(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_NE(cell(book, 1, 0), "35");
    for (int i = 0; i < 3; ++i) {
        const int row = Rows[i].row;
        EXPECT_EQ(cell(book, row, 0), "35"); // the used rows' colour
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
    EXPECT_NE(std::find(told.begin(), told.end(), u("１出品分戻しました")), told.end());
    EXPECT_EQ(main.BrowserAttached, 1);
    EXPECT_EQ(main.CurrentRow, 2);
    EXPECT_EQ(main.UploadPic->NextIndex, 0);
    EXPECT_TRUE(QFileInfo::exists(bed->pictures + "/item1-a.jpg")); // out of the done folder again
    EXPECT_TRUE(site.auctions().all().empty());

    // Listed again: once on the site.
    bed->messages.messages.clear();
    bed->listOne();
    EXPECT_TRUE(bed->messages.messages.empty()) << firstText();
    ASSERT_EQ(site.auctions().all().size(), 1u);
    const SiteAuction first = site.auctions().all()[0];
    EXPECT_EQ(first.title, Rows[0].title);
    EXPECT_EQ(first.pictures.size(), 1u);

    // The office dies right after that write-back: the file has it.
    s_sheets->lastOffice()->kill();
    auto written = bed->readBack({ { 2, 1 }, { 2, 3 }, { 2, 18 } });
    EXPECT_EQ(cell(written, 2, 1), first.id);
    EXPECT_TRUE(listingTime(cell(written, 2, 3)).isValid()) << cell(written, 2, 3);
    EXPECT_LE(std::abs(listingTime(cell(written, 2, 3)).secsTo(QDateTime::currentDateTime())), 120)
        << cell(written, 2, 3);
    EXPECT_EQ(cell(written, 2, 18), "http://page.auctions.kiotu.test/jp/auction/" + first.id);

    // The workbook attached again in a fresh office, from the next row on.
    bed->messages.messages.clear();
    bed->messages.answers = { IDOK }; // the start row
    main.StartExcelClick(nullptr);
    ASSERT_EQ(main.ExcelOpen, 1) << firstText();
    main.CurrentRow = main.StartRow = 3;
    bed->messages.messages.clear();

    // The office dies before the next row is written back: the message
    // holds what the seller must note, and nothing is stepped back.
    bed->listOne(false);
    s_sheets->lastOffice()->kill();
    main.ExhibitClick(nullptr);
    std::vector<SiteAuction> auctions = site.auctions().all();
    ASSERT_EQ(auctions.size(), 2u);
    EXPECT_EQ(auctions[1].title, Rows[1].title);
    ASSERT_EQ(bed->texts().size(), 1u);
    const QString note = bed->texts().front();
    EXPECT_TRUE(note.contains(QString::fromStdString(auctions[1].id))) << note.toStdString();
    EXPECT_TRUE(note.contains(u("http://page.auctions.kiotu.test/jp/auction/") + auctions[1].id.c_str()))
        << note.toStdString();
    EXPECT_FALSE(note.contains(u("画像を１出品分戻す"))) << note.toStdString();
    EXPECT_EQ(main.CurrentRow, 4);
    EXPECT_TRUE(QFileInfo::exists(bed->pictures + "/zzz.zzz/item1-b.jpg"));
    EXPECT_TRUE(main.Exhibit->isEnabled());

    // The file keeps the first row and its rows are intact.
    auto book = bed->readBack({ { 1, 1 }, { 2, 1 }, { 2, 2 }, { 3, 1 }, { 3, 2 } });
    EXPECT_EQ(cell(book, 1, 1), "ID");
    EXPECT_EQ(cell(book, 2, 1), first.id);
    EXPECT_EQ(cell(book, 2, 2), Rows[0].title);
    EXPECT_EQ(cell(book, 3, 1), "");
    EXPECT_EQ(cell(book, 3, 2), Rows[1].title);
}

// The browser is killed while the completion page still loads: the listing
// is made and kept, and pressing the exhibit again changes nothing.
TEST_F(ListingRoad, BrowserLostAfterTheAgreeKeepsOneAuctionPerRow)
{
    PracticeSite& site = bed->session->site();
    TMain& main = *bed->main;

    bed->listOne(false);
    site.armFault(SiteFault("hold_load", "/jp/config/submit"));
    QTimer::singleShot(3000, [this] { bed->session->killBrowsers(); });
    main.ExhibitClick(nullptr);
    site.clearFaults();
    main.ExhibitClick(nullptr);
    const std::vector<QString> told = bed->texts();
    EXPECT_NE(std::find(told.begin(), told.end(),
                  u("出品ボタンは押されましたが、その後の画面を確認できませんでした。\n"
                    "出品されている可能性がありますので、出品中のオークションを確認して下さい。\n\n"
                    "※アップロード画像とエクセルタイトルは戻していません。")),
        told.end());
    for (const QString& text : told)
        EXPECT_FALSE(text.contains(u("戻されました")) || text.contains(u("戻しました")))
            << text.toStdString();
    EXPECT_EQ(main.CurrentRow, 3);
    EXPECT_EQ(main.UploadPic->NextIndex, 1);

    bed->messages.messages.clear();
    bed->listOne();
    EXPECT_TRUE(bed->messages.messages.empty()) << firstText();
    std::vector<SiteAuction> auctions = site.auctions().all();
    ASSERT_EQ(auctions.size(), 2u);
    EXPECT_EQ(auctions[0].title, Rows[0].title);
    EXPECT_EQ(auctions[1].title, Rows[1].title);
    EXPECT_TRUE(QFileInfo::exists(bed->pictures + "/zzz.zzz/item1-a.jpg"));
    EXPECT_FALSE(QFileInfo::exists(bed->pictures + "/item1-a.jpg"));
}
