// The listing fill area's place in the bar: its window steps and the
// handlers, which forward to ListingFill; and the bar's own closing date
// and hour lists with the minute clock and the time sway, and the price
// presets, which only work on the bar's controls.
#include "app/TMain.h"

#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/AreaMembers.h"
#include "app/TMainSteps.h"
#include "app/TRadioGroup.h"
#include "app/commands/ClosingLists.h"
#include "app/commands/ListingConfirmation.h"
#include "app/commands/ListingFill.h"
#include "app/commands/TUploadPic.h"
#include "platform/vcl/Cp932.h"

namespace {

// The row of the first checked preset radio button (0 ... 2), or -1.
int selectedPriceRow(const TMain& main)
{
    // The radios are scanned in order, so if more than one is checked the lowest row wins.
    const std::array<QRadioButton*, 3> radios = { main.PriceRadio1, main.PriceRadio2, main.PriceRadio3 };
    for (int row = 0; row < 3; ++row)
        if (radios[row]->isChecked())
            return row;
    return -1;
}

QLineEdit* startEdit(const TMain& main, int row)
{
    // PriceEdits holds six edits in row order, start edit then buy edit. For example, row 1 uses
    // index 2 for start and index 3 for buy.
    return main.PriceEdits[2 * row];
}

QLineEdit* buyEdit(const TMain& main, int row)
{
    return main.PriceEdits[2 * row + 1];
}

// The two edits of one row enabled and bold, the four others disabled and
// of normal weight.
void selectPriceRow(TMain& main, int row)
{
    // i / 2 maps an edit index to its row; for example, edits 4 and 5 belong to row 2.
    for (int i = 0; i < 6; ++i) {
        QLineEdit* edit = main.PriceEdits[i];
        bool selected = i / 2 == row;
        edit->setEnabled(selected);
        QFont font = edit->font();
        font.setBold(selected);
        edit->setFont(font);
    }
}

AnsiString ansi(const QString& text)
{
    // The command classes take CP932 AnsiStrings, so control text is converted here.
    return Cp932::fromUnicode(text);
}

} // namespace

// The bar-window steps ListingFill calls back into. Several of them go through TMain's own
// methods, so they share its state with the handlers.
class TMainListingBar : public TMainSteps<ListingFill::Bar> {
public:
    using TMainSteps::TMainSteps;

    void NextClosingSlot(int& date, int& hour) override { m_main.NextClosingSlot(date, hour); }
    bool ClosingChosen() override
    {
        // A slot counts as chosen only when both lists have a selection; index -1 means nothing is
        // selected.
        return m_main.ClosingDate->currentIndex() >= 0 && m_main.ClosingTime->currentIndex() >= 0;
    }
    void SideButtonClick() override { m_main.SideButtonClick(nullptr); }
    int UploadHistoryDepth() override { return m_main.UploadPic ? m_main.UploadPic->HistoryDepth : 0; }
    void PreviousUploadClick() override { m_main.PreviousUploadClick(nullptr); }
    void PreviousTitleClick() override { m_main.PreviousTitleClick(nullptr); }
    bool LastPicturesAgreed() override { return m_main.listingConfirmation().LastPicturesAgreed(); }
    bool LastRowAgreed() override { return m_main.listingConfirmation().LastRowAgreed(); }
    // Start and buy come from the checked preset row. They are empty when the source index is 1 or
    // when no row is checked.
    ListingFill::Prices ListingPrices() override
    {
        ListingFill::Prices prices;
        prices.source = m_main.TempPriceSelect->ItemIndex();
        prices.start = m_main.GetStartPrice();
        prices.buy = m_main.GetBuyPrice();
        prices.buyIsStart = m_main.SokketuCheckBox->isChecked();
        return prices;
    }
    // Relisting prices are read directly from the RS controls, not from the preset rows.
    ListingFill::RelistPrices RelistingPrices() override
    {
        ListingFill::RelistPrices prices;
        prices.panel = m_main.RSKingakuPanelCheck->isChecked();
        prices.source = m_main.RSTempPriceSelect->ItemIndex();
        prices.start = ansi(m_main.RSStartPrice->text());
        prices.buy = ansi(m_main.RSBuyPrice->text());
        prices.buyIsStart = m_main.RSSokketuCheckBox->isChecked();
        return prices;
    }
    int SendSelection() override { return m_main.SendSelect->ItemIndex(); }
    // Goes through TMain::ConfirmListing, which turns the flag into ListingConfirmation's
    // AfterFailure choice.
    int ConfirmListing(bool stepBackOnFailure) override { return m_main.ConfirmListing(stepBackOnFailure); }
};

class TMainClosingBar : public TMainSteps<ClosingLists::Bar> {
public:
    using TMainSteps::TMainSteps;

    // The list is rebuilt from scratch and left with no selection. ClosingChosen therefore returns
    // false until the user picks again.
    void SetDateItems(const std::vector<AnsiString>& dates) override
    {
        m_main.ClosingDate->clear();
        for (const AnsiString& date : dates)
            m_main.ClosingDate->addItem(Cp932::toUnicode(date));
        m_main.ClosingDate->setCurrentIndex(-1);
    }
    void SetHourItems(const std::vector<int>& hours) override
    {
        m_main.ClosingTime->clear();
        // Each hour is an index into ClosingHourCaptions; the caption is shown, not the number.
        for (int hour : hours)
            m_main.ClosingTime->addItem(ClosingHourCaptions->at(hour));
        m_main.ClosingTime->setCurrentIndex(-1);
    }
    int DateIndex() override { return m_main.ClosingDate->currentIndex(); }
    void SetDateIndex(int index) override { m_main.ClosingDate->setCurrentIndex(index); }
    int HourIndex() override { return m_main.ClosingTime->currentIndex(); }
    void SetHourIndex(int index) override { m_main.ClosingTime->setCurrentIndex(index); }
    int HourCount() override { return m_main.ClosingTime->count(); }
    int SwayIndex() override { return m_main.TimeSway->ItemIndex(); }
};

ClosingLists::Members ClosingListsMembers(TMain& main)
{
    // Timer3 is dereferenced here, so it must exist before closingLists() is first called.
    return { main.Slots, main.ClosingDateCount, main.SwayState, *main.Timer3 };
}

ClosingLists& TMain::closingLists()
{
    if (!m_closingLists) {
        auto bar = std::make_shared<TMainClosingBar>(*this);
        m_closingBar = bar;
        // m_closingBar keeps the bar alive, because ClosingLists is given it only by reference.
        m_closingLists = std::make_shared<ClosingLists>(ClosingListsMembers(*this), *bar);
    }
    return *m_closingLists;
}

ListingFill::Members ListingFillMembers(TMain& main)
{
    return { main.Browser, main.BrowserWnd, main.ShuppinFields, main.PriceColumn, main.CurrentRow,
        main.StartRow, main.ViewState, main.Excel, main.ExcelOpen };
}

ListingFill& TMain::listingFill()
{
    if (!m_listingFill) {
        auto bar = std::make_shared<TMainListingBar>(*this);
        m_listingBar = bar;
        // Built on first use, like the other areas; m_listingBar outlives this call for the
        // reference ListingFill is given.
        m_listingFill = std::make_shared<ListingFill>(ListingFillMembers(*this), *bar);
    }
    return *m_listingFill;
}

void TMain::ConnectListingCommands()
{
    connect(SetShuppin, &QPushButton::clicked, this, [this] { SetShuppinClick(SetShuppin); });
    // activated: only the user's choice; setting the index from code
    // raises no change event.
    connect(ClosingDate, &QComboBox::activated, this, [this] { ClosingDateChange(ClosingDate); });
    connect(ClosingTime, &QComboBox::activated, this, [this] { ClosingTimeChange(ClosingTime); });
    // Timer3's timeouts go to ClosingLists through Timer3Timer.
    connect(Timer3, &QTimer::timeout, this, [this] { Timer3Timer(Timer3); });
    // TRadioGroup emits its own Click signal; the handler reads ItemIndex afterwards.
    connect(TempPriceSelect, &TRadioGroup::Click, this, [this] { TempPriceSelectClick(TempPriceSelect); });
    connect(PriceRadio1, &QRadioButton::clicked, this, [this] { PriceRadio1Click(PriceRadio1); });
    connect(PriceRadio2, &QRadioButton::clicked, this, [this] { PriceRadio2Click(PriceRadio2); });
    connect(PriceRadio3, &QRadioButton::clicked, this, [this] { PriceRadio3Click(PriceRadio3); });
    connect(SokketuCheckBox, &QCheckBox::clicked, this, [this] { SokketuCheckBoxClick(SokketuCheckBox); });
}

void TMain::SetShuppinClick(TObject*)
{
    listingFill().SetShuppinClick();
}

int TMain::AddFormBlocks(const char* id, int count)
{
    return listingFill().AddFormBlocks(id, count);
}

int TMain::FillListingForm(int mode)
{
    return listingFill().FillListingForm(mode);
}

// ---- closing date and hour lists --------------------------------------------

void TMain::FillClosingDates()
{
    // These closing-list methods only forward to the ClosingLists object, which drives the combo
    // boxes through TMainClosingBar.
    closingLists().FillClosingDates();
}

void TMain::FillAllClosingHours()
{
    closingLists().FillAllClosingHours();
}

void TMain::FillEdgeDayHours()
{
    closingLists().FillEdgeDayHours();
}

void TMain::ArmClockTimer()
{
    closingLists().ArmClockTimer();
}

void TMain::Timer3Timer(TObject*)
{
    closingLists().Timer3Timer();
}

void TMain::ClosingDateChange(TObject*)
{
    closingLists().ClosingDateChange();
}

void TMain::ClosingTimeChange(TObject*)
{
    closingLists().ClosingTimeChange();
}

void TMain::NextClosingSlot(int& date, int& hour)
{
    closingLists().NextClosingSlot(date, hour);
}

// ---- price presets: the window's own controls ----------------------------------

void TMain::TempPriceSelectClick(TObject*)
{
    // Index 0 shows the manual price controls and enables SokketuCheckBox. Index 1 hides and
    // disables them. Any other index leaves both unchanged.
    int index = TempPriceSelect->ItemIndex();
    if (index == 0)
        ShowManualPrice(1);
    else if (index == 1)
        ShowManualPrice(0);
}

void TMain::ShowManualPrice(int show)
{
    // Any nonzero value of show counts as showing.
    SokketuCheckBox->setEnabled(show != 0);
    ManualPrice->setVisible(show != 0);
}

void TMain::PriceRadio1Click(TObject*)
{
    // Only the edits change here; the radio buttons keep their own checked state.
    selectPriceRow(*this, 0);
}

void TMain::PriceRadio2Click(TObject*)
{
    selectPriceRow(*this, 1);
}

void TMain::PriceRadio3Click(TObject*)
{
    selectPriceRow(*this, 2);
}

void TMain::SokketuCheckBoxClick(TObject*)
{
    // With no row checked nothing changes. Otherwise the checked row's buy edit is disabled for as
    // long as SokketuCheckBox is checked.
    int row = selectedPriceRow(*this);
    if (row < 0)
        return;
    buyEdit(*this, row)->setEnabled(!SokketuCheckBox->isChecked());
}

AnsiString TMain::GetStartPrice()
{
    // With the source at index 1, which hides the manual prices, both getters return an empty
    // price whatever the edits hold.
    if (TempPriceSelect->ItemIndex() == 1)
        return AnsiString();
    int row = selectedPriceRow(*this);
    return row < 0 ? AnsiString() : ansi(startEdit(*this, row)->text());
}

AnsiString TMain::GetBuyPrice()
{
    if (TempPriceSelect->ItemIndex() == 1)
        return AnsiString();
    int row = selectedPriceRow(*this);
    // Also empty when no preset row is checked.
    return row < 0 ? AnsiString() : ansi(buyEdit(*this, row)->text());
}
