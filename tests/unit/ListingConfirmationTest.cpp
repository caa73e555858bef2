/*
 * Tests the listing confirmation commands: pressing the agree button on the confirmation page,
 * reading the item link from the completion page, and writing the auction id, the time and the
 * item address into the row above the current row, saved once. FakeSite scripts the browser's
 * document, offering inputs before a press and links after it. FakeBook records each sheet write
 * and how many had been made at each save. FakeBar logs the window's steps and forwards the
 * agreement questions to the commands, as the window does, so StepBackLastListing can be checked
 * through it. Failures injected before the press must step the last listing back; those after it
 * must only warn that the listing may exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/BrowserFailure.h"
#include "app/commands/ListingConfirmation.h"
#include "platform/ole/ErrorText.h"
#include "platform/ole/HResult.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingTime.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/unit/IECtrlFakes.h"

namespace {

// Only an input whose value equals this text exactly is taken for the agree button; the same text
// with a trailing space is not.
const char* const Agree = "利用規約とガイドラインに同意して出品する";
const char* const ItemLink = "このオークションの商品ページを見る";
// The address the completion page must show. Any other, even the same path on another host, counts
// as the wrong page.
const std::string CompletionUrl = "http://auctions.kiotu.test/jp/config/submit";
const std::string ItemUrl = "http://page.auctions.kiotu.test/jp/auction/t100000001";
const QString WrongScreen = QStringLiteral("正しい画面で行って下さい。");
const QString WrongPage = QStringLiteral("正しいページになっていません。");
const QString NoBrowserData = QStringLiteral("ブラウザからデータの取得ができませんでした。");
const QString Disconnected = QStringLiteral("Internet Explorerから切断されています。接続し直します。");
// Told whenever the agree was pressed but the item link could not be read, always as the last
// message.
const QString MaybeListed
    = QStringLiteral("出品ボタンは押されましたが、その後の画面を確認できませんでした。\n"
                     "出品されている可能性がありますので、出品中のオークションを確認して下さい。\n\n"
                     "※アップロード画像とエクセルタイトルは戻していません。");
const QString SteppedBack = QStringLiteral("アップロード画像とエクセルタイトルは１出品戻されました。\n\n※注意"
                                           "：Yahooにアップロードされている画像はそのままです。");

// A link of the completion page: its text as first child (none: no child
// nodes at all) and its href.
struct Link {
    // Null builds a link with no child nodes and a null first child.
    const char* text;
    std::string href;
};

// The site as the driver sees it: a confirmation page whose inputs carry
// the given values; pressing one of them shows the completion page with
// the given links at the given address.
class FakeSite {
public:
    // The page starts at a preview address. Tag searches return the inputs only before a press and
    // the links only after it, anything else empty, so Exhibit pressed again on the completion
    // page finds no agree button.
    FakeSite()
    {
        browser.doc->set("url", Variant(QStringLiteral("http://auctions.kiotu.test/jp/show/preview")));
        browser.doc->on("getElementsByTagName", [this](const std::vector<Variant>& args) {
            std::string tag = args.at(0).ToUtf8();
            return V(FakeCollection(tag == "input" && !completed ? inputElements()
                    : tag == "A" && completed                    ? links()
                                                                 : std::vector<Variant> {}));
        });
    }

    // Each input's click records its index and marks the page completed. Unless the site holds the
    // completion, it also moves the document to completionUrl.
    std::vector<Variant> inputElements()
    {
        std::vector<Variant> items;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            FakePtr input = FakeElement({ { "value", Variant(QString::fromUtf8(inputs[i])) } });
            input->on("click", [this, i](const std::vector<Variant>&) {
                pressed.push_back(static_cast<int>(i));
                completed = true;
                if (holdsCompletion) {
                    // The confirmation page stays, the browser busy on the next.
                    browser.busyPolls = -1;
                    return Variant();
                }
                browser.doc->set("url", Variant(QString::fromStdString(completionUrl)));
                return Variant();
            });
            items.push_back(V(input));
        }
        return items;
    }

    // Builds each link with ChildNodes.length and firstChild matching its text: 1 and a text node,
    // or 0 and null.
    std::vector<Variant> links()
    {
        std::vector<Variant> items;
        for (const Link& link : completionLinks) {
            FakePtr a = FakeElement({ { "href", Variant(QString::fromStdString(link.href)) } });
            auto children = FakeDispatch::make();
            children->set("length", link.text ? 1 : 0);
            a->set("ChildNodes", V(children));
            auto text = FakeDispatch::make();
            text->set("nodeValue", link.text ? Variant(QString::fromUtf8(link.text)) : Variant::Null());
            a->set("firstChild", link.text ? V(text) : Variant::Null());
            items.push_back(V(a));
        }
        return items;
    }

    FakeBrowser browser;
    // An empty input comes before the agree button, so the default press is recorded as index 1.
    std::vector<const char*> inputs = { "", Agree };
    std::string completionUrl = CompletionUrl;
    std::vector<Link> completionLinks
        = { { "トップへ", "http://auctions.kiotu.test/jp" }, { ItemLink, ItemUrl } };
    std::vector<int> pressed;
    bool completed = false;
    bool holdsCompletion = false; // the site makes the listing but never answers
};

// The bar around the commands: logs its steps; asks the commands whether
// the last listing was agreed, as the window does.
struct FakeBar : ListingConfirmation::Bar {
    void EnableControls(bool enable) override { log.push_back(enable ? "unlock" : "lock"); }
    void SetBusyView(int mode) override { log.push_back("busy view " + std::to_string(mode)); }
    // Uses the real BrowserFailure::Tell on the driver's error and logs the way it returns. The
    // tests expect way 1 for the disconnection codes and way 2 for an exception.
    int HandleBrowserFailure() override
    {
        int way = BrowserFailure::Tell(browser->ErrorCode, browser->ErrorMessage);
        log.push_back("browser failure " + std::to_string(way));
        return way;
    }
    int UploadHistoryDepth() override { return historyDepth; }
    void PreviousUploadClick() override { log.push_back("previous upload"); }
    void PreviousTitleClick() override { log.push_back("previous title"); }
    // With no commands set, both answers are false; tests that build their own commands set it
    // only where a step back is checked.
    bool LastPicturesAgreed() override { return commands && commands->LastPicturesAgreed(); }
    bool LastRowAgreed() override { return commands && commands->LastRowAgreed(); }
    void FixExcelEditMode() override
    {
        log.push_back("fix edit mode");
        if (onFixEditMode)
            onFixEditMode();
    }
    void MovePointerMark(BarSteps::Mark mark) override
    {
        log.push_back(mark == BarSteps::Mark::Category ? "mark category" : "mark elsewhere");
    }
    void ShowPreview(const AnsiString& path) override { log.push_back("preview " + path); }
    // 3 is the picture index as of the press. The step-back test raises it to 4 or 5 to show
    // pictures uploaded since.
    int NextPictureIndex() override { return nextPicture; }

    IECtrl* browser = nullptr;
    ListingConfirmation* commands = nullptr;
    int historyDepth = 0;
    int nextPicture = 3;
    std::function<void()> onFixEditMode;
    std::vector<std::string> log;
};

// The attached workbook: its sheet's writes and its saves.
struct FakeBook {
    // Wires the three fakes into the TExcel handed to the commands. Each Save records how many
    // sheet calls had been logged by then, so {3} means one save after three writes.
    FakeBook()
    {
        excel.Sheet = V(sheet);
        excel.App = V(app);
        excel.Book = V(book);
        book->on("Save", [this](const std::vector<Variant>&) {
            savedWrites.push_back(sheet->logArgs.size());
            return Variant();
        });
    }

    // What the driver wrote into the sheet, by (row, column).
    std::map<std::pair<int, int>, std::string> writes() const
    {
        // Every logged sheet call is read as a Cells write of row, column and value; a later write
        // to the same cell replaces the earlier one.
        std::map<std::pair<int, int>, std::string> out;
        for (const auto& args : sheet->logArgs)
            out[{ args.at(0).ToInt(), args.at(1).ToInt() }] = args.at(2).ToUtf8();
        return out;
    }

    FakePtr sheet = FakeDispatch::make();
    FakePtr app = FakeDispatch::make();
    FakePtr book = FakeDispatch::make();
    TExcel excel;
    std::vector<std::size_t> savedWrites; // the sheet's writes so far at each save
};

class ListingConfirmationTest : public ::testing::Test {
protected:
    // commands is declared last, so the site, workbook, ints and preview path it is given are
    // already built. The clock is fixed so the time cell can be compared exactly.
    ListingConfirmationTest()
        : commands(
            { site.browser.driver, workbook.excel, excelOpen, currentRow, startRow, idColumn, previewFile },
            bar)
    {
        bar.browser = &site.browser.driver;
        bar.commands = &commands;
        commands.Clock = [] { return QDateTime(QDate(2026, 3, 7), QTime(21, 5, 2)); };
    }

    std::map<std::pair<int, int>, std::string> sheetWrites() const { return workbook.writes(); }

    std::vector<QString> texts() const
    {
        std::vector<QString> out;
        for (const MessageRecord& m : messages.messages)
            out.push_back(m.text);
        return out;
    }

    bool logged(const std::string& step) const
    {
        return std::find(bar.log.begin(), bar.log.end(), step) != bar.log.end();
    }

    FakeSite site;
    FakeBook workbook;
    // An alias for the fake sheet, so tests inject Cells failures and read its write log directly.
    FakePtr& sheet = workbook.sheet;
    RecordingMessageSink messages;
    FakeBar bar;
    // currentRow 8 and startRow 5: the listed row is the one above the current row, 7.
    int excelOpen = 1, currentRow = 8, startRow = 5, idColumn = 1;
    AnsiString previewFile = "/pictures/next.jpg";
    ListingConfirmation commands;
};

// The agree at index 1 is pressed. Row 7 gets the id and the address, each with a leading
// apostrophe, and the time in column 3, saved once after the three writes. The current row is not
// moved, and the bar shows the next picture's preview.
TEST_F(ListingConfirmationTest, ExhibitPressesAgreeWritesTheListedRowAndSavesIt)
{
    commands.ExhibitClick();

    EXPECT_TRUE(messages.messages.empty()) << texts().front().toStdString();
    EXPECT_EQ(site.pressed, std::vector<int> { 1 });
    EXPECT_EQ(sheetWrites(),
        (std::map<std::pair<int, int>, std::string> {
            // the site's identifier and address with the text prefix
            { { 7, 1 }, "'t100000001" }, { { 7, 3 }, "2026/03/07 21:05:02" },
            { { 7, 18 }, "'" + ItemUrl } }));
    EXPECT_EQ(workbook.savedWrites, std::vector<std::size_t> { 3 }); // once, after the three cells
    EXPECT_EQ(currentRow, 8);
    EXPECT_EQ(bar.log,
        (std::vector<std::string> { "lock", "mark category", "preview /pictures/next.jpg", "unlock" }));
}

// Index 2 is the last agree in page order; the empty input and the input with another label are
// skipped. ConfirmListing returns 0 on success.
TEST_F(ListingConfirmationTest, OfSeveralAgreeButtonsTheLastInPageOrderIsPressed)
{
    site.inputs = { Agree, "", Agree, "確認する" };
    EXPECT_EQ(commands.ConfirmListing(), 0);
    EXPECT_EQ(site.pressed, std::vector<int> { 2 });
}

// A link ending in "/" has an empty last segment, so the id cell is written empty while the
// address is written whole. Of two item links only the first is used, and no warning follows.
TEST_F(ListingConfirmationTest, LinkEndingInSlashWritesAnEmptyIdAndTheWholeAddress)
{
    const std::string address = "http://page.auctions.kiotu.test/jp/auction/t100000001/";
    site.completionLinks
        = { { ItemLink, address }, { ItemLink, "http://page.auctions.kiotu.test/jp/auction/t100000009" } };

    commands.ExhibitClick();

    EXPECT_EQ(sheetWrites().at({ 7, 1 }), "");
    EXPECT_EQ(sheetWrites().at({ 7, 18 }), "'" + address); // the first of two item links
    EXPECT_TRUE(messages.messages.empty()) << "the completion page was seen";
}

// Each way the completion page can fail to give the item link: its
// message, then the listing said to be possibly made; an empty identifier
// and address, and the time still written.
TEST_F(ListingConfirmationTest, CompletionPageFaultsWriteEmptyIdAndAddressWithTheTime)
{
    struct Case {
        const char* name;
        std::string url;
        std::vector<Link> links;
        bool tagSearchFails;
        QString message; // "" for none
    };
    // Wrong addresses and missing links give WrongPage, and an unreadable tag search gives
    // NoBrowserData. A missing item link, a link without text and a padded text give no message of
    // their own, since the text must match exactly.
    const Case cases[] = {
        { "not the completion page", "http://auctions.kiotu.test/jp/config/done", { { ItemLink, ItemUrl } },
            false, WrongPage },
        { "another site's completion", "http://auctions.other.test/jp/config/submit",
            { { ItemLink, ItemUrl } }, false, WrongPage },
        { "links unreadable", CompletionUrl, { { ItemLink, ItemUrl } }, true, NoBrowserData },
        { "no links", CompletionUrl, {}, false, WrongPage },
        { "no item link", CompletionUrl, { { "トップへ", "http://auctions.kiotu.test/jp" } }, false,
            QString() },
        { "text not the first child", CompletionUrl, { { nullptr, ItemUrl } }, false, QString() },
        { "text padded", CompletionUrl, { { " このオークションの商品ページを見る", ItemUrl } }, false,
            QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own site, book, bar and commands, so no failure carries over. With
        // current row 3 and start row 2 the listed row is 2.
        FakeSite page;
        page.completionUrl = c.url;
        page.completionLinks = c.links;
        FakeBook book;
        FakeBar bar;
        bar.browser = &page.browser.driver;
        RecordingMessageSink shown;
        int open = 1, current = 3, start = 2, id = 1;
        AnsiString preview;
        ListingConfirmation command(
            { page.browser.driver, book.excel, open, current, start, id, preview }, bar);
        // Only the search for links fails, returning null; inputs are still found, so the press
        // happens first.
        if (c.tagSearchFails)
            page.browser.doc->on("getElementsByTagName", [&page](const std::vector<Variant>& args) {
                if (args.at(0).ToUtf8() == "A")
                    return Variant::Null();
                return V(FakeCollection(page.inputElements()));
            });

        command.ExhibitClick();

        ASSERT_EQ(shown.messages.size(), c.message.isEmpty() ? 1u : 2u);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(shown.messages[0].text, c.message);
            EXPECT_TRUE(shown.messages[0].plain);
        }
        EXPECT_EQ(shown.messages.back().text, MaybeListed);
        EXPECT_EQ(shown.messages.back().caption, QStringLiteral("警告"));
        auto writes = book.writes();
        ASSERT_EQ(writes.size(), 3u);
        EXPECT_EQ(writes[std::make_pair(2, 1)], "");
        // The clock is not fixed here, so only the time's length is checked: 19 characters, the
        // same length as the fixed time in the other tests.
        EXPECT_EQ(writes[std::make_pair(2, 3)].size(), 19u);
        EXPECT_EQ(writes[std::make_pair(2, 18)], "");
        EXPECT_EQ(book.savedWrites, std::vector<std::size_t> { 3 });
        EXPECT_EQ(bar.log.back(), "unlock");
    }
}

// The site makes the listing but holds its completion page: both waits
// run out on the confirmation page's address, and the seller is told that
// the listing may exist after the page's own messages.
TEST_F(ListingConfirmationTest, CompletionPageThatDoesNotComeTellsTheListingMayBeMade)
{
    // Sleeps are recorded rather than made; the scoped override restores the time source when the
    // test ends.
    RecordingTime time;
    ScopedCurrent<TimeSource> useTime(time);
    site.holdsCompletion = true;
    bar.historyDepth = 1;

    commands.ExhibitClick();

    EXPECT_EQ(site.pressed, std::vector<int> { 1 });
    const QString timedOut = QStringLiteral("タイムアウトです");
    // Each wait times out with its own message, before the wrong-page and maybe-listed messages.
    EXPECT_EQ(texts(), (std::vector<QString> { timedOut, timedOut, WrongPage, MaybeListed }));
    EXPECT_EQ(time.sleptMilliseconds(), 20000); // the click's and the read's waits of 10 s
    EXPECT_EQ(sheetWrites(),
        (std::map<std::pair<int, int>, std::string> {
            { { 7, 1 }, "" }, { { 7, 3 }, "2026/03/07 21:05:02" }, { { 7, 18 }, "" } }));
    EXPECT_EQ(bar.log,
        (std::vector<std::string> { "lock", "mark category", "preview /pictures/next.jpg", "unlock" }));
    // Even with history to step back, the held listing is kept: the press happened, so
    // StepBackLastListing takes nothing and returns false.
    EXPECT_FALSE(bar.StepBackLastListing(currentRow, startRow)) << "the listing is kept";
}

// An empty page and an agree text with a trailing space both leave nothing to press. The only
// message is WrongScreen; nothing is written or saved, and the lock is released.
TEST_F(ListingConfirmationTest, WithoutAnAgreeButtonNothingIsPressedOrWritten)
{
    for (const std::vector<const char*>& inputs :
        { std::vector<const char*> {}, { "確認する", "利用規約とガイドラインに同意して出品する " } }) {
        site.inputs = inputs;
        messages.messages.clear();
        bar.log.clear();

        commands.ExhibitClick();

        EXPECT_EQ(texts(), std::vector<QString> { WrongScreen });
        EXPECT_TRUE(site.pressed.empty());
        EXPECT_TRUE(sheet->logArgs.empty());
        EXPECT_TRUE(workbook.savedWrites.empty());
        EXPECT_EQ(bar.log, (std::vector<std::string> { "lock", "unlock" }));
    }
}

// Exhibit pressed again once the completion page shows.
TEST_F(ListingConfirmationTest, SecondExhibitOnTheCompletionPageWritesNothingMore)
{
    // After the first exhibit the page shows links only, so the second exhibit finds no agree. The
    // write log is cleared to prove it writes nothing.
    commands.ExhibitClick();
    sheet->logArgs.clear();

    commands.ExhibitClick();

    EXPECT_EQ(texts(), std::vector<QString> { WrongScreen });
    EXPECT_TRUE(sheet->logArgs.empty());
}

TEST_F(ListingConfirmationTest, BrowserFailureBeforeTheAgreeStepsTheLastListingBack)
{
    struct Case {
        HRESULT code;
        std::vector<std::string> log;
        QString warning;
    };
    const Case cases[] = {
        { HResult::ServerUnavailable,
            { "lock", "browser failure 1", "previous upload", "previous title", "mark category", "unlock" },
            Disconnected },
        { HResult::Disconnected,
            { "lock", "browser failure 1", "previous upload", "previous title", "mark category", "unlock" },
            Disconnected },
        { HResult::Exception,
            { "lock", "browser failure 2", "busy view 1", "previous upload", "previous title",
                "mark category", "unlock" },
            QStringLiteral("次のエラーによりInternet Explorerの操作に失敗しました。\n\n"
                           "ブラウザのページで操作を実行できませんでした（エラーコード 0x80020009）。") },
    };
    // A tag search that fails before the press goes to the bar's failure handling. The last
    // listing's pictures and title are then stepped back, followed by the information message, and
    // no cell is written. Disconnection codes take way 1; an exception takes way 2, shows busy
    // view 1 and is worded with the code's gist.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        messages.messages.clear();
        bar.log.clear();
        bar.historyDepth = 1;
        site.browser.doc->fail("getElementsByTagName", c.code);

        commands.ExhibitClick();

        ASSERT_EQ(messages.messages.size(), 2u);
        EXPECT_EQ(messages.messages[0].text, c.warning);
        EXPECT_EQ(messages.messages[0].caption, QStringLiteral("警告"));
        EXPECT_EQ(messages.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(messages.messages[1].text, SteppedBack);
        EXPECT_EQ(messages.messages[1].caption, QStringLiteral("情報"));
        EXPECT_EQ(messages.messages[1].icon, MessageIcon::Information);
        EXPECT_EQ(bar.log, c.log);
        EXPECT_TRUE(sheet->logArgs.empty());
    }
}

TEST_F(ListingConfirmationTest, StepBackTakesOnlyWhatTheLastListingLeft)
{
    // Called directly, ConfirmListing locks nothing. With no upload history and the current row at
    // the start row there is nothing to take, so neither step back is logged, yet the stepped-back
    // message still ends the failure.
    site.browser.doc->fail("getElementsByTagName", HResult::Disconnected);
    bar.historyDepth = 0;
    currentRow = startRow;

    EXPECT_EQ(commands.ConfirmListing(), -1);

    EXPECT_EQ(bar.log, (std::vector<std::string> { "browser failure 1", "mark category" }));
    EXPECT_EQ(texts().back(), SteppedBack);
}

// A relisting's press is no listing of the workbook's: the listing sent
// since is still stepped back after a failure.
TEST_F(ListingConfirmationTest, RelistingStepsNothingBackAndLeavesTheListingsStepBack)
{
    bar.historyDepth = 2;
    // The relisting's own press succeeds; resetting completed shows the inputs again for the next
    // call.
    EXPECT_EQ(commands.ConfirmListing(ListingConfirmation::AfterFailure::KeepListing), 0);
    site.completed = false;
    site.browser.doc->fail("getElementsByTagName", HResult::ServerUnavailable);

    // A relisting's failure only reports the disconnection and steps nothing back. The listing
    // press that follows still steps back the last listing.
    EXPECT_EQ(commands.ConfirmListing(ListingConfirmation::AfterFailure::KeepListing), -1);
    EXPECT_EQ(bar.log, std::vector<std::string> { "browser failure 1" });
    EXPECT_EQ(texts(), std::vector<QString> { Disconnected });

    EXPECT_EQ(commands.ConfirmListing(), -1);
    EXPECT_TRUE(logged("previous upload"));
    EXPECT_TRUE(logged("previous title"));
}

// After the press, only what a later upload sent is stepped back: the
// pictures of an upload that stopped after them, the row and pictures of a
// listing sent in full.
TEST_F(ListingConfirmationTest, StepBackAfterAnAgreeTakesOnlyWhatCameAfterIt)
{
    struct Case {
        const char* name;
        int nextPicture;
        int currentRow;
        std::vector<std::string> log;
        bool told;
    };
    const Case cases[] = {
        { "nothing since the press", 3, 8, {}, false },
        { "an upload stopped after its pictures", 4, 8, { "previous upload" }, true },
        { "the next listing sent", 5, 9, { "previous upload", "previous title" }, true },
    };
    // After the press the bar holds picture index 3 and row 8. StepBackLastListing compares them
    // with the current values: a higher picture index alone steps back the upload, and a higher
    // row as well also steps back the title. The return value says whether the seller was told.
    commands.ExhibitClick();
    ASSERT_EQ(site.pressed.size(), 1u);
    bar.historyDepth = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar.nextPicture = c.nextPicture;
        currentRow = c.currentRow;
        bar.log.clear();
        messages.messages.clear();

        EXPECT_EQ(bar.StepBackLastListing(currentRow, startRow), c.told);

        EXPECT_EQ(bar.log, c.log);
        EXPECT_EQ(texts(), c.told ? std::vector<QString> { SteppedBack } : std::vector<QString> {});
    }
}

TEST_F(ListingConfirmationTest, WriteBackWaitsOutTheSellersCellEdit)
{
    // The first write is rejected as busy. The fix handler clears the failure, so the retried
    // write succeeds with no message and one save.
    sheet->fail("Cells", HResult::CallRejected);
    bar.onFixEditMode = [this] { sheet->unfail("Cells"); };

    commands.ExhibitClick();

    EXPECT_TRUE(messages.messages.empty()) << texts().front().toStdString();
    EXPECT_EQ(std::count(bar.log.begin(), bar.log.end(), "fix edit mode"), 1);
    EXPECT_EQ(sheetWrites().at({ 7, 1 }), "'t100000001");
    EXPECT_EQ(workbook.savedWrites.size(), 1u);
}

// The listing is made but its row cannot keep it: the seller is told what
// to note, and nothing is stepped back.
TEST_F(ListingConfirmationTest, WriteBackThatCannotBeKeptTellsTheIdAndAddress)
{
    struct Case {
        const char* name;
        const char* member; // of the sheet or the book
        bool ofBook;
        HRESULT code;
        std::size_t writes;
    };
    // A failing Cells stops at the first write; a failing Save comes after all three writes.
    const Case cases[] = {
        { "office gone", "Cells", false, HResult::ServerUnavailable, 1 },
        { "workbook closed", "Cells", false, HResult::NullObject, 1 },
        { "save refused (read-only)", "Save", true, HResult::AccessDenied, 3 },
        { "save past its limit", "Save", true, HResult::Pending, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSite page;
        FakeBook book;
        (c.ofBook ? book.book : book.sheet)->fail(c.member, c.code);
        FakeBar bar;
        bar.browser = &page.browser.driver;
        RecordingMessageSink shown;
        int open = 1, current = 8, start = 5, id = 1;
        AnsiString preview = "/pictures/next.jpg";
        ListingConfirmation command(
            { page.browser.driver, book.excel, open, current, start, id, preview }, bar);
        bar.commands = &command;
        bar.historyDepth = 1;

        command.ExhibitClick();

        // The message names row 7, the id and the address for the seller to note. It carries the
        // code's gist from ErrorText::Office but not the raw exception text, and gives no picture
        // step-back advice.
        EXPECT_EQ(book.sheet->logArgs.size(), c.writes);
        ASSERT_EQ(shown.messages.size(), 1u);
        const MessageRecord& told = shown.messages[0];
        EXPECT_EQ(told.caption, QStringLiteral("EXCELのエラー"));
        EXPECT_TRUE(told.text.contains(QStringLiteral("7行目"))) << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(QStringLiteral("t100000001"))) << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(QString::fromStdString(ItemUrl))) << told.text.toStdString();
        EXPECT_FALSE(told.text.contains(QStringLiteral("画像を１出品分戻す"))) << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(ErrorText::Office(c.code, QString())))
            << "the error's gist in Japanese";
        EXPECT_FALSE(told.text.contains(QStringLiteral("fake failure"))) << told.text.toStdString();
        EXPECT_EQ(bar.log,
            (std::vector<std::string> { "lock", "mark category", "preview /pictures/next.jpg", "unlock" }));
        // An item set on a browser lost meanwhile keeps this listing too.
        EXPECT_FALSE(bar.StepBackLastListing(current, start));
    }
}

// With the current row at the start row, no row has been listed since the start, so nothing is
// written. The press is still made, and the id ends the seller's message.
TEST_F(ListingConfirmationTest, NoRowListedSinceTheStartRowWritesNothing)
{
    currentRow = startRow = 2; // the row above is the header row

    commands.ExhibitClick();

    EXPECT_EQ(site.pressed, std::vector<int> { 1 });
    EXPECT_TRUE(sheet->logArgs.empty());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(
        messages.messages[0].text.startsWith(QStringLiteral("開始行からまだアップロードしていないため")));
    EXPECT_TRUE(messages.messages[0].text.endsWith(QStringLiteral("t100000001")));
    EXPECT_EQ(bar.log,
        (std::vector<std::string> { "lock", "mark category", "preview /pictures/next.jpg", "unlock" }));
}

TEST_F(ListingConfirmationTest, WithoutWorkbookOrNextPictureOnlyTheListingIsConfirmed)
{
    // With no workbook and no next picture only the press is made: no message, no write and no
    // preview.
    excelOpen = 0;
    previewFile.clear();

    commands.ExhibitClick();

    EXPECT_EQ(site.pressed, std::vector<int> { 1 });
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(sheet->logArgs.empty());
    EXPECT_EQ(bar.log, (std::vector<std::string> { "lock", "mark category", "unlock" }));
}

TEST_F(ListingConfirmationTest, AWorkbookTheBarLetGoOfStopsTheExhibitBeforeAnythingIsPressed)
{
    // Started set with excelOpen at 0 is the state of a workbook the bar let go of. The exhibit
    // stops at once with a message, before the lock.
    workbook.excel.Started = 1;
    excelOpen = 0;

    commands.ExhibitClick();

    EXPECT_TRUE(site.pressed.empty());
    EXPECT_EQ(texts(), std::vector<QString> { QStringLiteral("Excelを起動してください") });
    EXPECT_TRUE(sheet->logArgs.empty());
    EXPECT_TRUE(bar.log.empty()) << "nothing locked, nothing stepped back";
}

// The browser fails after the agree press: the listing may exist, so the
// seller is told to check it; nothing is stepped back; the row gets the
// time.
TEST_F(ListingConfirmationTest, BrowserLostAfterTheAgreeStepsNothingBack)
{
    struct Case {
        const char* name;
        std::function<void(FakeSite&)> lose; // when the agree is pressed
        int exhibits;
    };
    const Case cases[] = {
        { "while the completion page is awaited",
            [](FakeSite& page) { page.browser.ie->fail("busy", HResult::ServerUnavailable); }, 1 },
        { "while its address is read",
            [](FakeSite& page) { page.browser.doc->fail("url", HResult::Disconnected); }, 1 },
        { "exhibit pressed again after it",
            [](FakeSite& page) {
                page.browser.doc->fail("url", HResult::Disconnected);
                page.browser.doc->fail("getElementsByTagName", HResult::Disconnected);
            },
            2 },
    };
    // Each case's agree click injects a disconnection at a different point after the press. Every
    // exhibit then reports it along with the maybe-listed warning and never steps back. The row's
    // time is written with an empty id.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSite page;
        page.inputs = { Agree };
        // The replaced tag search offers one agree input whose click runs the case's failure. In
        // the third case the second exhibit's search fails too, yet nothing is stepped back, since
        // the last listing was already pressed.
        page.browser.doc->on("getElementsByTagName", [&page, &c](const std::vector<Variant>&) {
            auto input = FakeElement({ { "value", Variant(QString::fromUtf8(Agree)) } });
            input->on("click", [&page, &c](const std::vector<Variant>&) {
                c.lose(page);
                return Variant();
            });
            return V(FakeCollection({ V(input) }));
        });
        FakeBook book;
        FakeBar bar;
        bar.browser = &page.browser.driver;
        bar.historyDepth = 1;
        RecordingMessageSink shown;
        int open = 1, current = 8, start = 5, id = 1;
        AnsiString preview;
        ListingConfirmation command(
            { page.browser.driver, book.excel, open, current, start, id, preview }, bar);
        command.Clock = [] { return QDateTime(QDate(2026, 3, 7), QTime(21, 5, 2)); };
        bar.commands = &command;
        for (int i = 0; i < c.exhibits; ++i)
            command.ExhibitClick();

        EXPECT_EQ(std::count(bar.log.begin(), bar.log.end(), "previous upload"), 0);
        EXPECT_EQ(std::count(bar.log.begin(), bar.log.end(), "previous title"), 0);
        EXPECT_EQ(std::count(bar.log.begin(), bar.log.end(), "browser failure 1"), c.exhibits);
        std::vector<QString> told;
        for (const MessageRecord& m : shown.messages)
            told.push_back(m.text);
        std::vector<QString> expected;
        for (int i = 0; i < c.exhibits; ++i)
            expected.insert(expected.end(), { Disconnected, MaybeListed });
        EXPECT_EQ(told, expected);
        auto writes = book.writes();
        EXPECT_EQ(writes.size(), 3u);
        EXPECT_EQ(writes[std::make_pair(7, 1)], "");
        EXPECT_EQ(writes[std::make_pair(7, 3)], "2026/03/07 21:05:02");
        // One save: the second exhibit writes no further row.
        EXPECT_EQ(book.savedWrites.size(), 1u);
        EXPECT_EQ(bar.log.back(), "unlock");
    }
}

} // namespace
