/*
 * Drives the Relisting commands against FakeSite, a browser fake that serves a list of auctions
 * ended without a winner, each auction's item page, and its relisting page. FakeSite answers
 * Navigate2 and the document's url, title and element queries from a page built for the current
 * address. FakeBar logs each bar call and makes every form fill relist the auction of the current
 * relisting page. RelistingTest wires both into a Relisting together with settings, a 3000-slot
 * done list, a stop flag, recorded messages and recorded sleep time. Tests check relisted IDs,
 * visited addresses, the bar log and the messages shown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/commands/Relisting.h"
#include "platform/ole/HResult.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/StringList.h"
#include "tests/support/RecordingBar.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingTime.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/unit/IECtrlFakes.h"

namespace {

// The SHUPPIN_END_URL setting given at construction ends at "hasWinner="; this address adds 0, and
// pageFor matches it exactly.
const std::string ListUrl = "http://auctions.kiotu.test/jp/my/closed?hasWinner=0";
const std::string ItemStem = "http://page.auctions.kiotu.test/jp/auction/";
// The auction ID follows the last '=', which is where sendRelisting takes it from.
const std::string RelistStem = "http://page.auctions.kiotu.test/jp/show/resubmit?aID=";
const char* const RelistText = "再出品する";
const char* const RelistedText = "このオークションは既に再出品されています";
const QString EndText = QStringLiteral(
    "全ての再出品が終了しました。\n\n残っているものは,既に出品されているか\n再出品に失敗したものです。");

QString q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// A node whose first child is a text node (type 3) or an element (type 1).
FakePtr Node(const std::string& text, int childType = 3, bool children = true,
    const std::map<std::string, Variant>& attributes = {})
{
    // The child gives nodeValue only as a text node; an element child gives Null, and
    // children=false gives length 0 and no firstChild.
    auto node = FakeElement(attributes);
    auto child = FakeDispatch::make();
    child->set("nodeValue", childType == 3 ? Variant(q(text)) : Variant::Null()).set("nodeType", childType);
    auto childNodes = FakeDispatch::make();
    childNodes->set("length", children ? 1 : 0);
    node->set("ChildNodes", V(childNodes)).set("firstChild", children ? V(child) : Variant::Null());
    return node;
}

FakePtr Link(const std::string& text, const std::string& href)
{
    return Node(text, 3, true, { { "href", Variant(q(href)) } });
}

// One page as the driver sees it.
struct Page {
    std::string title;
    std::vector<FakePtr> links;
    std::vector<FakePtr> divs;
    std::vector<FakePtr> boxes;
    // Set by pageFor only on the relisting page of an auction not yet relisted.
    bool submit = false;
};

// The practice site in miniature: auctions ended without a winner, their
// item and relisting pages, and the list that leaves out relisted ones.
class FakeSite {
public:
    struct Auction {
        std::string id;
        bool relisted = false;
        bool relistLink = true;
    };

    FakeSite()
    {
        // Every navigation sets the address, records it and rebuilds the page, so a test sees the
        // page as it was at the time of the visit.
        browser.ie->on("Navigate2", [this](const std::vector<Variant>& args) {
            url = args.at(0).ToUtf8();
            navigations.push_back(url);
            page = pageFor(url);
            return Variant();
        });
        browser.doc->on("url", [this](const std::vector<Variant>&) { return Variant(q(url)); });
        browser.doc->on("title", [this](const std::vector<Variant>&) { return Variant(q(page.title)); });
        browser.doc->on("getElementsByTagName", [this](const std::vector<Variant>& args) {
            std::string tag = args.at(0).ToUtf8();
            std::vector<Variant> items;
            if (tag == "A")
                for (const FakePtr& e : page.links)
                    items.push_back(V(e));
            if (tag == "div")
                for (const FakePtr& e : page.divs)
                    items.push_back(V(e));
            // The submit input is only looked up by tag; a fresh one is made on each query.
            if (tag == "input" && page.submit)
                items.push_back(V(FakeElement({ { "type", Variant(QStringLiteral("submit")) } })));
            return V(FakeCollection(items));
        });
        // Ignores the name asked for and returns the list's tick boxes.
        browser.doc->on("getElementsByName", [this](const std::vector<Variant>&) {
            std::vector<Variant> items;
            for (const FakePtr& e : page.boxes)
                items.push_back(V(e));
            return V(FakeCollection(items));
        });
    }

    void addAuctions(int count, int first = 1)
    {
        for (int i = 0; i < count; ++i) {
            char id[16];
            // The ID is t followed by nine digits: first=1 gives t100000001, and 120 auctions end
            // at t100000120.
            std::snprintf(id, sizeof id, "t%09d", 100000000 + first + i);
            auctions.push_back({ id });
        }
    }
    Auction* find(const std::string& id)
    {
        for (Auction& a : auctions)
            if (a.id == id)
                return &a;
        return nullptr;
    }
    // Shows a page as if the seller had opened it.
    void open(const std::string& address)
    {
        // Unlike Navigate2 this records no visit, so visits counts only the driver's navigations.
        url = address;
        page = pageFor(address);
    }
    std::vector<std::string> relistedIds() const { return relisted; }
    int visits(const std::string& address) const
    {
        return static_cast<int>(std::count(navigations.begin(), navigations.end(), address));
    }

    // The fill's send: the relisting page's auction is relisted.
    void sendRelisting()
    {
        // Takes everything after the last '='; on any other page the text matches no auction, and
        // nothing is recorded.
        std::string id = url.substr(url.rfind('=') + 1);
        if (Auction* a = find(id)) {
            a->relisted = true;
            relisted.push_back(id);
        }
    }

    FakeBrowser browser;
    std::vector<Auction> auctions;
    std::string url;
    Page page;
    std::vector<std::string> navigations;
    // Rows count only auctions still listed, so a row number shifts as auctions before it are
    // relisted.
    std::set<int> ticked; // rows of the list shown with a ticked box
    std::vector<std::string> relisted;

private:
    Page pageFor(const std::string& address)
    {
        Page p;
        // Every page starts with this top link, so resize(1) leaves only it and clear() leaves no
        // link at all.
        p.links.push_back(Link("トップへ", "http://auctions.kiotu.test/jp"));
        if (address == ListUrl) {
            p.title = "落札者無しの商品";
            int row = 0;
            for (const Auction& a : auctions) {
                // A relisted auction takes no row, so rows and boxes stay in line with the links
                // that follow.
                if (a.relisted)
                    continue;
                auto box = FakeElement();
                box->set("checked", ticked.count(row++) > 0);
                p.boxes.push_back(box);
                p.links.push_back(Link("商品 " + a.id, ItemStem + a.id));
            }
        } else if (address.rfind(ItemStem, 0) == 0 && find(address.substr(ItemStem.size()))) {
            const Auction* a = find(address.substr(ItemStem.size()));
            p.title = a->id;
            if (a->relistLink)
                p.links.push_back(Link(RelistText, RelistStem + a->id));
        } else if (address.rfind(RelistStem, 0) == 0 && find(address.substr(RelistStem.size()))) {
            const Auction* a = find(address.substr(RelistStem.size()));
            p.title = "商品情報入力（再出品）";
            p.divs.push_back(Node("出品前の確認事項をお読みください。"));
            if (a->relisted)
                p.divs.push_back(Node(RelistedText));
            // An already relisted auction shows the message and has no submit input.
            p.submit = !a->relisted;
        } else {
            p.title = "エラー";
        }
        return p;
    }
};

// The bar around the commands: logs its steps; the fill sends the
// relisting to the fake site; a hook runs at the n-th fill.
struct FakeBar : RecordingBar<Relisting::Bar> {
    explicit FakeBar(FakeSite& s)
        : site(s)
    {
        failureWay = 1;
    }

    void SideButtonClick() override { log.push_back("side"); }
    bool ClosingChosen() override { return closingChosen; }
    int WaitInsertionConfirm() override
    {
        log.push_back("notice");
        return noticeResult;
    }
    int FillListingForm(int mode) override
    {
        log.push_back("fill " + std::to_string(mode));
        // Relists before counting and before the hook, so a hook at fill n sees n auctions
        // relisted.
        site.sendRelisting();
        ++fills;
        if (onFill)
            onFill(fills);
        return 0;
    }
    bool RelistPricesTyped() override { return pricesTyped; }
    void ShowStopButton(bool show) override { log.push_back(show ? "stop shown" : "stop hidden"); }
    void BringBrowserToFront() override { log.push_back("browser front"); }
    void BringBarToFront() override { log.push_back("bar front"); }

    int count(const std::string& step) const
    {
        return static_cast<int>(std::count(log.begin(), log.end(), step));
    }

    FakeSite& site;
    bool closingChosen = true;
    bool pricesTyped = false;
    int noticeResult = 0;
    int fills = 0;
    std::function<void(int)> onFill;
};

class RelistingTest : public ::testing::Test {
protected:
    RelistingTest()
        : bar(site)
        , relisting({ site.browser.driver, viewState, values, doneIds, doneCount, stopBulk }, bar)
    {
        values = &settings;
        // The list address prefix, the relist link text and the already-relisted message, the
        // texts converted to CP932 before they are stored.
        settings.Add("SHUPPIN_END_URL=http://auctions.kiotu.test/jp/my/closed?hasWinner=");
        settings.Add("RESHUPPIN_STR=" + Cp932::fromUtf8(RelistText));
        settings.Add("SHUPPINZUMI_MSG=" + Cp932::fromUtf8(RelistedText));
    }

    std::vector<QString> texts() const
    {
        std::vector<QString> t;
        for (const MessageRecord& m : messages.messages)
            t.push_back(m.text);
        return t;
    }
    // Runs the bulk command on the list, answering its questions Yes.
    void bulkRun()
    {
        site.open(ListUrl);
        // Queues Yes replies for the run's questions; with nothing queued the sink answers No,
        // which the refusal test relies on.
        messages.answers = { IDYES, IDYES };
        relisting.ReShuppinAllClick();
    }

    FakeSite site;
    FakeBar bar;
    TStringList settings;
    TStringList* values = nullptr;
    int viewState = 1;
    // Filled with IDs during a run; tests expect every slot back to null and doneCount at 0 when
    // the run ends.
    std::array<AnsiString*, 3000> doneIds {};
    int doneCount = 0;
    int stopBulk = 0;
    RecordingMessageSink messages;
    RecordingTime time;
    // Installs the recording time source for the fixture's lifetime, so the sleeps of a run are
    // recorded.
    ScopedCurrent<TimeSource> useTime { time };
    // Declared last, so everything it is given is constructed before it and destroyed after it.
    Relisting relisting;
};

TEST(RelistAddressTest, KeepsSchemeAndFirstLabelAndTakesThePathsLastSegment)
{
    // The relist address keeps the text before the first '.', adds the fixed host and path, and
    // ends with the last path segment once the query and fragment are dropped.
    struct Case {
        const char* item;
        const char* relist;
    } cases[] = {
        { "http://page.auctions.kiotu.test/jp/auction/t100000001",
            "http://page.auctions.kiotu.test/jp/show/resubmit?aID=t100000001" },
        { "https://itempages-long.auctions.kiotu.test/jp/auction/x9",
            "https://itempages-long.auctions.kiotu.test/jp/show/resubmit?aID=x9" },
        { "http://page.elsewhere.example/a/b/c7", "http://page.auctions.kiotu.test/jp/show/resubmit?aID=c7" },
        { "page.auctions", "page.auctions.kiotu.test/jp/show/resubmit?aID=" }, // no "/": empty ID
        { "no-dot/here/t5", ".auctions.kiotu.test/jp/show/resubmit?aID=t5" }, // no ".": empty prefix
        { "http://page.auctions.kiotu.test/jp/auction/",
            "http://page.auctions.kiotu.test/jp/show/resubmit?aID=" },
        // the query and the fragment never choose the auction
        { "http://page.auctions.kiotu.test/jp/auction/t100000001?next=/jp/auction/t100000003",
            "http://page.auctions.kiotu.test/jp/show/resubmit?aID=t100000001" },
        { "http://page.auctions.kiotu.test/jp/auction/t100000001#/t100000002",
            "http://page.auctions.kiotu.test/jp/show/resubmit?aID=t100000001" },
        { "http://page.auctions.kiotu.test/jp/auction/t100000001?ref=list",
            "http://page.auctions.kiotu.test/jp/show/resubmit?aID=t100000001" },
        { "http://page.auctions.kiotu.test/jp/auction/t100000001?a=1#b/c",
            "http://page.auctions.kiotu.test/jp/show/resubmit?aID=t100000001" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Relisting::RelistAddress(c.item), c.relist) << c.item;
}

TEST_F(RelistingTest, SingleRelistingFillsTheRelistingPageAndReturnsToTheList)
{
    site.addAuctions(2);
    // A padded link with the relist text comes first and does not count; the
    // relist link's own address is never followed.
    site.open(ItemStem + "t100000002");
    // Placed before the top link; its padding keeps it from matching the relist text.
    site.page.links.insert(site.page.links.begin(), Link(" 再出品する ", "http://elsewhere.example/"));
    // The real relist link gets a foreign address, yet the navigation still goes to RelistStem
    // with the page's own ID.
    site.page.links.back() = Link(RelistText, "http://elsewhere.example/relist");

    relisting.ReShuppinClick(false);

    EXPECT_EQ(site.relistedIds(), std::vector<std::string> { "t100000002" });
    EXPECT_EQ(site.navigations, (std::vector<std::string> { RelistStem + "t100000002", ListUrl }));
    // Notice, fill in mode 1, lock and unlock around the return to the list, then the browser is
    // raised.
    EXPECT_EQ(bar.log, (std::vector<std::string> { "notice", "fill 1", "lock", "unlock", "browser front" }));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(doneCount, 0); // single mode keeps no done list
}

TEST_F(RelistingTest, SingleRelistingStopsWithTheStepsMessage)
{
    site.addAuctions(1);
    const std::string item = ItemStem + "t100000001";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message; // empty: none
        std::vector<std::string> navigations;
    } cases[] = {
        { "closing not chosen", [&] { bar.closingChosen = false; },
            QStringLiteral("終了日／終了時刻をセットしてください"), {} },
        { "no links", [&] { site.page.links.clear(); }, QStringLiteral("正しいページになっていません。"),
            {} },
        { "no relist link", [&] { site.page.links.resize(1); },
            QStringLiteral("商品個別の再出品ページから行って下さい。"), {} },
        { "padded relist link",
            [&] { site.page.links.back() = Link(" 再出品する ", RelistStem + "t100000001"); },
            QStringLiteral("商品個別の再出品ページから行って下さい。"), {} },
        { "links unreadable", [&] { site.browser.doc->fail("getElementsByTagName", HResult::Disconnected); },
            QStringLiteral("ブラウザからデータの取得ができませんでした。"), {} },
        { "relisting page not opened", [&] { site.browser.ie->fail("Navigate2", 0x80004005); },
            QStringLiteral("出品確認画面への移行に失敗しました。"), {} },
        { "unknown auction (error page)", [&] { site.url = ItemStem + "t999999999"; },
            QStringLiteral("再出品画面でない画面が表示されています。"), { RelistStem + "t999999999" } },
        { "already relisted: silent, stays there", [&] { site.auctions[0].relisted = true; }, QString(),
            { RelistStem + "t100000001" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores the auction and reopens its item page, then changes one thing.
        site.auctions[0] = { "t100000001" };
        site.open(item);
        // The unknown-auction case changes only the reported address, and navigation follows that
        // address's ID, not the links.
        c.arrange();
        messages.messages.clear();
        site.navigations.clear();
        bar.log.clear();

        relisting.ReShuppinClick(false);

        EXPECT_EQ(
            texts(), c.message.isEmpty() ? std::vector<QString> {} : std::vector<QString> { c.message });
        EXPECT_EQ(site.navigations, c.navigations);
        EXPECT_EQ(bar.count("fill 1"), 0);
        // Failures and the closing choice are undone after the checks, so the next case starts
        // clean.
        site.browser.doc->unfail("getElementsByTagName");
        site.browser.ie->unfail("Navigate2");
        bar.closingChosen = true;
    }
    EXPECT_EQ(bar.count("side"), 0); // the sub panel already shows
}

TEST_F(RelistingTest, TitleTestNeverMatchesFromASecondByte)
{
    site.addAuctions(1);
    site.open(ItemStem + "t100000001");
    // "￥､" ends in the bytes 8F A4 that begin "商品情報入力": a byte search
    // would find the title there.
    relisting.ReShuppinClick(false);
    // A normal relisting first shows that this page passes before its title is changed.
    ASSERT_EQ(bar.fills, 1);

    site.auctions[0].relisted = false;
    site.open(ItemStem + "t100000001");
    site.browser.doc->on(
        "title", [](const std::vector<Variant>&) { return Variant(QStringLiteral("￥､品情報入力")); });
    relisting.ReShuppinClick(false);
    // The title must match as whole text, so this page is refused and no fill runs.
    EXPECT_EQ(texts(), std::vector<QString> { QStringLiteral("再出品画面でない画面が表示されています。") });
    EXPECT_EQ(bar.fills, 1);
}

TEST_F(RelistingTest, AlreadyRelistedTestLooksAtTextFirstChildrenOfDivs)
{
    struct Case {
        const char* name;
        std::vector<FakePtr> divs;
        int expected;
    } cases[] = {
        { "none", {}, 0 },
        { "text contains the message", { Node("x"), Node(std::string("【") + RelistedText + "】") }, 1 },
        { "message behind an element child", { Node(RelistedText, 1) }, 0 },
        { "div without children", { Node(RelistedText, 3, false) }, 0 },
        { "other texts", { Node("このオークションは"), Node("既に再出品されています") }, 0 },
    };
    for (const Case& c : cases) {
        site.page.divs = c.divs;
        // Gives 1 only when some div's first child is a text node containing the whole message;
        // split text or an element child gives 0.
        EXPECT_EQ(relisting.IsAlreadyListed(), c.expected) << c.name;
    }
    site.browser.doc->fail("getElementsByTagName", 0x80004005);
    // Gives -1 when the div query fails.
    EXPECT_EQ(relisting.IsAlreadyListed(), -1);
}

TEST_F(RelistingTest, BulkRunRelistsEveryAuctionOnceInBatchesOfFifty)
{
    // 120 auctions at 50 per batch make batches of 50, 50 and 20, then a reload that finds none.
    site.addAuctions(120);
    bulkRun();

    std::vector<std::string> expected;
    for (const FakeSite::Auction& a : site.auctions)
        expected.push_back(a.id);
    EXPECT_EQ(site.relistedIds(), expected);
    // the list reloaded after each of the three batches (the last reload
    // gives an empty batch) and opened again at the end
    EXPECT_EQ(site.visits(ListUrl), 4);
    EXPECT_EQ(texts(),
        (std::vector<QString> { QStringLiteral("全件の再出品処理を行います。よろしいですか？"), EndText }));
    EXPECT_EQ(messages.messages[0].caption, QStringLiteral("確認"));
    EXPECT_EQ(site.url, ListUrl);
    EXPECT_EQ(doneCount, 0);
    // All 3000 done slots are released after the run.
    EXPECT_EQ(std::count(doneIds.begin(), doneIds.end(), nullptr), 3000);
    EXPECT_EQ(bar.log.front(), "lock");
    EXPECT_EQ(bar.log.back(), "bar front");
    // Shown once for each of the three batches with work, hidden once at the end.
    EXPECT_EQ(bar.count("stop shown"), 3);
    EXPECT_EQ(bar.count("stop hidden"), 1);
    // 120 relistings × (100 + 20) ms = 14400 ms.
    EXPECT_EQ(time.sleptMilliseconds(), 120 * (100 + 20)); // before each relisting and before its count
}

TEST_F(RelistingTest, DoneListKeepsAnAuctionFromASecondTryInTheSameRun)
{
    // The relisting of t100000003 fails after its ID was recorded (the page
    // never sends): the reloaded list still shows it, the run skips it.
    site.addAuctions(60);
    bar.noticeResult = 0;
    // Same as the default handler, except that t100000003's relisting page has no submit input, so
    // that relisting never sends.
    site.browser.ie->on("Navigate2", [this](const std::vector<Variant>& args) {
        site.url = args.at(0).ToUtf8();
        site.navigations.push_back(site.url);
        site.open(site.url);
        if (site.url == RelistStem + "t100000003")
            site.page.submit = false;
        return Variant();
    });
    bulkRun();
    EXPECT_EQ(site.relistedIds().size(), 59u);
    // One visit each: its ID is already in the done list, so later batches skip it although the
    // list still shows it.
    EXPECT_EQ(site.visits(RelistStem + "t100000003"), 1);
    EXPECT_EQ(site.visits(ItemStem + "t100000003"), 1);
}

TEST_F(RelistingTest, TickedBoxesPickTheLinksAtTheirPositionsInOneBatch)
{
    site.addAuctions(120);
    // Rows 1, 4 and 49 counted from zero are the 2nd, 5th and 50th auctions.
    site.ticked = { 1, 4, 49 };
    bulkRun();
    EXPECT_EQ(site.relistedIds(), (std::vector<std::string> { "t100000002", "t100000005", "t100000050" }));
    EXPECT_EQ(site.visits(ListUrl), 1); // no reload: only the opening at the end
    EXPECT_EQ(texts().front(), QStringLiteral("チェックされた項目の再出品処理を行います。よろしいですか？"));
}

TEST_F(RelistingTest, StopEndsTheRunAfterTheAuctionUnderWay)
{
    site.addAuctions(120);
    bar.onFill = [this](int fills) {
        if (fills == 7)
            relisting.StopReshuppinClick(); // pressed while the seventh relisting waits
    };
    bulkRun();
    EXPECT_EQ(site.relistedIds().size(), 7u);
    // The eighth item page is never visited.
    EXPECT_EQ(site.visits(ItemStem + "t100000008"), 0);
    EXPECT_EQ(texts().back(), EndText);
    // The stop flag is reset when the run ends.
    EXPECT_EQ(stopBulk, 0);
    EXPECT_EQ(site.url, ListUrl);
}

TEST_F(RelistingTest, RunEndsWhenTheDoneListIsFull)
{
    // 3010 auctions: the done list's 3000 slots fill up first, and the run ends with ten left.
    site.addAuctions(3010);
    bulkRun();
    EXPECT_EQ(site.relistedIds().size(), 3000u);
    EXPECT_EQ(site.relistedIds().back(), "t100003000");
    EXPECT_EQ(texts().back(), EndText);
    EXPECT_EQ(doneCount, 0);
}

TEST_F(RelistingTest, BatchThatRecordsNothingEndsTheRun)
{
    site.addAuctions(5);
    for (FakeSite::Auction& a : site.auctions)
        a.relistLink = false;
    bulkRun();
    EXPECT_TRUE(site.relistedIds().empty());
    // A single visit shows the empty batch was not repeated.
    EXPECT_EQ(site.visits(ItemStem + "t100000001"), 1);
    EXPECT_EQ(texts().back(), EndText);
}

TEST_F(RelistingTest, BulkRunRefusesWithTheChecksMessage)
{
    site.addAuctions(3);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<QString> messages;
    } cases[] = {
        { "closing not chosen", [&] { bar.closingChosen = false; },
            { QStringLiteral("終了日／終了時刻をセットしてください") } },
        { "relist prices typed, answered No", [&] { bar.pricesTyped = true; },
            { QStringLiteral(
                "開始価格/即決価格が入力されています。\n全てこの価格で再出品されます。続行しますか？") } },
        { "not the list without a winner", [&] { site.open(ItemStem + "t100000001"); },
            { QStringLiteral("[出品終了分]の[落札者無し]ページで行って下さい") } },
        { "no tick boxes", [&] { site.page.boxes.clear(); },
            { QStringLiteral("正しいページになっていません。") } },
        { "tag search failed", [&] { site.browser.doc->fail("getElementsByTagName", 0x80004005); },
            { QStringLiteral("ブラウザからデータの取得ができませんでした。") } },
        { "confirmation answered No", [] {},
            { QStringLiteral("全件の再出品処理を行います。よろしいですか？") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.open(ListUrl);
        c.arrange();
        messages.messages.clear();
        site.navigations.clear();
        bar.log.clear();

        relisting.ReShuppinAllClick(); // every question answered No

        EXPECT_EQ(texts(), c.messages);
        // No case navigates anywhere.
        EXPECT_TRUE(site.navigations.empty());
        // Each refusal takes the lock once and gives it back as its last step.
        EXPECT_EQ(bar.log.back(), "unlock");
        EXPECT_EQ(bar.count("lock"), 1);
        site.browser.doc->unfail("getElementsByTagName");
        bar.closingChosen = true;
        bar.pricesTyped = false;
    }
    EXPECT_TRUE(site.relistedIds().empty());
}

TEST_F(RelistingTest, GoneBrowserAtTheEndIsHandledAfterTheLockIsReleased)
{
    site.addAuctions(2);
    // From the first fill on, every navigation fails with ServerUnavailable, so only one auction
    // is relisted.
    bar.onFill = [this](int) { site.browser.ie->fail("Navigate2", HResult::ServerUnavailable); };
    bulkRun();
    EXPECT_EQ(site.relistedIds().size(), 1u);
    // the reload found no links; the list at the end failed: the lock is
    // given back before the browser is started again
    auto unlock = std::find(bar.log.begin(), bar.log.end(), "unlock");
    auto failure = std::find(bar.log.begin(), bar.log.end(), "browser failure");
    ASSERT_NE(failure, bar.log.end());
    // The lock is given back before the browser failure is handled.
    EXPECT_LT(unlock, failure);
    EXPECT_EQ(texts().back(), EndText);
}

// A browser that dies under a call no step catches (its address read): no
// raw error box, only the failure convention's (after the lock is given
// back), and a run under way still closes with its end message.
TEST_F(RelistingTest, BrowserGoneUnderAnUncaughtCallTakesTheFailureConvention)
{
    site.addAuctions(3);
    bar.onFill = [this](int fills) {
        if (fills == 2) {
            // After the second fill, both the address read and navigation fail.
            site.browser.doc->fail("url", HResult::ServerUnavailable);
            site.browser.ie->fail("Navigate2", HResult::ServerUnavailable);
        }
    };
    bulkRun();
    EXPECT_EQ(site.relistedIds().size(), 2u);
    EXPECT_EQ(texts(),
        (std::vector<QString> { QStringLiteral("全件の再出品処理を行います。よろしいですか？"), EndText }));
    EXPECT_EQ(bar.count("browser failure"), 1);
    // Even a run broken by the failure clears the done list.
    EXPECT_EQ(doneCount, 0);

    // gone before the run starts: nothing asked, the lock given back first
    bar.log.clear();
    messages.messages.clear();
    // Navigation works again, but the address read still fails, so the next run fails at its first
    // check.
    site.browser.ie->unfail("Navigate2");
    relisting.ReShuppinAllClick();
    EXPECT_TRUE(messages.messages.empty());
    // Only the lock, its release and the failure; no question is asked.
    EXPECT_EQ(bar.log, (std::vector<std::string> { "lock", "unlock", "browser failure" }));
    // The driver keeps the code of the failed call.
    EXPECT_EQ(site.browser.driver.ErrorCode, HResult::ServerUnavailable);
}

} // namespace
