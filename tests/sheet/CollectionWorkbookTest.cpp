// The title collection end to end: the practice site's lists in headless
// Chromium, the collection book in LibreOffice, read back by a fresh
// office.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include <sys/wait.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "app/commands/ItemWorkbook.h"
#include "app/commands/TitleCollection.h"
#include "platform/sheet/SheetObject.h"
#include "platform/sheet/SheetOfficeImpl.h"
#include "platform/sheet/SheetServer.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/StringList.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/OfficeUser.h"
#include "tests/support/RecordingBar.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SharedBrowserTest.h"
#include "tests/support/SheetSession.h"
#include "tests/support/UnwritableFolder.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>

namespace {

using Status = SiteAuction::Status;

const std::string NoFolderText = "ドキュメントフォルダが見つからないため、収集するブックを保存できません。\n"
                                 "ブックは保存せずに開いたままにします。";
const std::string KeptText = "開いているブックを保存できないため、収集を始められません。\n"
                             "ブックは保存されないまま、EXCELで開いています。\n"
                             "EXCELで名前を付けて保存してから、もう一度行って下さい。";

std::string withThousands(int value)
{
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string withoutCommas(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

// A workbook file's first sheet as a fresh office reads it: the texts of
// columns A to G (numbers as their whole-number texts) and the hyperlink
// address of column E, rows 1 to `rows`.
struct BookRows {
    std::vector<std::vector<std::string>> cells; // [row - 1][col - 1]
    std::vector<std::string> links; // [row - 1]

    std::string at(int row, int col) const
    {
        return row <= static_cast<int>(cells.size()) ? cells[row - 1][col - 1] : std::string();
    }
};

BookRows readBook(SheetOffice& office, const QString& path, int rows)
{
    using namespace css;
    uno::Reference<frame::XComponentLoader> loader(office.impl().desktop, uno::UNO_QUERY_THROW);
    uno::Sequence<beans::PropertyValue> hidden(1);
    hidden.getArray()[0].Name = "Hidden";
    hidden.getArray()[0].Value <<= true;
    auto document = loader->loadComponentFromURL(Uno::fileUrl(path), "_blank", 0, hidden);
    uno::Reference<sheet::XSpreadsheetDocument> spreadsheet(document, uno::UNO_QUERY_THROW);
    uno::Reference<container::XIndexAccess> sheets(spreadsheet->getSheets(), uno::UNO_QUERY_THROW);
    uno::Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(0), uno::UNO_QUERY_THROW);
    uno::Reference<sheet::XCellRangeData> range(
        sheet->getCellRangeByPosition(0, 0, 6, rows - 1), uno::UNO_QUERY_THROW);
    BookRows book;
    for (const auto& row : range->getDataArray()) {
        std::vector<std::string> texts;
        for (const uno::Any& value : row) {
            double number = 0;
            rtl::OUString text;
            if (value >>= number)
                texts.push_back(std::to_string(static_cast<long long>(number)));
            else if (value >>= text)
                texts.push_back(Uno::toQString(text).toStdString());
            else
                texts.emplace_back();
        }
        book.cells.push_back(texts);
    }
    for (int row = 1; row <= rows; ++row) {
        uno::Reference<text::XTextFieldsSupplier> cell(
            sheet->getCellByPosition(4, row - 1), uno::UNO_QUERY_THROW);
        auto fields = cell->getTextFields()->createEnumeration();
        rtl::OUString url;
        if (fields->hasMoreElements()) {
            uno::Reference<beans::XPropertySet> field(fields->nextElement(), uno::UNO_QUERY_THROW);
            field->getPropertyValue("URL") >>= url;
        }
        book.links.push_back(Uno::toQString(url).toStdString());
    }
    uno::Reference<util::XCloseable>(document, uno::UNO_QUERY_THROW)->close(true);
    return book;
}

std::shared_ptr<SheetOffice> officeOf(const TExcel& excel)
{
    auto object = std::dynamic_pointer_cast<SheetObject>(excel.Excel.Object());
    return object ? object->office() : nullptr;
}

// The files of the documents open in the office ("" for one without a file).
QStringList openDocuments(SheetOffice& office)
{
    using namespace css;
    QStringList files;
    auto components = office.impl().desktop->getComponents()->createEnumeration();
    while (components->hasMoreElements()) {
        uno::Reference<frame::XStorable> document(components->nextElement(), uno::UNO_QUERY);
        if (document.is())
            files << (document->hasLocation()
                    ? QFileInfo(QUrl(Uno::toQString(document->getLocation())).toLocalFile()).fileName()
                    : QString());
    }
    return files;
}

// The bar around the collection: counts its locks and gives the test's
// documents folder.
struct FolderBar : RecordingBar<TitleCollection::Bar> {
    void BringBarToFront() override { }
    void EnableCloseExcel() override { closeExcelEnabled = true; }
    bool GetSpecialFolder(int, char* path) override
    {
        std::snprintf(path, 260, "%s", folder.c_str());
        return true;
    }
    // Locks taken and not given back.
    long locks() const
    {
        return std::count(log.begin(), log.end(), "lock") - std::count(log.begin(), log.end(), "unlock");
    }

    AnsiString folder;
    bool closeExcelEnabled = false;
};

// The bar around the workbook commands, for its 閉じる.
struct ClosingBar : RecordingBar<ItemWorkbook::Bar> {
    void BringBarToFront() override { }
    int BarTop() override { return 0; }
    void SetBarTop(int) override { }
    int ScreenHeight() override { return 1080; }
    void PlaceExcelOverWorkArea() override { }
    void RestoreExcelWindowPos() override { }
    void SaveExcelWindowPos() override { }
    bool ChooseWorkbook(const AnsiString&, const QString&, AnsiString&) override { return false; }
    void ShowWorkbookButtons() override { }
    void HidePreviousTitle() override { }
    void ShowNextTitle(const AnsiString&) override { }
    void SetCurrentFolder(const AnsiString&) override { }
};

class CollectionWorkbookTest : public SharedBrowserTest {
protected:
    static void SetUpTestSuite() { s_sheets = new SheetSession(); }
    static void TearDownTestSuite()
    {
        delete s_sheets;
        s_sheets = nullptr;
    }

    static PracticeSite& site() { return session().site(); }

    CollectionWorkbookTest()
        : collection({ excel, excelOpen, driver(), browserWnd, values, currentRow }, bar)
    {
        windows.addWindow(QString::fromUtf8(SheetApplicationWindowTitle), RECT { 0, 0, 800, 600 });
        systemValues.Add("SHUPPIN_CHUU_URL=" + site().siteUrl("/jp/my/selling?list=current"));
        systemValues.Add("SHUPPIN_END_URL=" + site().siteUrl("/jp/my/closed?hasWinner="));
        bar.folder = Cp932::fromUnicode(s_sheets->path(QString()));
        site().reset();
    }

    ~CollectionWorkbookTest() override
    {
        site().reset();
        if (excel.Started)
            excel.Quit();
    }

    // That many auctions in the current, won and unsold lists, titles
    // with symbols that CP932 holds.
    static void seedLists(int current, int won, int unsold)
    {
        std::vector<SiteAuction> auctions;
        const std::pair<Status, int> lists[]
            = { { Status::Current, current }, { Status::Won, won }, { Status::Unsold, unsold } };
        for (const auto& [status, count] : lists)
            for (int i = 0; i < count; ++i) {
                SiteAuction a;
                a.status = status;
                a.title = "品～∥－￠￡￢―①髙 " + std::to_string(static_cast<int>(status)) + "-"
                    + std::to_string(i);
                a.startPrice = 900 + 7 * i;
                a.price1 = 1000 * (i + 1);
                auctions.push_back(a);
            }
        site().auctions().seed(auctions);
    }

    // Collects one list in pages of `pageSize`.
    void collect(int list, int pageSize)
    {
        site().auctions().setPageSize(pageSize);
        messages.messages.clear();
        messages.answers = { IDYES };
        collection.ShuppinCollectionClick(list);
    }

    std::string lastMessage() const
    {
        return messages.messages.empty() ? std::string() : messages.messages.back().text.toStdString();
    }

    static QString bookFile(const char* label)
    {
        return s_sheets->path(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
            + QString::fromUtf8(label) + QStringLiteral(".xlsx"));
    }

    // Reads a collection book's file in the running office and checks every row
    // against the site's list, in page order; gives the rows it found.
    static int checkBook(const QString& path, Status status, const char* label, int size, bool prices)
    {
        const std::vector<SiteAuction> list = site().auctions().list(status);
        // A copy, so that a book still open in the office is read as saved.
        const QString copy = path + QStringLiteral(".read.xlsx");
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(path, copy)) << path.toStdString();
        const BookRows book = readBook(*s_sheets->office(), copy, static_cast<int>(list.size()) + 10);
        EXPECT_EQ(book.at(1, 1), std::string(label) + "商品の一覧");
        EXPECT_EQ(book.at(3, 1) + book.at(3, 2) + book.at(3, 3) + book.at(3, 4) + book.at(3, 5),
            "頁頁内商品IDタイトルURL");
        int rows = 0;
        for (int row = 4; !book.at(row, 3).empty(); ++row, ++rows) {
            const int k = row - 4;
            if (k >= static_cast<int>(list.size())) {
                ADD_FAILURE() << "more rows than auctions";
                break;
            }
            const SiteAuction& a = list[static_cast<std::size_t>(k)];
            SCOPED_TRACE(a.id);
            EXPECT_EQ(book.at(row, 1), std::to_string(k / size + 1));
            EXPECT_EQ(book.at(row, 2), std::to_string(k % size + 1));
            EXPECT_EQ(book.at(row, 3), a.id);
            EXPECT_EQ(book.at(row, 4), a.title);
            EXPECT_EQ(
                book.links[static_cast<std::size_t>(row - 1)], site().itemHostUrl("/jp/auction/" + a.id));
            EXPECT_EQ(withoutCommas(book.at(row, 6)), prices ? std::to_string(a.price1) : "");
            EXPECT_EQ(book.at(row, 7), prices ? withThousands(a.startPrice) + " 円" : "");
        }
        return rows;
    }

    static SheetSession* s_sheets;
    FakeWindowSystem windows;
    RecordingMessageSink messages;
    FolderBar bar;
    TExcel excel;
    int excelOpen = 0;
    HWND browserWnd = 0;
    TStringList systemValues;
    TStringList* values = &systemValues;
    int currentRow = 0;
    TitleCollection collection;
};

SheetSession* CollectionWorkbookTest::s_sheets = nullptr;

} // namespace

TEST_F(CollectionWorkbookTest, ListsReadBackInAFreshOfficeAndFaultsKeepTheRowsSoFar)
{
    // The won list, with its price search, in five pages of 50; the other
    // two in five pages of 10.
    seedLists(50, 250, 50);
    // An item workbook open before: saved and closed first.
    const QString items = s_sheets->copyFixture(QStringLiteral("item.xlsx"));
    ASSERT_EQ(excel.Startup(), 0);
    ASSERT_EQ(excel.OpenFile(Cp932::fromUnicode(items).c_str()), 0);
    excel.SetSheetNo(1);
    excel.WriteToCell(9, 7, "kept");
    excelOpen = 1;

    for (const auto& [list, size] : { std::pair { 0, 10 }, std::pair { 2, 10 }, std::pair { 1, 50 } }) {
        collect(list, size);
        EXPECT_EQ(lastMessage(), "収集が完了しました。") << list;
        EXPECT_EQ(bar.locks(), 0);
    }
    EXPECT_TRUE(bar.closeExcelEnabled);
    EXPECT_EQ(currentRow, 4 + 250);
    std::vector<std::string> pages;
    for (const SiteRecord& r : site().records("list_view"))
        if (r.field("list") == "won")
            pages.push_back(r.field("apg") + ":" + r.field("rows"));
    EXPECT_EQ(pages, (std::vector<std::string> { ":50", "2:50", "3:50", "4:50", "5:50", "6:0", ":50" }));

    // The won book is still open: only its own saves hold its rows.
    s_sheets->lastOffice()->kill();
    excel = TExcel();
    excelOpen = 0;
    EXPECT_EQ(checkBook(bookFile("出品中"), Status::Current, "出品中", 10, false), 50);
    EXPECT_EQ(checkBook(bookFile("落札者無し"), Status::Unsold, "落札者無し", 10, false), 50);
    EXPECT_EQ(checkBook(bookFile("落札された"), Status::Won, "落札された", 50, true), 250);
    EXPECT_EQ(readBook(*s_sheets->office(), items, 9).at(9, 7), "kept") << "the item workbook was saved";

    // A second collection of one list on the same day replaces its book
    // whole: 15 auctions now, in two pages.
    site().reset();
    seedLists(15, 0, 0);
    collect(0, 10);
    EXPECT_EQ(lastMessage(), "収集が完了しました。");
    EXPECT_EQ(checkBook(bookFile("出品中"), Status::Current, "出品中", 10, false), 15);

    // ---- faults (one program: the browser and the office are shared)
    site().reset();
    // A dropped third page: the collection ends as on a page without rows,
    // and the first two pages are in the book. (The end's own save is
    // shown by a killed office in the test above.)
    seedLists(0, 0, 30);
    SiteFault drop("drop", "/jp/my/closed", 0);
    drop.queryContains = "apg=3";
    site().armFault(drop);
    collect(2, 10);
    site().clearFaults();
    EXPECT_EQ(lastMessage(), "収集が完了しました。");
    EXPECT_EQ(bar.locks(), 0);
    EXPECT_EQ(currentRow, 4 + 20);
    EXPECT_EQ(checkBook(bookFile("落札者無し"), Status::Unsold, "落札者無し", 10, false), 20);

    // The office killed once the second page is asked for: the driver's
    // error is shown, no completion, the bar given back.
    site().reset();
    seedLists(30, 0, 0);
    std::atomic<bool> stop { false };
    std::thread killer([&] {
        while (!stop) {
            for (const SiteRecord& r : site().records("list_view"))
                if (r.field("apg") == "2") {
                    s_sheets->lastOffice()->kill();
                    return;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    collect(0, 10);
    stop = true;
    killer.join();
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_EQ(messages.messages.back().text.section('\n', 0, 0).toStdString(),
        "EXCELとの接続が切れたため、収集を中止しました。");
    EXPECT_EQ(bar.locks(), 0);
    EXPECT_LT(currentRow, 4 + 30);
}

TEST_F(CollectionWorkbookTest, TitlesStayTheTextTheSiteShows)
{
    const std::vector<std::string> titles
        = { "=1+1", "=HYPERLINK(\"x\",\"y\")", "'quoted", "0123", "1/2", "3e5", "TRUE" };
    std::vector<SiteAuction> auctions;
    for (const std::string& title : titles) {
        SiteAuction a;
        a.status = Status::Current;
        a.title = title;
        auctions.push_back(a);
    }
    site().auctions().seed(auctions);

    collect(0, 50);

    EXPECT_EQ(lastMessage(), "収集が完了しました。");
    // checkBook compares every title as the text read back; a formula, a
    // number, a date or a truth value would read as its value instead.
    EXPECT_EQ(
        checkBook(bookFile("出品中"), Status::Current, "出品中", 50, false), static_cast<int>(titles.size()));
}

// A book that cannot be saved keeps its rows: the seller is told before
// anything is read when the documents folder is no place to save, and the
// next collection leaves the unsaved book open in the office and says so.
TEST_F(CollectionWorkbookTest, ABookThatCannotBeSavedIsNeverDropped)
{
    // Notes how many list pages the site had served when each message came.
    struct NotingSink : RecordingMessageSink {
        int show(const MessageRecord& message) override
        {
            pagesRead.push_back(site().records("list_view").size());
            return RecordingMessageSink::show(message);
        }
        std::vector<std::size_t> pagesRead;
    };
    const std::string notFound = NoFolderText;
    const std::string notSaved = "収集した内容をEXCELのブックへ保存できませんでした。";
    const std::string kept = KeptText;
    QDir(s_sheets->path(QString())).mkdir(QStringLiteral("locked"));
    struct Case {
        const char* name;
        QString folder;
        bool bookPathIsAFolder;
        std::string told; // the first message after the question
        bool toldBeforeReading;
    } cases[] = {
        { "no documents folder", s_sheets->path(QStringLiteral("gone")), false, notFound, true },
        { "documents folder not writable", s_sheets->path(QStringLiteral("locked")), false, notFound, true },
        { "save failed", s_sheets->path(QString()), true, notSaved, false },
    };
    seedLists(3, 0, 3);
    const std::vector<SiteAuction> unsold = site().auctions().list(Status::Unsold);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site().reset();
        std::unique_ptr<UnwritableFolder> locked;
        if (c.folder.endsWith(QStringLiteral("locked"))) {
            locked = std::make_unique<UnwritableFolder>(c.folder);
            ASSERT_TRUE(locked->made());
        }
        if (c.bookPathIsAFolder) {
            QFile::remove(bookFile("落札者無し"));
            ASSERT_TRUE(QDir().mkpath(bookFile("落札者無し")));
        }
        bar.folder = Cp932::fromUnicode(c.folder);
        {
            NotingSink sink;
            sink.answers = { IDYES };
            collection.ShuppinCollectionClick(2);
            ASSERT_GE(sink.messages.size(), 2u);
            EXPECT_EQ(sink.messages[1].text.toStdString().substr(0, c.told.size()), c.told);
            if (c.toldBeforeReading) {
                EXPECT_EQ(sink.pagesRead[1], 0u);
                EXPECT_EQ(sink.messages.back().text.toStdString(), "収集が完了しました。");
            }
        }
        EXPECT_EQ(bar.locks(), 0);
        EXPECT_EQ(currentRow, 4 + 3);
        locked.reset();
        if (c.bookPathIsAFolder)
            QDir(bookFile("落札者無し")).removeRecursively();
        bar.folder = Cp932::fromUnicode(s_sheets->path(QString()));

        // The next collection keeps the unsaved book open, with its rows.
        const std::size_t pages = site().records("list_view").size();
        collect(2, 10);
        EXPECT_EQ(lastMessage(), kept);
        EXPECT_EQ(site().records("list_view").size(), pages) << "nothing collected";
        EXPECT_EQ(bar.locks(), 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(excel.ReadCell(4 + k, 4).ToUtf8(), unsold[static_cast<std::size_t>(k)].title) << k;

        // Saved by the seller, the book is worked on as before (the next
        // collection, of another list, leaves the unsold list's book closed).
        const QString saved = s_sheets->path(QStringLiteral("kept-%1.xlsx").arg(++n));
        ASSERT_EQ(excel.SaveAs(Cp932::fromUnicode(saved).c_str()), 0);
        collect(0, 10);
        EXPECT_EQ(lastMessage(), "収集が完了しました。");
        EXPECT_EQ(checkBook(bookFile("出品中"), Status::Current, "出品中", 10, false), 3);
        EXPECT_EQ(readBook(*s_sheets->office(), saved, 6).at(6, 4), unsold[2].title);
    }
}

// The seller saves the collection book that had no documents folder in the
// office itself, under a name, as the message advises: the next collection
// saves it to that name and closes it, and 閉じる lets the office end with
// nothing left to save.
TEST_F(CollectionWorkbookTest, ABookTheSellerSavedInTheOfficeIsSavedAndClosedByTheNextCollection)
{
    seedLists(3, 0, 3);
    const std::vector<SiteAuction> unsold = site().auctions().list(Status::Unsold);
    const AnsiString documents = bar.folder;
    bar.folder = Cp932::fromUnicode(s_sheets->path(QStringLiteral("gone")));
    collect(2, 10);
    ASSERT_GE(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[1].text.toStdString(), NoFolderText);
    EXPECT_EQ(lastMessage(), "収集が完了しました。");
    ASSERT_EQ(excelOpen, 1);
    auto office = officeOf(excel);
    ASSERT_TRUE(office);
    ASSERT_EQ(openDocuments(*office), QStringList { QString() }) << "a book without a file";

    // The office's own Save As, then one more edit in the book.
    const QString saved = s_sheets->path(QStringLiteral("収集を保存.xlsx"));
    OfficeUser::SaveAs(*office, QString(), saved);
    ASSERT_TRUE(QFileInfo::exists(saved));
    ASSERT_EQ(excel.WriteToCell(8, 4, "after the seller's save"), 0);

    bar.folder = documents;
    collect(0, 10);
    for (const MessageRecord& message : messages.messages)
        EXPECT_NE(message.text.toStdString(), KeptText);
    EXPECT_EQ(lastMessage(), "収集が完了しました。");
    EXPECT_EQ(bar.locks(), 0);
    // Closed: only the new book is open (the driver saves it as a copy, so
    // the office knows no file for it).
    EXPECT_EQ(openDocuments(*office), QStringList { QString() }) << "the seller's book was closed";

    // 閉じる as the bar runs it.
    int startRow = 0, titleColumn = 0, idColumn = 0, priceColumn = -1, startRowChosen = 0;
    AnsiString lastTitle, systemIni, exeFolder = "/";
    bool savedCloseExcel = false;
    TSendKeyKio* sendKey = nullptr;
    ClosingBar closingBar;
    ItemWorkbook workbook({ excel, excelOpen, currentRow, startRow, titleColumn, idColumn, priceColumn,
                              startRowChosen, lastTitle, savedCloseExcel, systemIni, exeFolder, sendKey },
        closingBar);
    messages.messages.clear();
    workbook.CloseExcelClick();
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text.toStdString();
    EXPECT_EQ(excelOpen, 0);
    for (int i = 0; i < 500 && office->running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int status = office->waitStatus();
    EXPECT_TRUE(WIFEXITED(status)) << "ended by itself with nothing to save (wait status " << status << ")";
    const QStringList left = QDir(s_sheets->path(QString()))
                                 .entryList({ QStringLiteral(".~lock.*") }, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();

    // The seller's file holds the rows and the edit made after the save.
    const BookRows book = readBook(*s_sheets->office(), saved, 8);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(book.at(4 + k, 4), unsold[static_cast<std::size_t>(k)].title) << k;
    EXPECT_EQ(book.at(8, 4), "after the seller's save");
    EXPECT_EQ(checkBook(bookFile("出品中"), Status::Current, "出品中", 10, false), 3);
}

// An office that does not start within its limit (a loaded machine): the
// driver's message, the bar given back, and no office left on its profile.
TEST_F(CollectionWorkbookTest, AnOfficeThatDoesNotStartInTimeIsToldAndEnded)
{
    seedLists(3, 0, 0);
    const std::string profile = s_sheets->path(QStringLiteral("late-profile")).toStdString();
    SheetServerOptions late;
    late.office = s_sheets->options;
    late.office.profileDir = profile;
    late.office.startLimit = std::chrono::milliseconds(1);
    RegisterSheetServer(late);
    collect(0, 10);
    // The session's office again for the tests that follow.
    SheetServerOptions shared;
    shared.officeSource = [] { return s_sheets->office(); };
    RegisterSheetServer(shared);

    EXPECT_EQ(lastMessage(), "EXCELが起動できませんでした");
    EXPECT_EQ(bar.locks(), 0);
    EXPECT_EQ(excel.Started, 0);
    EXPECT_TRUE(site().records("list_view").empty()) << "nothing collected";
    EXPECT_FALSE(SheetOffice::profileHeld(profile)) << "the office that was starting is ended";
}
