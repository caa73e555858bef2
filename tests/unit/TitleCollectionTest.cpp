/*
 * Tests TitleCollection, which walks the auction site's listing pages in the browser, reads each
 * item link's title and the price cells of its row, and writes them to a new workbook saved in the
 * documents folder. The fixture builds a node tree per URL with FakePage. Its getElementsByTagName
 * answers with the links of the page navigated to last, and sheet writes, saves, bar steps and
 * messages are recorded. RecordingTime makes every wait instant. The tests cover the static
 * helpers, full runs over the won and current lists, the documents-folder check before the office
 * starts, and each failure path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include "app/commands/TitleCollection.h"
#include "platform/ole/ServerFacts.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/StringList.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingBar.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingTime.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/unit/ExcelFakes.h"
#include "tests/unit/IECtrlFakes.h"

namespace {

// Gives the CP932 bytes that the collection compares and returns, from a UTF-8 literal.
AnsiString sjis(const char* utf8)
{
    return Cp932::fromUtf8(utf8);
}

// Links under this prefix count as items; the won list's later pages add "&apg=" and the page
// number to Won.
const std::string Item = "http://page.auctions.kiotu.test/jp/auction/";
const std::string Won = "http://auctions.kiotu.test/jp/my/closed?hasWinner=1";

// A small document tree of fake nodes: parents reach their children
// through firstChild and ChildNodes, children their parent (weakly) and
// their next sibling, and "A" elements are listed in document order.
struct FakePage {
    // Every "A" element made through link(), in creation order; because braced lists evaluate left
    // to right, that order is document order.
    std::vector<FakePtr> links;
    // The element made last; since the outermost call finishes after its children, it ends up as
    // the page's top node.
    FakePtr root;

    // A text node: type 3, its text as nodeValue, and no children.
    FakePtr text(const char* utf8)
    {
        auto node = FakeDispatch::make();
        node->set("nodeType", 3)
            .set("nodeValue", Variant(QString::fromUtf8(utf8)))
            .set("ChildNodes", V(FakeCollection({})))
            .set("firstChild", Variant::Null());
        return node;
    }

    // An element node named by nodeName, whose children are chained through nextSibling and reach
    // it through parentNode.
    FakePtr element(const char* name, const std::vector<FakePtr>& children,
        std::map<std::string, Variant> attributes = {})
    {
        attributes["nodeName"] = Variant(QString::fromUtf8(name));
        auto node = FakeElement(attributes);
        std::vector<Variant> kids;
        for (const FakePtr& c : children)
            kids.push_back(V(c));
        node->set("nodeType", 1)
            .set("nodeValue", Variant::Null())
            .set("ChildNodes", V(FakeCollection(kids)))
            .set("firstChild", children.empty() ? Variant::Null() : V(children.front()))
            .set("nextSibling", Variant::Null())
            .set("parentNode", Variant::Null());
        // Children look up their parent through this weak pointer; a strong capture would form a
        // cycle, since the parent holds the children. Once the parent is gone, the callback gives
        // Null.
        std::weak_ptr<FakeDispatch> self = node;
        for (std::size_t i = 0; i < children.size(); ++i) {
            // The last child has no next sibling, which ends a walk along the row.
            children[i]->set("nextSibling", i + 1 < children.size() ? V(children[i + 1]) : Variant::Null());
            children[i]->on("parentNode", [self](const std::vector<Variant>&) {
                auto parent = self.lock();
                return parent ? V(parent) : Variant::Null();
            });
        }
        // Overwritten by every element call, so only the outermost element, built last, remains as
        // the root.
        root = node;
        return node;
    }

    FakePtr link(const std::string& href, const std::vector<FakePtr>& children)
    {
        // The href is the only attribute added besides nodeName.
        auto a = element("A", children, { { "href", Variant(QString::fromStdString(href)) } });
        links.push_back(a);
        return a;
    }
    FakePtr link(const std::string& href, const char* title) { return link(href, { text(title) }); }

    // A list row: tick box, title link, two price cells.
    FakePtr row(const std::string& id, const char* title, const char* price1, const char* price2)
    {
        // The title link sits in the second cell, and the two cells after it carry the prices the
        // collection reads for the won list.
        return element("TR",
            { element("TD", { element("INPUT", {}) }), element("TD", { link(Item + id, title) }),
                element("TD", { text(price1) }), element("TD", { text(price2) }) });
    }
    // A link that is not an item's, so a page can have links yet no items.
    FakePtr header() { return element("P", { link("http://auctions.kiotu.test/jp", "トップ") }); }
};

// The bar around the collection: logs its window steps and gives the
// documents folder it is told, by default a folder "書類" that is there.
struct FakeBar : RecordingBar<TitleCollection::Bar> {
    FakeBar()
    {
        // The documents folder has a double-byte name and exists by default; tests clear or
        // redirect documents to make it missing.
        QDir(home.path()).mkdir(QStringLiteral("書類"));
        documents = folder();
    }
    AnsiString folder() const { return Cp932::fromUnicode(home.path() + QStringLiteral("/書類")); }

    void BringBarToFront() override { log.push_back("bar front"); }
    void EnableCloseExcel() override { log.push_back("close excel enabled"); }
    // Logs the folder id asked for. An empty documents leaves the buffer unwritten but still
    // returns true, so the collection has to judge the path itself.
    bool GetSpecialFolder(int csidl, char* path) override
    {
        log.push_back("folder " + std::to_string(csidl));
        if (!documents.empty())
            std::snprintf(path, 260, "%s", documents.c_str());
        return true;
    }

    QTemporaryDir home;
    AnsiString documents; // CP932, as the bar gives it
};

class TitleCollectionTest : public ::testing::Test {
public:
    // The collection is declared after every member it is given, so they are built first. Values
    // set by the collection, such as currentRow and excelOpen, are read back after a run.
    TitleCollectionTest()
        : collection({ excel, excelOpen, browser.driver, browserWnd, values, currentRow }, bar)
    {
        // A window with the sheet application's title, so the collection can find the office's
        // window.
        windows.addWindow(QString::fromUtf8(SheetApplicationWindowTitle), RECT { 0, 0, 800, 600 });
        values = &systemValues;
        systemValues.Add("SHUPPIN_CHUU_URL=http://auctions.kiotu.test/jp/my/selling?list=current");
        // The won list is reached under this value followed by "1", which is Won.
        systemValues.Add("SHUPPIN_END_URL=http://auctions.kiotu.test/jp/my/closed?hasWinner=");
        // Records each navigation and returns at once; the cases below replace this handler to
        // fail or stall on a chosen navigation.
        browser.ie->on("Navigate2", [this](const std::vector<Variant>& args) {
            navigations.push_back(args.at(0).ToUtf8());
            return Variant();
        });
        // An unknown URL gives an empty collection, which is how a page without items, or a list's
        // last page, reads.
        browser.doc->on("getElementsByTagName", [this](const std::vector<Variant>&) {
            auto page = pages.find(navigations.empty() ? std::string() : navigations.back());
            return V(FakeCollection(page == pages.end() ? std::vector<Variant>() : linksOf(page->second)));
        });
        // The opening question is answered yes; cases that want no change this.
        messages.answers = { IDYES };
    }

    static std::vector<Variant> linksOf(const FakePage& page)
    {
        std::vector<Variant> out;
        for (const FakePtr& a : page.links)
            out.push_back(V(a));
        return out;
    }

    // The cells written, as (row, col) → UTF-8 text; the last write wins. The
    // site's texts carry the text prefix "'".
    std::map<std::pair<int, int>, std::string> cells() const
    {
        std::map<std::pair<int, int>, std::string> out;
        for (std::size_t i = 0; i < fake.sheet->log.size(); ++i)
            if (fake.sheet->log[i] == "put Cells") {
                const auto& a = fake.sheet->logArgs[i];
                // Row, column and text from each write; map assignment lets a later write to the
                // same cell replace an earlier one.
                out[{ a.at(0).ToInt(), a.at(1).ToInt() }] = a.at(2).ToUtf8();
            }
        return out;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const MessageRecord& m : messages.messages)
            out.push_back(m.text.toStdString());
        return out;
    }
    // Only SaveAs calls count, so saves of an item book opened earlier are not included.
    int saves() const { return fake.book->count("call SaveAs"); }

    FakeExcel fake;
    FakeBrowser browser;
    FakeWindowSystem windows;
    RecordingMessageSink messages;
    RecordingTime time; // the waits' polls cost no time
    // Installs the recording time for the fixture's lifetime; declared after time, it is destroyed
    // first.
    ScopedCurrent<TimeSource> useTime { time };
    FakeBar bar;
    std::map<std::string, FakePage> pages;
    std::vector<std::string> navigations;

    TExcel excel;
    int excelOpen = 0;
    HWND browserWnd = 0;
    TStringList systemValues;
    // Set to the system values only after construction, as the constructor body does.
    TStringList* values = nullptr;
    int currentRow = 0;
    // Runs against the members listed before it.
    TitleCollection collection;
};

} // namespace

TEST(TitleCollectionParts, LinkFilterIdAndPriceCut)
{
    struct LinkCase {
        const char* href;
        bool item;
    } links[] = {
        { "http://page.auctions.kiotu.test/jp/auction/t100000001", true },
        { "http://itempages-20.auctions.kiotu.test/jp/auction/t1", true }, // "." at byte 20
        { "http://itempages-21x.auctions.kiotu.test/jp/auction/t1", false }, // at byte 21
        { "http://page.auctions.kiotu.test/jp/show/t1", false },
        { "http://page.other.test/jp/auction/t1", false },
        { "", false },
    };
    for (const LinkCase& c : links)
        EXPECT_EQ(TitleCollection::IsItemLink(c.href), c.item) << c.href;

    EXPECT_EQ(
        TitleCollection::AuctionId("http://page.auctions.kiotu.test/jp/auction/t100000001"), "t100000001");
    // The id is the part after the last slash: a trailing slash gives an empty id and a text
    // without a slash is its own id.
    EXPECT_EQ(TitleCollection::AuctionId("http://page.auctions.kiotu.test/jp/auction/"), "");
    EXPECT_EQ(TitleCollection::AuctionId("t5"), "t5");

    struct PriceCase {
        AnsiString text;
        AnsiString cut;
    } prices[] = {
        { sjis("12,000 円"), "12,000" },
        { sjis("12,000円"), sjis("12,000円") }, // no blank before the yen sign
        { sjis("～ 円 円"), sjis("～") }, // the first, after a double-byte character
        { sjis("1 円") + std::string(120, 'x'), "1" + std::string(23, 'x') }, // 100 bytes go
        { "", "" },
    };
    for (const PriceCase& c : prices)
        EXPECT_EQ(TitleCollection::CutPrice(c.text), c.cut) << Cp932::toUtf8(c.text);

    // The book name is the folder, a slash, the date as yyyyMMdd, then the label.
    EXPECT_EQ(TitleCollection::BookPath(sjis("/home/u/書類"), QDate(2026, 1, 5), sjis("落札された")),
        sjis("/home/u/書類/20260105落札された"));
}

TEST_F(TitleCollectionTest, WonListPagesIntoRowsWithPrices)
{
    FakePage& one = pages[Won];
    // Page one mixes cases: a normal row, an item-like host too long to pass, a title inside a
    // SPAN rather than a direct text node, a duplicated link, a link outside any row, and a row
    // whose price cell is empty.
    one.element("BODY",
        { one.header(), one.row("t1", "時計", "12,000 円", "5,000 円"),
            one.element(
                "DIV", { one.link("http://itempages-long.auctions.kiotu.test/jp/auction/t2", "長い") }),
            one.element("TD", { one.link(Item + "t3", { one.element("SPAN", { one.text("字") }) }) }),
            one.element("TR",
                { one.element("TD", { one.link(Item + "t4", "二重"), one.link(Item + "t4", "二重") }),
                    one.element("TD", { one.element("B", { one.text("3,000 円") }) }),
                    one.element("TD", { one.text("1,000 円") }) }),
            one.element("DIV", { one.link(Item + "t5", "表なし") }),
            one.element("TR",
                { one.element("TD", { one.link(Item + "t6", "～∥－①") }), one.element("TD", {}),
                    one.element("TD", { one.text("9 円") }) }) });
    FakePage& two = pages[Won + "&apg=2"];
    two.element("BODY", { two.header(), two.row("t7", "最後", "100 円", "100 円") });
    FakePage& three = pages[Won + "&apg=3"];
    // A page with no item links ends the walk.
    three.element("BODY", { three.header() });

    collection.ShuppinCollectionClick(1);

    const QString question = messages.messages.at(0).text;
    EXPECT_EQ(
        question.toStdString(), "落札された全件のタイトルを収集し、EXCELへ保存します。よろしいですか？");
    EXPECT_EQ(messages.messages.at(0).caption.toStdString(), "確認");
    EXPECT_EQ(texts().back(), "収集が完了しました。");
    // After the pages run out, the browser is sent back to the list's first page.
    EXPECT_EQ(navigations, (std::vector<std::string> { Won, Won + "&apg=2", Won + "&apg=3", Won }));

    // Row 3 holds the headings and rows start at 4. The columns hold the page, the position within
    // the page, the id, the title, the cut first price and the second price as shown. t3 gets no
    // row, and t4 gets two, one per link.
    std::map<std::pair<int, int>, std::string> expected = {
        { { 1, 1 }, "落札された商品の一覧" },
        { { 3, 1 }, "頁" },
        { { 3, 2 }, "頁内" },
        { { 3, 3 }, "商品ID" },
        { { 3, 4 }, "タイトル" },
        { { 3, 5 }, "URL" },
        { { 4, 1 }, "1" },
        { { 4, 2 }, "1" },
        { { 4, 3 }, "'t1" },
        { { 4, 4 }, "'時計" },
        { { 4, 6 }, "'12,000" },
        { { 4, 7 }, "'5,000 円" },
        { { 5, 1 }, "1" },
        { { 5, 2 }, "2" },
        { { 5, 3 }, "'t4" },
        { { 5, 4 }, "'二重" },
        { { 5, 6 }, "'3,000" },
        { { 5, 7 }, "'1,000 円" },
        { { 6, 1 }, "1" },
        { { 6, 2 }, "3" },
        { { 6, 3 }, "'t4" },
        { { 6, 4 }, "'二重" },
        { { 6, 6 }, "'3,000" },
        { { 6, 7 }, "'1,000 円" },
        { { 7, 1 }, "1" },
        { { 7, 2 }, "4" },
        { { 7, 3 }, "'t5" },
        { { 7, 4 }, "'表なし" }, // no cell: no prices
        { { 8, 1 }, "1" },
        { { 8, 2 }, "5" },
        { { 8, 3 }, "'t6" },
        { { 8, 4 }, "'～∥－①" }, // next cell empty: no prices
        { { 9, 1 }, "2" },
        { { 9, 2 }, "1" },
        { { 9, 3 }, "'t7" },
        { { 9, 4 }, "'最後" },
        { { 9, 6 }, "'100" },
        { { 9, 7 }, "'100 円" },
    };
    EXPECT_EQ(cells(), expected);
    std::vector<std::string> hyperlinks;
    for (const auto& args : fake.links->logArgs)
        hyperlinks.push_back(args.at(1).ToUtf8());
    // Column 5's hyperlinks follow the rows, one per written row.
    EXPECT_EQ(hyperlinks,
        (std::vector<std::string> {
            Item + "t1", Item + "t4", Item + "t4", Item + "t5", Item + "t6", Item + "t7" }));
    // Six rows from row 4 leave the next row at 10.
    EXPECT_EQ(currentRow, 10);
    EXPECT_EQ(excelOpen, 1);

    // Saved under the date and the label once with the header, once with the rows.
    const std::string path = Cp932::toUtf8(bar.folder()) + "/"
        + QDate::currentDate().toString("yyyyMMdd").toStdString() + "落札された";
    // One save after the headings and one after the rows, both under the same path.
    ASSERT_EQ(saves(), 2);
    EXPECT_EQ(fake.book->logArgs.back().at(0).ToUtf8(), path);
    // The bar is locked while the documents folder is asked and released before the office work,
    // and it is brought to the front again at the end.
    EXPECT_EQ(bar.log,
        (std::vector<std::string> {
            "lock", "folder 5", "bar front", "unlock", "bar front", "close excel enabled" }));
}

// The documents folder is asked before the office is started (a start can
// take a minute): a folder that is no place to save is told at once, and
// the collection then goes on into a book left unsaved.
TEST_F(TitleCollectionTest, NoDocumentsFolderIsToldBeforeTheOfficeStarts)
{
    // Records how many offices had been created at each message, to show when the warning comes.
    struct StartsSink : RecordingMessageSink {
        explicit StartsSink(const FakeExcel& excel)
            : fake(excel)
        {
        }
        int show(const MessageRecord& message) override
        {
            startsWhenShown.push_back(fake.creations);
            return RecordingMessageSink::show(message);
        }
        const FakeExcel& fake;
        std::vector<int> startsWhenShown;
    } sink(fake);
    sink.answers = { IDYES };
    // An empty documents leaves the folder buffer unwritten.
    bar.documents.clear();
    FakePage& one = pages[Won];
    one.element("BODY", { one.row("t1", "一", "1 円", "1 円") });

    collection.ShuppinCollectionClick(1);

    ASSERT_EQ(sink.messages.size(), 3u);
    EXPECT_EQ(sink.messages[1].text.toStdString(),
        "ドキュメントフォルダが見つからないため、収集するブックを保存できません。\n"
        "ブックは保存せずに開いたままにします。");
    // The question and the folder warning come before any office start; only the completion
    // message comes after it.
    EXPECT_EQ(sink.startsWhenShown, (std::vector<int> { 0, 0, 1 }));
    EXPECT_EQ(sink.messages[2].text.toStdString(), "収集が完了しました。");
    // Rows are still written, but the book is never saved.
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(cells().at({ 4, 4 }), "'一");
    EXPECT_EQ(excelOpen, 1);
}

TEST_F(TitleCollectionTest, CurrentListWithAnOpenWorkbookClosesItFirst)
{
    const std::string current = "http://auctions.kiotu.test/jp/my/selling?list=current";
    FakePage& one = pages[current];
    one.element("BODY", { one.header(), one.row("t1", "一", "1 円", "1 円") });
    // An item book is already open, and its log is cleared so that only the collection's calls are
    // counted.
    excel.Startup();
    excel.OpenFile("items.xlsx");
    excelOpen = 1;
    fake.book->log.clear();

    collection.ShuppinCollectionClick(0);

    // The alive check saves the item book, then it is saved and closed
    // before the new book is made.
    std::vector<std::string> calls;
    for (const std::string& entry : fake.book->log)
        if (entry.rfind("call ", 0) == 0)
            calls.push_back(entry);
    // The alive check and the close each save the item book before it is closed; the new book is
    // then saved twice.
    EXPECT_EQ(calls,
        (std::vector<std::string> { "call Save", "call Save", "call Close", "call SaveAs", "call SaveAs" }));
    EXPECT_EQ(fake.workbooks->count("call Add"), 1);
    EXPECT_EQ(fake.creations, 1) << "the running office is kept";
    EXPECT_EQ(cells().at({ 1, 1 }), "出品中商品の一覧");
    // The current list writes no price columns.
    EXPECT_EQ(cells().count({ 4, 6 }), 0u) << "prices only for the won list";
    // Without a page 2, the walk stops there and returns to the list.
    EXPECT_EQ(navigations, (std::vector<std::string> { current, current + "&apg=2", current }));
}

TEST_F(TitleCollectionTest, FailuresEndWithTheirMessageAndGiveTheBarBack)
{
    struct Case {
        const char* name;
        std::function<void(TitleCollectionTest&)> arrange;
        std::vector<std::string> messages; // after the question
        int saves;
        // Holds currentRow minus 4: with currentRow reset to 0, -4 means nothing was written, and
        // 1 means one row.
        int rows; // CurrentRow - 4 at the end
    } cases[] = {
        { "answered no", [](TitleCollectionTest& t) { t.messages.answers = { IDNO }; }, {}, 0, -4 },
        { "first page: tag search fails",
            [](TitleCollectionTest& t) { t.browser.doc->fail("getElementsByTagName", HResult::Fail); },
            { "ブラウザからデータの取得ができませんでした。" }, 1, 0 },
        { "first page: no link", [](TitleCollectionTest&) {}, { "正しいページになっていません。" }, 1, 0 },
        { "later page: tag search fails",
            [](TitleCollectionTest& t) {
                FakePage& one = t.pages[Won];
                one.element("BODY", { one.row("t1", "一", "1 円", "1 円") });
                t.browser.ie->on("Navigate2", [&t](const std::vector<Variant>& args) {
                    t.navigations.push_back(args.at(0).ToUtf8());
                    // The second navigation is page 2, so page 1 reads normally and only the later
                    // page fails.
                    if (t.navigations.size() == 2)
                        t.browser.doc->fail("getElementsByTagName", HResult::Fail);
                    return Variant();
                });
            },
            { "ブラウザからデータの取得ができませんでした。", "収集が完了しました。" }, 2, 1 },
        { "no documents folder",
            [](TitleCollectionTest& t) {
                t.bar.documents.clear();
                FakePage& one = t.pages[Won];
                one.element("BODY", { one.row("t1", "一", "1 円", "1 円") });
            },
            { "ドキュメントフォルダが見つからないため、収集するブックを保存できません。\n"
              "ブックは保存せずに開いたままにします。",
                "収集が完了しました。" },
            0, 1 },
        { "documents folder not on disk",
            [](TitleCollectionTest& t) {
                t.bar.documents = t.bar.folder() + "/gone";
                FakePage& one = t.pages[Won];
                one.element("BODY", { one.row("t1", "一", "1 円", "1 円") });
            },
            { "ドキュメントフォルダが見つからないため、収集するブックを保存できません。\n"
              "ブックは保存せずに開いたままにします。",
                "収集が完了しました。" },
            0, 1 },
        { "later page stalls",
            [](TitleCollectionTest& t) {
                FakePage& one = t.pages[Won];
                one.element("BODY", { one.row("t1", "一", "1 円", "1 円") });
                t.browser.ie->on("Navigate2", [&t](const std::vector<Variant>& args) {
                    t.navigations.push_back(args.at(0).ToUtf8());
                    // page 2 never completes; going back to page 1 ends its load
                    t.browser.busyPolls = t.navigations.size() == 2 ? -1 : 0;
                    return Variant();
                });
            },
            { "タイムアウトです", "タイムアウトです", "ブラウザからデータの取得ができませんでした。",
                "収集が完了しました。" },
            2, 1 },
        { "office gone after the first page",
            [](TitleCollectionTest& t) {
                FakePage& one = t.pages[Won];
                one.element("BODY", { one.row("t1", "一", "1 円", "1 円") });
                FakePage& two = t.pages[Won + "&apg=2"];
                two.element(
                    "BODY", { two.row("t2", "二", "1 円", "1 円"), two.row("t3", "三", "1 円", "1 円") });
                t.browser.ie->on("Navigate2", [&t](const std::vector<Variant>& args) {
                    t.navigations.push_back(args.at(0).ToUtf8());
                    if (t.navigations.size() == 2) {
                        // From page 2 on, cell writes and saves report a lost server. The run
                        // stops without the completion message, and the message carries the error
                        // code of the HResult used.
                        t.fake.sheet->fail("Cells", HResult::ServerUnavailable);
                        t.fake.book->fail("SaveAs", HResult::ServerUnavailable);
                    }
                    return Variant();
                });
            },
            { "EXCELとの接続が切れたため、収集を中止しました。\n"
              "エクセルが応答しないか、終了しています（エラーコード 0x800706BA）。" },
            1, 1 },
        { "office stopped answering after the first page",
            [](TitleCollectionTest& t) {
                FakePage& one = t.pages[Won];
                one.element("BODY", { one.row("t1", "一", "1 円", "1 円") });
                FakePage& two = t.pages[Won + "&apg=2"];
                two.element(
                    "BODY", { two.row("t2", "二", "1 円", "1 円"), two.row("t3", "三", "1 円", "1 円") });
                t.browser.ie->on("Navigate2", [&t](const std::vector<Variant>& args) {
                    t.navigations.push_back(args.at(0).ToUtf8());
                    if (t.navigations.size() == 2) {
                        // The same as the case before, but the cell write times out, which gives
                        // the other reason and code.
                        t.fake.sheet->fail("Cells", HResult::Timeout);
                        t.fake.book->fail("SaveAs", HResult::ServerUnavailable);
                    }
                    return Variant();
                });
            },
            { "EXCELとの接続が切れたため、収集を中止しました。\n"
              "エクセルが制限時間内に応答しませんでした（エラーコード 0x8001011F）。" },
            1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TitleCollectionTest& t = *this;
        // One fixture runs every case, so pages, logs, answers, failures, the folder and the
        // navigation handler are reset before each arrange; the office and the collection carry
        // over.
        t.pages.clear();
        t.navigations.clear();
        t.messages.messages.clear();
        t.messages.answers = { IDYES };
        t.bar.log.clear();
        t.bar.documents = t.bar.folder();
        t.fake.book->log.clear();
        t.fake.book->unfail("SaveAs");
        t.fake.sheet->unfail("Cells");
        t.browser.doc->unfail("getElementsByTagName");
        t.browser.ie->on("Navigate2", [&t](const std::vector<Variant>& args) {
            t.navigations.push_back(args.at(0).ToUtf8());
            return Variant();
        });
        t.currentRow = 0;
        c.arrange(t);

        collection.ShuppinCollectionClick(1);

        std::vector<std::string> shown = texts();
        ASSERT_FALSE(shown.empty());
        // Drops the opening question, which every case shows.
        shown.erase(shown.begin());
        EXPECT_EQ(shown, c.messages);
        EXPECT_EQ(saves(), c.saves);
        EXPECT_EQ(currentRow - 4, c.rows);
        // However a case ends, each lock of the bar is matched by an unlock.
        EXPECT_EQ(std::count(bar.log.begin(), bar.log.end(), "lock"),
            std::count(bar.log.begin(), bar.log.end(), "unlock"));
    }
}

TEST_F(TitleCollectionTest, AnOpenBookTheOfficeCannotSaveIsKeptOpen)
{
    FakePage& one = pages[Won];
    one.element("BODY", { one.row("t1", "一", "1 円", "1 円") });
    excel.Startup();
    excel.OpenNewBook();
    excelOpen = 1;
    // A book that has never been saved to a file cannot be saved, so the alive check fails.
    fake.book->fail("Save", HResult::Fail); // a book without a file yet
    fake.book->log.clear();

    collection.ShuppinCollectionClick(1);

    EXPECT_EQ(texts().back(),
        "開いているブックを保存できないため、収集を始められません。\n"
        "ブックは保存されないまま、EXCELで開いています。\n"
        "EXCELで名前を付けて保存してから、もう一度行って下さい。");
    // The book is left open in the running office, no new book is made, and no page is visited.
    EXPECT_EQ(fake.creations, 1) << "no second office";
    EXPECT_EQ(fake.book->count("call Close"), 0);
    EXPECT_EQ(fake.workbooks->count("call Add"), 1);
    EXPECT_TRUE(navigations.empty());
    EXPECT_EQ(bar.log, (std::vector<std::string> { "lock", "unlock" }));

    // An office that no longer answers is started again, as before.
    fake.app->fail("Ready", HResult::ServerUnavailable);
    messages.messages.clear();
    messages.answers = { IDYES };
    collection.ShuppinCollectionClick(1);
    EXPECT_EQ(fake.creations, 2);
    EXPECT_EQ(texts().back(), "収集が完了しました。");
}
