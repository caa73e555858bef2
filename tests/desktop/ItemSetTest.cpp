// The item set on the practice listing page in headed Chromium, with real
// key strokes: what the site received when the form was sent is what the
// definitions, the closing slot and the preset prices asked for.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "app/TAnimate.h"
#include "app/TMain.h"
#include "app/TRadioGroup.h"
#include "app/commands/TShuppinFields.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedDataFolder.h"
#include "tests/support/Wait.h"

namespace {

// The bar on the practice site's listing page: the shipped definitions in
// a data folder of its own, a headed browser, the real key sender.
class ItemSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(DesktopSession::current(), nullptr);
        m_data.copySample("FieldsDefine.ini");

        InitMainFormTables();
        main = std::make_unique<TMain>();
        main->Timer1->stop();
        // The first closing date's hours start twelve hours from now: a
        // fixed early morning keeps each test's slot on the lists at every
        // hour the tests run.
        main->Slots.SetClock([] { return QDateTime(QDate(2026, 12, 16), QTime(3, 0)); });
        main->ShuppinFields = new TShuppinFields(&main->Browser);
        main->ShuppinFields->SendKey = &sender;
        ASSERT_EQ(main->ShuppinFields->LoadDefinition(), 0);

        BrowserSession::Options options;
        options.display = BrowserOptions::Display::Headed;
        session = std::make_unique<BrowserSession>(options);
        main->Browser.IE = session->startBrowser();
        main->BrowserWnd = static_cast<HWND>(main->Browser.IE.OlePropertyGet("HWND").ToInt());
        main->BrowserAttached = 1;
        openListingPage();
    }

    void TearDown() override
    {
        main.reset();
        session.reset();
    }

    void openListingPage()
    {
        // The document is fetched once and then follows every navigation.
        if (main->Browser.Document.IsEmpty()) {
            ASSERT_EQ(main->Browser.GetDocument(), 0) << main->Browser.ErrorMessage.toStdString();
        }
        ASSERT_EQ(main->Browser.NavigateComplete(session->site().siteUrl("/jp/show/submit?category=1001")), 0)
            << main->Browser.ErrorMessage.toStdString();
    }

    void chooseSlot(int date, int hour)
    {
        main->FillClosingDates();
        main->ClosingDate->setCurrentIndex(date);
        main->ClosingDateChange(nullptr);
        main->ClosingTime->setCurrentIndex(hour);
        main->ClosingTimeChange(nullptr);
    }

    // The fields the confirmation page received, as UTF-8 pairs.
    SiteRecord sent()
    {
        EXPECT_TRUE(session->site().waitForRecord("preview", 15000));
        auto records = session->site().records("preview");
        return records.empty() ? SiteRecord() : records.back();
    }

    ScopedDataFolder m_data;
    RecordingMessageSink messages;
    TSendKeyKio sender;
    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<TMain> main;
};

// What the screen shows where the bar's pointer is.
QImage pointerOnScreen(const TMain& main)
{
    const QRect area(main.Animate1->mapToGlobal(QPoint(0, 0)), main.Animate1->size());
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Screenshots of the pointer over a little more than one loop of the clip
// until two of them differ: the clip plays there.
bool pointerMoves(const TMain& main)
{
    const QImage first = pointerOnScreen(main);
    return waitUntil([&] { return pointerOnScreen(main) != first; }, 1500);
}

// Whether the arrow's yellow is on the screen there and the clip's red is not.
bool showsArrowOverThePanel(const QImage& shot)
{
    bool yellow = false;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c == QColor(255, 0, 0))
                return false;
            yellow = yellow || c == QColor(255, 200, 40);
        }
    return yellow;
}

} // namespace

TEST_F(ItemSet, PointerPlaysAtTheCategoryMarkThenAtTheExhibitMark)
{
    main->show();
    // Shown, and placed where the bar asked to stand: a window manager busy
    // with the browser's new window may map the bar elsewhere first, and
    // honours a move of the mapped window.
    const QPoint target = main->pos();
    const auto placed = [&] {
        return main->windowHandle() && main->windowHandle()->isExposed()
            && main->mapToGlobal(QPoint(0, 0)) == target;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            if (placed())
                return true;
            if (main->windowHandle() && main->windowHandle()->isExposed())
                main->windowHandle()->setPosition(target);
            return false;
        },
        5000));
    ASSERT_TRUE(main->Animate1->SetFileName(QCoreApplication::applicationDirPath() + "/../src/here.avi"));
    main->Animate1->move(main->CategoryMarkLeft, main->CategoryMarkTop);
    main->Animate1->show();
    main->Animate1->SetActive(true);

    EXPECT_TRUE(pointerMoves(*main)) << "at the category mark";
    EXPECT_TRUE(showsArrowOverThePanel(pointerOnScreen(*main)));

    chooseSlot(3, 7);
    main->SetShuppinClick(nullptr);
    ASSERT_TRUE(messages.messages.empty()) << messages.messages.front().text.toStdString();
    sent();
    EXPECT_EQ(main->Animate1->pos(), QPoint(main->ExhibitMarkLeft, main->ExhibitMarkTop));
    EXPECT_TRUE(pointerMoves(*main)) << "at the exhibit mark";
    EXPECT_TRUE(showsArrowOverThePanel(pointerOnScreen(*main)));
}

TEST_F(ItemSet, SiteReceivesWhatTheDefinitionsTheSlotAndThePresetsAskFor)
{
    // A bank name with characters that differ between CP932 and Shift-JIS.
    main->ShuppinFields->Definitions[7].Value = Cp932::fromUtf8("練習銀行～本店 ①普通 1111111");
    chooseSlot(3, 7);
    main->TempPriceSelect->SetItemIndex(0);
    main->StartPrice1->setText("1500");
    main->BuyPrice1->setText("2500");

    main->SetShuppinClick(nullptr);

    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text.toStdString();
    SiteRecord record = sent();
    const std::pair<const char*, const char*> expected[] = {
        { "salesmode_auction", "auction" },
        { "StartPrice", "1500" },
        { "BidOrBuyPrice", "2500" },
        { "Quantity", "1" },
        { "ItemStatus", "2" },
        { "Shipping", "1" },
        { "AutoExtension", "1" },
        { "ClosingDate", "3" },
        { "ClosingTime", "7" },
        { "BankName1", "練習銀行～本店 ①普通 1111111" },
        { "BankName2", "練習銀行 本店 普通 2222222" },
        { "BankName3", "練習銀行 本店 普通 3333333" },
        { "PayName1", "現金書留" },
        { "PayName2", "代金引換" },
        { "#bank_rows", "3" },
        { "#pay_rows", "2" },
        { "#button", "auc_submit1" },
    };
    for (const auto& [name, value] : expected) {
        EXPECT_TRUE(record.hasField(name)) << name;
        EXPECT_EQ(record.field(name), value) << name;
    }
    EXPECT_FALSE(record.hasField("EarlyClosing"));
    EXPECT_EQ(main->ShuppinFields->BankDefaultNum, 3);
    EXPECT_EQ(main->ShuppinFields->KessaiDefaultNum, 2);
    EXPECT_TRUE(main->SetShuppin->isEnabled());
}

// The time sway moves the next listing an hour later; the first date is
// the one the Down keys reach from the top.
TEST_F(ItemSet, SecondListingGetsTheNextHourOfTheSway)
{
    chooseSlot(0, 4);
    main->SendSelect->SetItemIndex(1);
    main->SetShuppinClick(nullptr);
    EXPECT_EQ(main->Browser.GetFormValue(0, "ClosingDate"), "0");
    EXPECT_EQ(main->Browser.GetFormValue(0, "ClosingTime"), "4");
    EXPECT_TRUE(session->site().records("preview").empty());

    openListingPage();
    main->SendSelect->SetItemIndex(0);
    main->SetShuppinClick(nullptr);
    SiteRecord record = sent();
    EXPECT_EQ(record.field("ClosingDate"), "0");
    EXPECT_EQ(record.field("ClosingTime"), "5");
    EXPECT_TRUE(messages.messages.empty());
}

// Values reach the page as data: quotes and a closing script tag arrive
// as typed; a name the page lacks is passed over.
TEST_F(ItemSet, ValuesWithMarkupArriveUnchanged)
{
    const std::string hostile = "\"'><b>x</b></script><script>document.title='hacked'</script>";
    TShuppinFields& fields = *main->ShuppinFields;
    fields.Definitions[2].Value = hostile; // Quantity
    fields.Definitions.push_back({ "NoSuchField", 0, "1" }); // not on the page
    fields.Count = static_cast<int>(fields.Definitions.size());
    chooseSlot(1, 0);

    main->SetShuppinClick(nullptr);

    EXPECT_TRUE(messages.messages.empty());
    SiteRecord record = sent();
    EXPECT_EQ(record.field("Quantity"), hostile);
    EXPECT_FALSE(record.hasField("NoSuchField"));
    EXPECT_EQ(record.field("PayName2"), "代金引換");
}

TEST_F(ItemSet, ListIndexThatIsNoNumberStopsBeforeThePageChanges)
{
    main->ShuppinFields->Definitions[3].Value = "2x"; // ItemStatus
    chooseSlot(2, 2);

    main->SetShuppinClick(nullptr);

    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.contains("ItemStatus"));
    EXPECT_EQ(main->Browser.GetFormValue(0, "Quantity"), "");
    EXPECT_EQ(main->Browser.GetFormValue(0, "ClosingDate"), "0");
    EXPECT_TRUE(session->site().records("preview").empty());
    EXPECT_TRUE(main->SetShuppin->isEnabled());
}

// Pages that differ from the usual one in what the fill relies on.
TEST_F(ItemSet, PageWithoutAddButtonsOrWithTheFormSecond)
{
    struct Case {
        const char* fault;
        const char* bankRows;
        const char* lastBank;
    };
    const Case cases[] = {
        // Each press still counts; the missing rows are passed over.
        { "no_add_buttons", "1", "BankName1" },
        // The listing form is the first with the start-price input.
        { "listing_form_not_first", "3", "BankName3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        session->site().reset();
        SiteFault fault;
        fault.kind = c.fault;
        fault.path = "/jp/show/submit";
        session->site().armFault(fault);
        openListingPage();
        main->ShuppinFields->BankDefaultNum = 1;
        main->ShuppinFields->KessaiDefaultNum = 1;
        chooseSlot(1, 1);

        main->SetShuppinClick(nullptr);

        EXPECT_TRUE(messages.messages.empty());
        EXPECT_EQ(main->ShuppinFields->BankDefaultNum, 3);
        SiteRecord record = sent();
        EXPECT_EQ(record.field("#bank_rows"), c.bankRows);
        EXPECT_TRUE(record.hasField(c.lastBank));
        EXPECT_EQ(record.field("Quantity"), "1");
        EXPECT_EQ(record.field("ClosingDate"), "1");
    }
}
