/*
 * Tests RelistPricePanel through FakePanelBar, which keeps every control as a plain field,
 * covering the slide of the price panel and the buy-now box. A click on the panel check starts a
 * 50 ms timer, and runSlide then calls Timer6Timer by hand until the fake timer is stopped. On
 * each step runSlide records the width and checks that the right edge stays at the undo group's
 * right edge. The int handed in as sliding is set to 1 by the opening click and is back at 0 once
 * the panel has opened.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/commands/RelistPricePanel.h"

namespace {

// The panel's controls as plain values; choosing a price runs the choice's
// handler, as the radio group does.
struct FakePanelBar : RelistPricePanel::Bar {
    bool PanelCheckTicked() override { return ticked; }
    void EnablePanelCheck(bool enable) override { checkEnabled = enable; }
    void StartSlideTimer(int milliseconds) override { timer = milliseconds; }
    void StopSlideTimer() override { timer = 0; }
    QRect PanelGeometry() override { return panel; }
    void SetPanelGeometry(const QRect& geometry) override { panel = geometry; }
    void ShowPanel() override { panelShown = true; }
    // The rectangle the panel opens to; its right edge is 244 + 137 = 381.
    QRect UndoGroupGeometry() override { return QRect(244, 0, 137, 109); }
    int PriceChoice() override { return choice; }
    void ChoosePrice(int index) override
    {
        choice = index;
        // Runs RSTempPriceSelectClick as a radio group would, so owner must be set before any
        // choice is made.
        owner->RSTempPriceSelectClick();
    }
    void ShowPriceGroup(bool show) override { groupShown = show; }
    bool SokketuTicked() override { return sokketu; }
    void ShowStartPrice(bool show) override { startShown = show; }

    RelistPricePanel* owner = nullptr;
    bool ticked = false;
    bool checkEnabled = true;
    int timer = 0;
    // Starts closed: width 0, with its left at the undo group's right edge, 381.
    QRect panel { 244 + 137, 0, 0, 109 };
    bool panelShown = false;
    int choice = 1;
    bool groupShown = false;
    bool sokketu = false;
    bool startShown = true;
};

struct Slide {
    int steps = 0;
    std::vector<int> widths;
};

// Runs the slide timer until it stops.
Slide runSlide(FakePanelBar& bar, RelistPricePanel& panel)
{
    Slide slide;
    // The 100-step cap ends the loop if the timer is never stopped, so a failing panel cannot hang
    // the test.
    while (bar.timer != 0 && slide.steps < 100) {
        // The panel check must stay disabled for the whole slide.
        EXPECT_FALSE(bar.checkEnabled);
        panel.Timer6Timer();
        ++slide.steps;
        slide.widths.push_back(bar.panel.width());
        EXPECT_EQ(bar.panel.left() + bar.panel.width(), 244 + 137); // right edge stays
    }
    return slide;
}

TEST(RelistPricePanelTest, SlidesInTenPixelStepsAndSnapsAtBothEnds)
{
    FakePanelBar bar;
    int sliding = 0;
    RelistPricePanel panel(sliding, bar);
    bar.owner = &panel;

    bar.ticked = true;
    panel.RSKingakuPanelCheckClick();
    EXPECT_EQ(bar.timer, 50);
    EXPECT_EQ(sliding, 1);
    Slide opening = runSlide(bar, panel);
    // Width climbs from 0 by 10 per step and reaches 130 after 13 steps; one more step would pass
    // 137, so the 14th snaps to 137 and stops the timer.
    ASSERT_EQ(opening.steps, 14); // 13 steps of 10, then the snap
    EXPECT_EQ(opening.widths[12], 130);
    EXPECT_EQ(bar.panel, QRect(244, 0, 137, 109));
    EXPECT_TRUE(bar.panelShown);
    EXPECT_EQ(bar.choice, RelistPricePanel::UsePrices);
    EXPECT_TRUE(bar.groupShown);
    EXPECT_EQ(sliding, 0); // cleared on the first opening step
    EXPECT_TRUE(bar.checkEnabled);

    bar.ticked = false;
    panel.RSKingakuPanelCheckClick();
    Slide closing = runSlide(bar, panel);
    // From 137 down by 10 gives 7 after 13 steps; one more would go below 0, so the 14th snaps to
    // 0.
    ASSERT_EQ(closing.steps, 14); // 13 steps down to 7, then to 0
    EXPECT_EQ(closing.widths[12], 7);
    EXPECT_EQ(closing.widths[13], 0);
    // At width 0 the left edge is back at 381.
    EXPECT_EQ(bar.panel.left(), 244 + 137);
    EXPECT_EQ(bar.choice, RelistPricePanel::KeepPrices);
    EXPECT_FALSE(bar.groupShown);
    EXPECT_EQ(sliding, 0);
    EXPECT_TRUE(bar.panelShown); // stays shown at width 0
}

TEST(RelistPricePanelTest, SokketuHidesTheStartPrice)
{
    FakePanelBar bar;
    int sliding = 0;
    RelistPricePanel panel(sliding, bar);
    bar.sokketu = true;
    // Each click reads the box's state: ticked hides the start price, unticked shows it again.
    panel.RSSokketuCheckBoxClick();
    EXPECT_FALSE(bar.startShown);
    bar.sokketu = false;
    panel.RSSokketuCheckBoxClick();
    EXPECT_TRUE(bar.startShown);
}

} // namespace
