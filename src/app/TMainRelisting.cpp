// The relisting commands of the bar (see Relisting) and the relist price
// panel's slide (see RelistPricePanel); the description add-on.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/AreaMembers.h"
#include "app/TMain.h"
#include "app/TMainSteps.h"
#include "app/TRadioGroup.h"
#include "app/commands/RelistPricePanel.h"
#include "app/commands/Relisting.h"
#include "libs/sarvik/SetumeiTuikaMain.h"
#include "platform/win/Windows.h"

// The bar window's steps, as the relisting commands ask for them.
class TMainRelistingBar : public TMainSteps<Relisting::Bar> {
public:
    using TMainSteps::TMainSteps;

    // Passes no sender: TMain::SideButtonClick swaps ViewState 0 (main panel) and 1 (sub panel)
    // and leaves the busy view 2 as it is.
    void SideButtonClick() override { m_main.SideButtonClick(nullptr); }
    bool ClosingChosen() override
    {
        // A combo box's currentIndex is -1 when it is empty or nothing is chosen, so both the date
        // and the time must have an entry picked.
        return m_main.ClosingDate->currentIndex() >= 0 && m_main.ClosingTime->currentIndex() >= 0;
    }
    int WaitInsertionConfirm() override { return m_main.WaitInsertionConfirm(); }
    int FillListingForm(int mode) override { return m_main.FillListingForm(mode); }
    bool RelistPricesTyped() override
    {
        // True only while the group's first item (index 0) is chosen and at least one of the two
        // price edits holds text; the text is not checked to be a number.
        return m_main.RSTempPriceSelect->ItemIndex() == 0
            && (!m_main.RSStartPrice->text().isEmpty() || !m_main.RSBuyPrice->text().isEmpty());
    }
    // The stop button is built hidden in buildRelistControls, so it shows only while a relisting
    // run asks for it.
    void ShowStopButton(bool show) override { m_main.StopReshuppin->setVisible(show); }
    // BrowserWnd and winId() are native window handles, so the Win32 call raises the browser or
    // the bar above other applications.
    void BringBrowserToFront() override { SetForegroundWindow(m_main.BrowserWnd); }
    void BringBarToFront() override { SetForegroundWindow(m_main.winId()); }
};

// The relist price panel's controls.
class TMainPricePanelBar : public RelistPricePanel::Bar {
public:
    // Keeps a reference only: the TMain that builds this bar in relistPricePanel must outlive it,
    // and TMain holds the bar through m_pricePanelBar.
    explicit TMainPricePanelBar(TMain& main)
        : m_main(main)
    {
    }

    bool PanelCheckTicked() override { return m_main.RSKingakuPanelCheck->isChecked(); }
    void EnablePanelCheck(bool enable) override { m_main.RSKingakuPanelCheck->setEnabled(enable); }
    void StartSlideTimer(int milliseconds) override
    {
        // QTimer::start restarts a running timer, so a second call resets the countdown; each
        // timeout runs Timer6Timer through the connection in ConnectRelistingCommands.
        m_main.Timer6->setInterval(milliseconds);
        m_main.Timer6->start();
    }
    void StopSlideTimer() override { m_main.Timer6->stop(); }
    // Both geometries are in SubPanel's coordinates, the common parent of the price panel and
    // Panel1.
    QRect PanelGeometry() override { return m_main.ReShuppinKakakuPanel->geometry(); }
    void SetPanelGeometry(const QRect& geometry) override
    {
        m_main.ReShuppinKakakuPanel->setGeometry(geometry);
    }
    void ShowPanel() override
    {
        m_main.ReShuppinKakakuPanel->show();
        // raise keeps the panel above its siblings in SubPanel, Panel1 among them, whatever was
        // raised since.
        m_main.ReShuppinKakakuPanel->raise();
    }
    QRect UndoGroupGeometry() override { return m_main.Panel1->geometry(); }
    int PriceChoice() override { return m_main.RSTempPriceSelect->ItemIndex(); }
    // SetItemIndex raises the group's Click, which runs its handler.
    void ChoosePrice(int index) override { m_main.RSTempPriceSelect->SetItemIndex(index); }
    void ShowPriceGroup(bool show) override { m_main.RSKakakuGroup->setVisible(show); }
    bool SokketuTicked() override { return m_main.RSSokketuCheckBox->isChecked(); }
    // The start price edit and its label hide and show together; the buy price edit stays as it
    // is.
    void ShowStartPrice(bool show) override
    {
        m_main.RSStartPrice->setVisible(show);
        m_main.RSLabel8->setVisible(show);
    }

private:
    TMain& m_main;
};

// Braced initialisation fills Relisting::Members in the order of its declared fields, so this list
// must follow that order.
Relisting::Members RelistingMembers(TMain& main)
{
    return { main.Browser, main.ViewState, main.SystemValues, main.DoneIDs, main.DoneCount, main.StopBulk };
}

Relisting& TMain::relisting()
{
    // Built on first use, not in the constructor; later calls return the same Relisting.
    if (!m_relisting) {
        auto bar = std::make_shared<TMainRelistingBar>(*this);
        // Relisting receives only a reference to the bar, so the bar is kept in m_relistingBar;
        // without this the local shared_ptr would drop it at the end of the block.
        m_relistingBar = bar;
        m_relisting = std::make_shared<Relisting>(RelistingMembers(*this), *bar);
    }
    return *m_relisting;
}

RelistPricePanel& TMain::relistPricePanel()
{
    if (!m_relistPricePanel) {
        // Stored before RelistPricePanel is built, which takes the bar by reference and so needs
        // TMain to hold it.
        m_pricePanelBar = std::make_shared<TMainPricePanelBar>(*this);
        m_relistPricePanel = std::make_shared<RelistPricePanel>(RelistPanelSliding, *m_pricePanelBar);
    }
    return *m_relistPricePanel;
}

void TMain::ConnectRelistingCommands()
{
    // Every lambda passes its own widget as the sender, as the handlers' TObject* parameter
    // expects.
    connect(GoReShuppin, &QPushButton::clicked, this, [this] { GoReShuppinClick(GoReShuppin); });
    // ReShuppin carries no Tag property, so this click reaches ReShuppinClick with a sender whose
    // Tag reads 0.
    connect(ReShuppin, &QPushButton::clicked, this, [this] { ReShuppinClick(ReShuppin); });
    connect(ReShuppinAll, &QPushButton::clicked, this, [this] { ReShuppinAllClick(ReShuppinAll); });
    connect(StopReshuppin, &QPushButton::clicked, this, [this] { StopReshuppinClick(StopReshuppin); });
    connect(RSKingakuPanelCheck, &QCheckBox::clicked, this,
        [this] { RSKingakuPanelCheckClick(RSKingakuPanelCheck); });
    connect(Timer6, &QTimer::timeout, this, [this] { Timer6Timer(Timer6); });
    // SetItemIndex on this group also raises Click, so choosing a price from code runs
    // RSTempPriceSelectClick too.
    connect(
        RSTempPriceSelect, &TRadioGroup::Click, this, [this] { RSTempPriceSelectClick(RSTempPriceSelect); });
    connect(
        RSSokketuCheckBox, &QCheckBox::clicked, this, [this] { RSSokketuCheckBoxClick(RSSokketuCheckBox); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
}

void TMain::GoReShuppinClick(TObject*)
{
    relisting().GoReShuppinClick();
}

void TMain::ReShuppinClick(TObject* Sender)
{
    // A null sender or one without a Tag gives false: an absent property yields an invalid
    // QVariant, whose toInt is 0. Only Tag 99, the value buildSubPanel gives ReShuppinAll, gives
    // true.
    relisting().ReShuppinClick(Sender && Sender->property("Tag").toInt() == 99);
}

int TMain::IsAlreadyListed()
{
    return relisting().IsAlreadyListed();
}

void TMain::ReShuppinAllClick(TObject*)
{
    relisting().ReShuppinAllClick();
}

void TMain::StopReshuppinClick(TObject*)
{
    relisting().StopReshuppinClick();
}

void TMain::RSKingakuPanelCheckClick(TObject*)
{
    relistPricePanel().RSKingakuPanelCheckClick();
}

void TMain::Timer6Timer(TObject*)
{
    relistPricePanel().Timer6Timer();
}

void TMain::RSTempPriceSelectClick(TObject*)
{
    relistPricePanel().RSTempPriceSelectClick();
}

void TMain::RSSokketuCheckBoxClick(TObject*)
{
    relistPricePanel().RSSokketuCheckBoxClick();
}

void TMain::Button1Click(TObject*)
{
    // The description add-on gets the address of the Browser member.
    SetumeiTuikaMain(&Browser);
}
