/*
 * Slides the relist price panel over the undo group in timed steps. A click on the check disables
 * the check, sets m_sliding to 1 and starts the timer; each tick opens or closes the panel by
 * SlideStep, depending on whether the check is ticked. The first opening step shows the panel and
 * chooses the use-prices entry; the step that finishes the slide stops the timer and enables the
 * check again. Choosing an entry runs the select's click handler, which shows or hides the price
 * group.
 */
#include "app/commands/RelistPricePanel.h"

RelistPricePanel::RelistPricePanel(int& relistPanelSliding, Bar& bar)
    : m_sliding(relistPanelSliding)
    , m_bar(bar)
{
}

void RelistPricePanel::RSKingakuPanelCheckClick()
{
    m_bar.EnablePanelCheck(false);
    m_sliding = 1;
    m_bar.StartSlideTimer(SlideIntervalMs);
}

void RelistPricePanel::Timer6Timer()
{
    if (m_bar.PanelCheckTicked())
        openingStep();
    else
        closingStep();
}

void RelistPricePanel::endSlide()
{
    m_bar.EnablePanelCheck(true);
    m_bar.StopSlideTimer();
}

void RelistPricePanel::openingStep()
{
    if (m_sliding == 1) {
        m_bar.ShowPanel();
        m_bar.ChoosePrice(UsePrices);
        m_sliding = 0;
    }
    QRect panel = m_bar.PanelGeometry();
    const QRect group = m_bar.UndoGroupGeometry();
    // The panel widens leftward while one more step still fits: at width 95 in a 100-wide group,
    // 105 is not below 100, so the panel snaps to the group's full width and the slide ends.
    if (panel.width() + SlideStep < group.width()) {
        // the right edge stays on the group's right edge
        panel.setLeft(panel.left() - SlideStep);
        m_bar.SetPanelGeometry(panel);
        return;
    }
    m_bar.SetPanelGeometry(QRect(group.left(), panel.top(), group.width(), panel.height()));
    endSlide();
}

void RelistPricePanel::closingStep()
{
    QRect panel = m_bar.PanelGeometry();
    // Closing narrows the panel from its left edge; when a step would pass zero width, the panel
    // ends at zero width on the group's right edge and keep-prices is chosen.
    if (panel.width() - SlideStep < 0) {
        const QRect group = m_bar.UndoGroupGeometry();
        m_bar.SetPanelGeometry(QRect(group.left() + group.width(), panel.top(), 0, panel.height()));
        endSlide();
        m_sliding = 0;
        m_bar.ChoosePrice(KeepPrices);
        return;
    }
    panel.setLeft(panel.left() + SlideStep);
    m_bar.SetPanelGeometry(panel);
}

void RelistPricePanel::RSTempPriceSelectClick()
{
    m_bar.ShowPriceGroup(m_bar.PriceChoice() == UsePrices);
}

void RelistPricePanel::RSSokketuCheckBoxClick()
{
    m_bar.ShowStartPrice(!m_bar.SokketuTicked());
}
