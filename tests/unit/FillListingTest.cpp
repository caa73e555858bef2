/*
 * Tests the bar's listing fill against a fake browser page. FakeListingPage answers the automation
 * calls for forms, elements by name and by id, the add-row buttons and the submit button, while
 * define loads field definitions that include some the fill must pass over. The FillListing
 * fixture builds the main window with its timers stopped, a fixed clock and a chosen closing slot;
 * tests then press the item-set command or call FillListingForm and AddFormBlocks directly.
 * Results are read back from element values, the names focused, the key events recorded, the
 * submit count and the messages shown.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/TMain.h"
#include "app/TRadioGroup.h"
#include "app/commands/TShuppinFields.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingKeySink.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/unit/IECtrlFakes.h"

namespace {

// A listing page as the browser driver sees it: one form (optionally after
// an empty one) whose elements answer by name, the page's names for
// getElementsByName, the add-row buttons and the submit button by id.
class FakeListingPage {
public:
    // emptyFormFirst puts a form with no inputs before the real one, so a fill that simply takes
    // the first form finds nothing to set.
    explicit FakeListingPage(bool emptyFormFirst = false)
    {
        populate();

        // item takes a name and an optional index among elements of that name; e.g.
        // item("Shipping", 1) is the second Shipping element, and an unknown name or an index past
        // the end answers null.
        form->on("item", [this](const std::vector<Variant>& args) {
            auto found = named.find(args.at(0).ToUtf8());
            std::size_t index = args.size() > 1 ? args[1].ToInt() : 0;
            if (found == named.end() || index >= found->second.size())
                return Variant::Null();
            return V(found->second[index]);
        });
        // Inputs are listed from order, not from named, so dropping a name from order alone leaves
        // the element reachable by name but outside the form's inputs.
        form->on("getElementsByTagName", [this](const std::vector<Variant>&) {
            std::vector<Variant> inputs;
            for (const std::string& name : order)
                inputs.push_back(V(FakeElement({ { "name", Variant(QString::fromStdString(name)) } })));
            return V(FakeCollection(inputs));
        });
        std::vector<Variant> forms;
        if (emptyFormFirst) {
            auto empty = FakeDispatch::make();
            empty->on(
                "getElementsByTagName", [](const std::vector<Variant>&) { return V(FakeCollection({})); });
            empty->on("item", [](const std::vector<Variant>&) { return Variant::Null(); });
            forms.push_back(V(empty));
        }
        forms.push_back(V(form));
        auto all = FakeDispatch::make();
        all->on("tags", [forms](const std::vector<Variant>&) { return V(FakeCollection(forms)); });

        FakePtr doc = browser.doc;
        doc->set("all", V(all));
        doc->on("getElementsByTagName",
            [forms](const std::vector<Variant>&) { return V(FakeCollection(forms)); });
        // Answers from named directly, whether or not the element is among the form's inputs.
        doc->on("getElementsByName", [this](const std::vector<Variant>& args) {
            auto found = named.find(args.at(0).ToUtf8());
            std::vector<Variant> items;
            if (found != named.end())
                for (const FakePtr& e : found->second)
                    items.push_back(V(e));
            return V(FakeCollection(items));
        });
        doc->on("getElementById", [this](const std::vector<Variant>& args) {
            auto found = ids.find(args.at(0).ToUtf8());
            return found == ids.end() ? Variant::Null() : V(found->second);
        });
        // Each add-row button appends the next numbered element of its stem when clicked.
        ids["auc_add_bkform"] = rowButton("BankName");
        ids["auc_add_pyform"] = rowButton("PayName");
        ids["auc_submit1"] = FakeDispatch::make();
        ids["auc_submit1"]->on("click", [this](const std::vector<Variant>&) {
            ++submits;
            return Variant();
        });
    }

    // The page's elements as it first shows them.
    void populate()
    {
        // Resets everything a fill changes so table cases can start again from the first view; the
        // ids and the handlers set in the constructor are left as they are.
        named.clear();
        order.clear();
        focused.clear();
        submits = 0;
        browser.doc->set(
            "url", Variant(QStringLiteral("http://auctions.kiotu.test/jp/show/submit?category=1001")));
        for (const char* name :
            { "salesmode_auction", "StartPrice", "BidOrBuyPrice", "Quantity", "ItemStatus", "AutoExtension",
                "EarlyClosing", "ClosingDate", "ClosingTime", "BankName1", "PayName1" })
            add(name);
        // Two Shipping elements make one group of options sharing a name, chosen by index.
        add("Shipping");
        add("Shipping");
        // EarlyClosing starts checked so that the OFF definition visibly clears it.
        element("EarlyClosing")->set("checked", true);
    }

    FakePtr add(const std::string& name)
    {
        auto e = FakeDispatch::make();
        e->set("value", Variant(QString())).set("checked", false).set("SelectedIndex", 0);
        e->on("focus", [this, name](const std::vector<Variant>&) {
            focused.push_back(name);
            return Variant();
        });
        // Elements of one name pile up in named in the order added, and order gains one entry per
        // element.
        named[name].push_back(e);
        order.push_back(name);
        return e;
    }
    void remove(const std::string& name)
    {
        named.erase(name);
        // Erase-remove drops every entry of the name, so both Shipping entries go at once.
        order.erase(std::remove(order.begin(), order.end(), name), order.end());
    }
    FakePtr element(const std::string& name, int i = 0) { return named.at(name).at(i); }
    std::string value(const std::string& name) { return element(name)->value("value").ToUtf8(); }
    bool checked(const std::string& name, int i = 0) { return element(name, i)->value("checked").ToBool(); }
    int selected(const std::string& name) { return element(name)->value("SelectedIndex").ToInt(); }
    // Counts consecutive numbered rows from 1 upward, e.g. BankName1 and BankName2 present give 2;
    // a gap ends the count.
    int rows(const std::string& stem)
    {
        int n = 0;
        while (named.count(stem + std::to_string(n + 1)))
            ++n;
        return n;
    }

    // Points the driver at the fake browser's objects, so the code under test talks to this page.
    void attach(IECtrl& driver)
    {
        driver.IE = browser.driver.IE;
        driver.Document = browser.driver.Document;
    }

    FakeBrowser browser;
    FakePtr form = FakeDispatch::make();
    std::map<std::string, std::vector<FakePtr>> named;
    std::vector<std::string> order;
    std::map<std::string, FakePtr> ids;
    std::vector<std::string> focused;
    int submits = 0;

private:
    // The click adds the row after the last consecutive one, e.g. with only BankName1 present it
    // adds BankName2.
    FakePtr rowButton(const std::string& stem)
    {
        auto button = FakeDispatch::make();
        button->on("click", [this, stem](const std::vector<Variant>&) {
            add(stem + std::to_string(rows(stem) + 1));
            return Variant();
        });
        return button;
    }
};

// The practice page's definitions, with a few a fill must pass over.
void define(TShuppinFields& fields)
{
    struct D {
        const char* name;
        int kind;
        const char* value;
    };
    // The last four are entries a fill must skip: a name not on the page, an unfamiliar kind, an
    // empty name, and an empty value for Quantity, which therefore keeps 1.
    const D definitions[] = {
        { "StartPrice", 0, "1000" },
        { "BidOrBuyPrice", 0, "3000" },
        { "Quantity", 0, "1" },
        { "ItemStatus", 2, "2" },
        { "Shipping", 3, "1" },
        { "AutoExtension", 1, "ON" },
        { "EarlyClosing", 1, "OFF" },
        { "BankName1", 0, "練習銀行 本店 普通 1111111" },
        { "BankName2", 0, "練習銀行 本店 普通 2222222" },
        { "BankName3", 0, "練習銀行 本店 普通 3333333" },
        { "PayName1", 0, "現金書留" },
        { "PayName2", 0, "代金引換" },
        { "NotOnThePage", 0, "x" },
        { "Quantity", 4, "9" },
        { "", 0, "orphan" },
        { "Quantity", 0, "" },
    };
    fields.Definitions.clear();
    // Values are converted from UTF-8 to CP932, so the bank names compare equal when read back
    // from the page as UTF-8.
    for (const D& d : definitions)
        fields.Definitions.push_back({ d.name, d.kind, Cp932::fromUtf8(d.value) });
    // Count is kept equal to the number of definitions just loaded.
    fields.Count = static_cast<int>(fields.Definitions.size());
    fields.DefinitionsAllocated = 1;
    fields.StartPriceIndex = 0;
    fields.BuyPriceIndex = 1;
    fields.TitleName = "Title";
    fields.DescriptionName = "Description";
    // Three bank rows and two payment rows are wanted while the page starts with one of each, so
    // the fill must press the bank button twice and the payment button once.
    fields.BankNameNum = 3;
    fields.SonotaKessaiNum = 2;
    fields.BankDefaultNum = 1;
    fields.KessaiDefaultNum = 1;
}

// Counts the recorded key events that equal event exactly, e.g. "+UP".
int count(const RecordingKeySink& keys, const std::string& event)
{
    int n = 0;
    for (const std::string& e : keys.events)
        n += e == event;
    return n;
}

// The bar without its start-up sequence, on a fake page, with a closing
// slot chosen (date 3, hour 5, sway off).
class FillListing : public ::testing::Test {
public:
    FillListing()
    {
        InitMainFormTables();
        // Both timers are stopped so no timed step runs against the fake page during a test.
        main.Timer1->stop();
        main.Timer3->stop();
        main.ShuppinFields = new TShuppinFields(&main.Browser);
        main.ShuppinFields->SendKey = &sender;
        define(*main.ShuppinFields);
        main.BrowserWnd = windows.addWindow(QStringLiteral("Browser"), RECT { 0, 0, 800, 600 });
        page.attach(main.Browser);
        // A fixed clock keeps the listed closing dates, and so the key strokes needed to reach
        // one, the same on every run.
        QDateTime noon(QDate(2026, 12, 14), QTime(12, 0));
        main.Slots.SetClock([noon] { return noon; });
        main.FillClosingDates();
        main.FillAllClosingHours();
        main.ClosingDate->setCurrentIndex(3);
        main.ClosingTime->setCurrentIndex(5);
        main.TimeSway->SetItemIndex(1);
    }

    QString lastMessage() const
    {
        // Empty when nothing was shown, so a test can print it in failure output without checking
        // first.
        return messages.messages.empty() ? QString() : messages.messages.back().text;
    }

    // Declared before main, so these exist when main is built and are destroyed only after it.
    FakeWindowSystem windows;
    RecordingKeySink keys;
    RecordingMessageSink messages;
    TSendKeyKio sender;
    FakeListingPage page;
    TMain main;
};

} // namespace

TEST_F(FillListing, ItemSetWritesEveryDefinitionTheSlotAndSends)
{
    main.SetShuppinClick(nullptr);

    EXPECT_TRUE(messages.messages.empty()) << lastMessage().toStdString();
    EXPECT_EQ(page.value("StartPrice"), "1000");
    EXPECT_EQ(page.value("BidOrBuyPrice"), "3000");
    EXPECT_EQ(page.value("Quantity"), "1");
    EXPECT_EQ(page.selected("ItemStatus"), 2);
    EXPECT_FALSE(page.checked("Shipping", 0));
    EXPECT_TRUE(page.checked("Shipping", 1));
    EXPECT_TRUE(page.checked("AutoExtension"));
    EXPECT_FALSE(page.checked("EarlyClosing"));
    // Two bank rows and one payment row were added, and then filled.
    EXPECT_EQ(page.rows("BankName"), 3);
    EXPECT_EQ(page.rows("PayName"), 2);
    // The default counts rise to the row counts reached, which is why the second press below finds
    // no row to add.
    EXPECT_EQ(main.ShuppinFields->BankDefaultNum, 3);
    EXPECT_EQ(main.ShuppinFields->KessaiDefaultNum, 2);
    EXPECT_EQ(page.value("BankName3"), "練習銀行 本店 普通 3333333");
    EXPECT_EQ(page.value("PayName2"), "代金引換");
    // The sales mode by a space, the date by key strokes, the hour by index.
    EXPECT_EQ(page.focused, (std::vector<std::string> { "salesmode_auction", "ClosingDate" }));
    EXPECT_EQ(count(keys, "+SPACE"), 1);
    // These counts follow from the fixed clock and date index 3; changing either changes them.
    EXPECT_EQ(count(keys, "+UP"), 8);
    EXPECT_EQ(count(keys, "+DOWN"), 3);
    EXPECT_EQ(page.selected("ClosingTime"), 5);
    EXPECT_EQ(page.submits, 1);
    EXPECT_TRUE(main.SetShuppin->isEnabled());
    // After a send the animation mark sits at the listing position.
    EXPECT_EQ(main.Animate1->pos(), QPoint(main.ExhibitMarkLeft, main.ExhibitMarkTop));

    // The raised row counts stay: a second item set adds nothing.
    main.SetShuppinClick(nullptr);
    EXPECT_EQ(page.rows("BankName"), 3);
    EXPECT_EQ(page.rows("PayName"), 2);
}

TEST_F(FillListing, AnIndexThatIsNoNumberStopsTheItemSetBeforeAnyRowIsAdded)
{
    // Every list definition gets a value that is not a whole number, so the check that runs before
    // rows are added fails and nothing on the page changes.
    for (fl& definition : main.ShuppinFields->Definitions)
        if (definition.Kind == TShuppinFields::KindCombo)
            definition.Value = "2x";
    main.SetShuppinClick(nullptr);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("2x"))) << lastMessage().toStdString();
    EXPECT_EQ(page.rows("BankName"), 1);
    EXPECT_EQ(page.rows("PayName"), 1);
    EXPECT_EQ(main.ShuppinFields->BankDefaultNum, 1);
    EXPECT_EQ(main.ShuppinFields->KessaiDefaultNum, 1);
    EXPECT_TRUE(page.focused.empty());
    EXPECT_EQ(page.submits, 0);
    EXPECT_TRUE(main.SetShuppin->isEnabled());
}

TEST_F(FillListing, AWorkbookTheBarLetGoOfStopsTheItemSetBeforeAnythingIsWritten)
{
    // Started set while ExcelOpen is 0 is a spreadsheet still held whose workbook is no longer
    // read; Started is set back to 0 at the end.
    main.Excel.Started = 1; // Excel still held, the workbook no longer read
    main.ExcelOpen = 0;
    main.SetShuppinClick(nullptr);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(lastMessage(), QStringLiteral("Excelを起動してください"));
    EXPECT_EQ(page.value("StartPrice"), "");
    EXPECT_EQ(page.submits, 0);
    EXPECT_TRUE(main.SetShuppin->isEnabled());
    main.Excel.Started = 0;
}

TEST_F(FillListing, NothingSentWhenSendingIsOff)
{
    // Index 1 of the send selector turns sending off: the form is filled but not submitted and no
    // message is shown.
    main.SendSelect->SetItemIndex(1);
    main.SetShuppinClick(nullptr);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(page.value("Quantity"), "1");
    EXPECT_EQ(page.submits, 0);
}

TEST_F(FillListing, CheckValuesOtherThanOnAndOffChangeNothing)
{
    // Only exact ON and OFF change a box; "on" and "Off" leave both boxes as populate left them.
    main.ShuppinFields->Definitions[5].Value = "on";
    main.ShuppinFields->Definitions[6].Value = "Off";
    main.SetShuppinClick(nullptr);
    EXPECT_FALSE(page.checked("AutoExtension"));
    EXPECT_TRUE(page.checked("EarlyClosing"));
}

// Which prices the fill writes, by the presets, the buy-now box and the
// workbook's price column.
TEST_F(FillListing, PricesOfAListing)
{
    struct Case {
        const char* what;
        bool presets;
        const char* start;
        const char* buy;
        bool sokketu;
        int priceColumn;
        const char* startOnPage;
        const char* buyOnPage;
    };
    // With presets in use, buy-now copies the start price into the buy price, an empty buy price
    // is written as a single space, and an empty start price leaves the definitions' prices; with
    // PriceColumn 6 neither price is written.
    const Case cases[] = {
        { "presets unused", false, "500", "800", false, -1, "1000", "3000" },
        { "start and buy", true, "500", "800", false, -1, "500", "800" },
        { "buy now at the start price", true, "1000", "800", true, -1, "1000", "1000" },
        { "no buy price: a space", true, "1000", "", false, -1, "1000", " " },
        { "empty start: the definitions stay", true, "", "800", false, -1, "1000", "3000" },
        { "price column: nothing written here", true, "500", "800", false, 6, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both prices are emptied per case so each case sees only what its own fill wrote.
        page.element("StartPrice")->set("value", Variant(QString()));
        page.element("BidOrBuyPrice")->set("value", Variant(QString()));
        main.TempPriceSelect->SetItemIndex(c.presets ? 0 : 1);
        main.StartPrice1->setText(c.start);
        main.BuyPrice1->setText(c.buy);
        main.SokketuCheckBox->setChecked(c.sokketu);
        main.PriceColumn = c.priceColumn;
        main.SendSelect->SetItemIndex(1);

        EXPECT_EQ(main.FillListingForm(0), 0);
        EXPECT_EQ(page.value("StartPrice"), c.startOnPage);
        EXPECT_EQ(page.value("BidOrBuyPrice"), c.buyOnPage);
    }
    EXPECT_TRUE(messages.messages.empty());
}

// A relisting keeps the page's prices unless the price panel is in use.
TEST_F(FillListing, PricesOfARelisting)
{
    // Without the submit button every case ends without sending, so submits stays 0 throughout.
    page.ids.erase("auc_submit1"); // the fill then ends without sending
    struct Case {
        const char* what;
        bool panel;
        const char* start;
        const char* buy;
        bool sokketu;
        const char* pageStart;
        int result;
        const char* startOnPage;
        const char* buyOnPage;
    };
    // With buy-now, both prices become the panel's buy price when one is given (900), else the
    // page's start price (500); with neither, the result is -1 and a message is shown.
    const Case cases[] = {
        { "no panel", false, "700", "900", false, "500", 0, "500", "3333" },
        { "start and buy", true, "700", "900", false, "500", 0, "700", "900" },
        { "both empty: both emptied", true, "", "", false, "500", 0, "", "" },
        { "buy now with a buy price", true, "700", "900", true, "500", 0, "900", "900" },
        { "buy now at the page's start price", true, "", "", true, "500", 0, "500", "500" },
        { "buy now, no start price anywhere", true, "", "", true, "", -1, "", "3333" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so lastMessage belongs to this case alone.
        messages.messages.clear();
        page.element("StartPrice")->set("value", Variant(QString::fromUtf8(c.pageStart)));
        page.element("BidOrBuyPrice")->set("value", Variant(QStringLiteral("3333")));
        main.RSKingakuPanelCheck->setChecked(c.panel);
        main.RSTempPriceSelect->SetItemIndex(0);
        main.RSStartPrice->setText(c.start);
        main.RSBuyPrice->setText(c.buy);
        main.RSSokketuCheckBox->setChecked(c.sokketu);

        EXPECT_EQ(main.FillListingForm(1), c.result);
        EXPECT_EQ(page.value("StartPrice"), c.startOnPage);
        EXPECT_EQ(page.value("BidOrBuyPrice"), c.buyOnPage);
        EXPECT_EQ(page.submits, 0);
        if (c.result == -1) {
            EXPECT_EQ(lastMessage(), QString::fromUtf8("開始価格の取得に失敗しました。"));
        }
    }
}

TEST_F(FillListing, ItemSetRefusesWrongPagesAndMissingChoices)
{
    struct Case {
        const char* what;
        std::function<void(FillListing&)> arrange;
        const char* message;
        int viewAfter = 0; // the sub panel with the lists comes to view
    };
    const Case cases[] = {
        { "no start-price element", [](FillListing& t) { t.page.remove("StartPrice"); },
            "出品ページに移動してから行って下さい。" },
        { "preview page",
            [](FillListing& t) {
                t.page.browser.doc->set(
                    "url", Variant(QStringLiteral("http://auctions.kiotu.test/jp/show/preview")));
            },
            "出品ページに移動してから行って下さい。" },
        { "no hour chosen", [](FillListing& t) { t.main.ClosingTime->setCurrentIndex(-1); },
            "終了日／終了時刻をセットしてください", 1 },
        { "no date chosen", [](FillListing& t) { t.main.ClosingDate->setCurrentIndex(-1); },
            "終了日／終了時刻をセットしてください", 1 },
        { "start price only outside the forms",
            [](FillListing& t) {
                // StartPrice stays findable by name but is no longer among the form's inputs, so
                // no form qualifies.
                t.page.order.erase(std::find(t.page.order.begin(), t.page.order.end(), "StartPrice"));
            },
            "セットできるフォームが有りません" },
        { "list index not a number",
            [](FillListing& t) { t.main.ShuppinFields->Definitions[3].Value = "two"; },
            "フィールド定義[ItemStatus]の値[two]が番号（0以上の整数）ではありません。\nFieldsDefine."
            "iniを確認して下さい。" },
        { "group index negative", [](FillListing& t) { t.main.ShuppinFields->Definitions[4].Value = "-1"; },
            "フィールド定義[Shipping]の値[-1]が番号（0以上の整数）ではありません。\nFieldsDefine."
            "iniを確認して下さい。" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh page, definitions, closing slot, view and messages, since
        // an earlier case's arrange changed them.
        page.populate();
        define(*main.ShuppinFields);
        main.ClosingDate->setCurrentIndex(3);
        main.ClosingTime->setCurrentIndex(5);
        main.ViewState = 0;
        messages.messages.clear();
        c.arrange(*this);
        main.SetShuppinClick(nullptr);

        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, QString::fromUtf8(c.message));
        EXPECT_TRUE(messages.messages[0].plain);
        // The page is as it was, and the bar usable again.
        EXPECT_TRUE(page.focused.empty());
        EXPECT_EQ(page.value("Quantity"), "");
        EXPECT_EQ(page.submits, 0);
        EXPECT_TRUE(main.SetShuppin->isEnabled());
        // Only the cases missing a closing date or hour bring the panel with the lists to view.
        EXPECT_EQ(main.ViewState, c.viewAfter);
    }
}

TEST_F(FillListing, LostBrowserIsReportedAndTheBarGivenBack)
{
    // getElementsByName fails and the url is empty, as when the browser has gone away.
    page.browser.doc->fail("getElementsByName", HResult::Fail);
    page.browser.doc->set("url", Variant(QString()));
    main.SetShuppinClick(nullptr);

    // A warning with the error comes first and an informational message last; the mark goes back
    // to the category position.
    ASSERT_GE(messages.messages.size(), 2u);
    EXPECT_TRUE(messages.messages[0].text.startsWith(
        QString::fromUtf8("次のエラーによりInternet Explorerの操作に失敗しました。\n\n")));
    EXPECT_EQ(messages.messages[0].caption, QString::fromUtf8("警告"));
    EXPECT_EQ(messages.messages.back().caption, QString::fromUtf8("情報"));
    EXPECT_EQ(main.Animate1->pos(), QPoint(main.CategoryMarkLeft, main.CategoryMarkTop));
    EXPECT_TRUE(main.SetShuppin->isEnabled());
}

// An automation error in the middle of the fill is no caller's: it is
// shown as the class library shows such errors, and the bar is usable.
TEST_F(FillListing, ErrorInTheMiddleOfTheFillEndsTheCommandCleanly)
{
    // Quantity's value fails with a disconnection partway through the fill; the error is shown
    // once with the error icon and nothing is sent.
    page.element("Quantity")->fail("value", HResult::Disconnected);
    main.SetShuppinClick(nullptr);

    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(page.submits, 0);
    EXPECT_TRUE(main.SetShuppin->isEnabled());
}

// A press after which the page does not become complete ends the presses;
// only the ones followed by a complete page count.
TEST_F(FillListing, AddingRowsStopsWhenThePageStaysIncomplete)
{
    // The second click leaves the document loading, so AddFormBlocks asked for 3 rows presses
    // twice, counts only the first and reports a timeout.
    int clicks = 0;
    page.ids["auc_add_bkform"]->on("click", [&](const std::vector<Variant>&) {
        if (++clicks == 2)
            page.browser.doc->set("ReadyState", Variant(QStringLiteral("loading")));
        return Variant();
    });
    EXPECT_EQ(main.AddFormBlocks("auc_add_bkform", 3), 1);
    EXPECT_EQ(clicks, 2);
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_EQ(messages.messages.back().text, QString::fromUtf8("タイムアウトです"));
}
