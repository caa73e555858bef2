/*
 * Checks the price preset bar of TMain, built over a FakeWindowSystem. It has six price edits in
 * three rows of start and buy price, a radio button per row, a selector that puts the presets in
 * use or leaves them unused, a buy-now check box, and a group that is hidden while unused. Tests
 * drive the widgets by clicks and by setting the selector's index. They then read each edit's
 * enabled and bold state and the texts from GetStartPrice and GetBuyPrice.
 */
#include <gtest/gtest.h>

#include <array>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "app/TMain.h"
#include "app/TRadioGroup.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/FakeWindowSystem.h"

namespace {

// The bar as created, without its start-up sequence.
class PricePreset : public ::testing::Test {
protected:
    // Stops the timer so the start-up sequence never runs; every test sees the state right after
    // construction.
    PricePreset() { main.Timer1->stop(); }

    // Enabled and bold, per edit in the order of PriceEdits.
    std::array<bool, 6> enabled() const
    {
        // Index 2r-2 is row r's start edit and 2r-1 its buy edit, as the getter tests confirm.
        std::array<bool, 6> e {};
        for (int i = 0; i < 6; ++i)
            e[i] = main.PriceEdits[i]->isEnabled();
        return e;
    }
    std::array<bool, 6> bold() const
    {
        std::array<bool, 6> b {};
        for (int i = 0; i < 6; ++i)
            b[i] = main.PriceEdits[i]->font().bold();
        return b;
    }
    void fill()
    {
        // Row 1 gets 1000 and 3000, row 2 a start of 2000 and an empty buy, row 3 texts with a
        // separator, a non-ASCII unit, spaces and letters.
        const char* texts[6] = { "1000", "3000", "2000", "", "1,500 円", " 9x" };
        for (int i = 0; i < 6; ++i)
            main.PriceEdits[i]->setText(QString::fromUtf8(texts[i]));
    }
    // Item 0 puts the presets in use and item 1 leaves them unused; the bar is created with index
    // 1.
    void use(bool on) { main.TempPriceSelect->SetItemIndex(on ? 0 : 1); }

    FakeWindowSystem windows;
    // Declared after windows, so the fake window system exists before the form is built and is
    // destroyed after it.
    TMain main;
};

using Row = std::array<bool, 6>;

} // namespace

TEST_F(PricePreset, CreatedWithRowOneSelectedAndThePresetsUnused)
{
    EXPECT_EQ(main.TempPriceSelect->ItemIndex(), 1);
    EXPECT_TRUE(main.PriceRadio1->isChecked());
    EXPECT_FALSE(main.SokketuCheckBox->isChecked());
    // Row one's edits are enabled and bold even while the presets are unused; only the getters
    // depend on the selector.
    EXPECT_EQ(enabled(), (Row { true, true, false, false, false, false }));
    EXPECT_EQ(bold(), (Row { true, true, false, false, false, false }));
}

TEST_F(PricePreset, RowsSelectTheirTwoEdits)
{
    main.PriceRadio3->click();
    EXPECT_EQ(enabled(), (Row { false, false, false, false, true, true }));
    EXPECT_EQ(bold(), (Row { false, false, false, false, true, true }));
    main.PriceRadio2->click();
    EXPECT_EQ(enabled(), (Row { false, false, true, true, false, false }));
    EXPECT_EQ(bold(), (Row { false, false, true, true, false, false }));
}

TEST_F(PricePreset, GettersGiveTheSelectedRowOnlyWhileInUse)
{
    fill();
    main.PriceRadio2->click();
    // While the presets are unused, both getters give empty text whatever row is chosen.
    EXPECT_EQ(main.GetStartPrice(), "");
    EXPECT_EQ(main.GetBuyPrice(), "");

    use(true);
    EXPECT_EQ(main.GetStartPrice(), "2000");
    // Row 2's buy edit was filled with empty text, so only the start price comes through.
    EXPECT_EQ(main.GetBuyPrice(), "");
    main.PriceRadio3->click();
    // Texts come back unchanged, separators, spaces and letters included.
    EXPECT_EQ(main.GetStartPrice(), Cp932::fromUtf8("1,500 円"));
    EXPECT_EQ(main.GetBuyPrice(), " 9x");

    main.StartPrice1->clear();
    main.PriceRadio1->click();
    // The cleared start edit now gives empty text while row 1's buy edit still gives 3000.
    EXPECT_EQ(main.GetStartPrice(), "");
    EXPECT_EQ(main.GetBuyPrice(), "3000");
}

TEST_F(PricePreset, BuyNowBoxDisablesTheSelectedRowsBuyEdit)
{
    fill();
    use(true);
    main.PriceRadio2->click();
    main.SokketuCheckBox->click();
    EXPECT_TRUE(main.SokketuCheckBox->isChecked());
    // With buy-now ticked, only the selected row's buy edit (index 3) is disabled; its start edit
    // stays enabled.
    EXPECT_EQ(enabled(), (Row { false, false, true, false, false, false }));
    // A disabled buy edit still gives its text.
    main.BuyPrice2->setText("2500");
    EXPECT_EQ(main.GetBuyPrice(), "2500");

    // Another row: its edits enabled whatever the box says; the box stays.
    main.PriceRadio3->click();
    // Switching rows enables both of the new row's edits even with the box ticked; the box acts
    // again only on its next click.
    EXPECT_EQ(enabled(), (Row { false, false, false, false, true, true }));
    EXPECT_TRUE(main.SokketuCheckBox->isChecked());
    main.SokketuCheckBox->click();
    // Unticking leaves row 3 unchanged, and ticking again disables its buy edit at index 5.
    EXPECT_EQ(enabled(), (Row { false, false, false, false, true, true }));
    main.SokketuCheckBox->click();
    EXPECT_EQ(enabled(), (Row { false, false, false, false, true, false }));
}

TEST_F(PricePreset, SwitchShowsTheGroupAndKeepsWhatItHolds)
{
    fill();
    // Called with 0, so the group starts hidden and the buy-now box disabled.
    main.ShowManualPrice(0);
    EXPECT_TRUE(main.ManualPrice->isHidden());
    EXPECT_FALSE(main.SokketuCheckBox->isEnabled());

    use(true);
    EXPECT_FALSE(main.ManualPrice->isHidden());
    EXPECT_TRUE(main.SokketuCheckBox->isEnabled());
    main.PriceRadio2->click();
    main.SokketuCheckBox->click();

    use(false);
    EXPECT_TRUE(main.ManualPrice->isHidden());
    EXPECT_FALSE(main.SokketuCheckBox->isEnabled());
    // Hiding keeps the tick and the row choice; only the getters go empty until the presets are
    // used again.
    EXPECT_TRUE(main.SokketuCheckBox->isChecked());
    EXPECT_EQ(main.GetStartPrice(), "");

    use(true);
    EXPECT_TRUE(main.PriceRadio2->isChecked());
    EXPECT_TRUE(main.SokketuCheckBox->isChecked());
    EXPECT_EQ(main.GetStartPrice(), "2000");
}
