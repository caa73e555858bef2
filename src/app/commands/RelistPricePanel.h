#pragma once

#include <QRect>

// The relist price panel: it slides in 10-pixel steps over the undo group
// ("アップロード") from that group's right edge, choosing "使用" on its first
// opening step and "不使用" on its last closing step, and shows or hides its
// price edits as the choices ask. The check box that starts a slide is
// disabled until the slide ends.
class RelistPricePanel {
public:
    // The bar window's controls of the panel.
    class Bar {
    public:
        virtual ~Bar() = default;
        // RSKingakuPanelCheck
        virtual bool PanelCheckTicked() = 0;
        virtual void EnablePanelCheck(bool enable) = 0;
        // Timer6
        virtual void StartSlideTimer(int milliseconds) = 0;
        virtual void StopSlideTimer() = 0;
        // ReShuppinKakakuPanel and the group it covers (Panel1)
        virtual QRect PanelGeometry() = 0;
        virtual void SetPanelGeometry(const QRect& geometry) = 0;
        virtual void ShowPanel() = 0;
        virtual QRect UndoGroupGeometry() = 0;
        // RSTempPriceSelect; choosing runs its click handler as a click does
        virtual int PriceChoice() = 0;
        virtual void ChoosePrice(int index) = 0;
        // RSKakakuGroup
        virtual void ShowPriceGroup(bool show) = 0;
        // RSSokketuCheckBox; RSStartPrice with its label RSLabel8
        virtual bool SokketuTicked() = 0;
        virtual void ShowStartPrice(bool show) = 0;
    };

    RelistPricePanel(int& relistPanelSliding, Bar& bar);

    void RSKingakuPanelCheckClick();
    void Timer6Timer();
    void RSTempPriceSelectClick();
    void RSSokketuCheckBoxClick();

    static constexpr int SlideStep = 10;
    static constexpr int SlideIntervalMs = 50;
    static constexpr int UsePrices = 0;
    static constexpr int KeepPrices = 1;

private:
    void openingStep();
    void closingStep();
    void endSlide();

    int& m_sliding;
    Bar& m_bar;
};
