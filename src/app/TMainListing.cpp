// The main window's listing form commands: the item set and the fill of
// the listing or relisting form, the closing date and hour lists with the
// minute clock and the time sway, and the price presets.
#include "app/TMain.h"

#include <array>
#include <exception>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/BrowserFailure.h"
#include "app/TRadioGroup.h"
#include "app/TShuppinFields.h"
#include "platform/ole/OleError.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Windows.h"

namespace {

const QString NotOnListingPage = QStringLiteral("出品ページに移動してから行って下さい。");

// The row of the first checked preset radio button (0 ... 2), or -1.
int selectedPriceRow(const TMain& main)
{
    const std::array<QRadioButton*, 3> radios = { main.PriceRadio1, main.PriceRadio2, main.PriceRadio3 };
    for (int row = 0; row < 3; ++row)
        if (radios[row]->isChecked())
            return row;
    return -1;
}

QLineEdit* startEdit(const TMain& main, int row)
{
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
    for (int i = 0; i < 6; ++i) {
        QLineEdit* edit = main.PriceEdits[i];
        bool selected = i / 2 == row;
        edit->setEnabled(selected);
        QFont font = edit->font();
        font.setBold(selected);
        edit->setFont(font);
    }
}

// The address ends in its first "preview".
bool isPreviewAddress(const AnsiString& url)
{
    std::size_t at = url.find("preview");
    return at != AnsiString::npos && at + 7 == url.size();
}

AnsiString ansi(const QString& text)
{
    return Cp932::fromUnicode(text);
}

// The class library's default display of an error that no caller caught.
void showUncaughtError(const std::exception& error)
{
    const auto* ole = dynamic_cast<const EOleError*>(&error);
    QString text = ole ? ole->Message() : QString::fromLocal8Bit(error.what());
    MessageBox(text, ApplicationTitle(), MessageIcon::Error);
}

// The item set found no listing page because the browser failed: a lost
// browser is attached or started again (which gives the bar back), any
// other error is shown; the last listing is stepped back either way.
void itemSetBrowserFailure(TMain& main)
{
    int way = main.HandleBrowserFailure();
    if (way == BrowserFailure::Reported)
        main.SetBusyView(1);
    // TODO(PreviousUploadClick): when the uploader has a listing to step back, PreviousUploadClick(nullptr);
    if (main.CurrentRow > main.StartRow)
        main.PreviousTitleClick(nullptr);
    MessageBox(QStringLiteral("アップロード画像とエクセルタイトルは１出品戻されました。\n\n"
                              "※注意：Yahooにアップロードされている画像はそのままです。"),
        QStringLiteral("情報"), MessageIcon::Information);
    main.Animate1->move(main.CategoryMarkLeft, main.CategoryMarkTop);
    if (way != BrowserFailure::Reconnect)
        main.EnableControls(true);
}

} // namespace

void TMain::ConnectListingCommands()
{
    connect(SetShuppin, &QPushButton::clicked, this, [this] { SetShuppinClick(SetShuppin); });
    // activated: only the user's choice; setting the index from code
    // raises no change event.
    connect(ClosingDate, &QComboBox::activated, this, [this] { ClosingDateChange(ClosingDate); });
    connect(ClosingTime, &QComboBox::activated, this, [this] { ClosingTimeChange(ClosingTime); });
    connect(Timer3, &QTimer::timeout, this, [this] { Timer3Timer(Timer3); });
    connect(TempPriceSelect, &TRadioGroup::Click, this, [this] { TempPriceSelectClick(TempPriceSelect); });
    connect(PriceRadio1, &QRadioButton::clicked, this, [this] { PriceRadio1Click(PriceRadio1); });
    connect(PriceRadio2, &QRadioButton::clicked, this, [this] { PriceRadio2Click(PriceRadio2); });
    connect(PriceRadio3, &QRadioButton::clicked, this, [this] { PriceRadio3Click(PriceRadio3); });
    connect(SokketuCheckBox, &QCheckBox::clicked, this, [this] { SokketuCheckBoxClick(SokketuCheckBox); });
}

// ---- item set ------------------------------------------------------------

void TMain::SetShuppinClick(TObject*)
{
    EnableControls(false);
    try {
        AnsiString startName = ShuppinFields->GetFieldName(ShuppinFields->StartPriceIndex);
        if (!Browser.ExistsByName(startName.c_str())) {
            if (Browser.ErrorCode == 0) {
                ShowMessage(NotOnListingPage);
                EnableControls(true);
            } else {
                itemSetBrowserFailure(*this);
            }
            return;
        }
        if (isPreviewAddress(Browser.GetURL())) {
            ShowMessage(NotOnListingPage);
            EnableControls(true);
            return;
        }
        if (ClosingDate->currentIndex() < 0 || ClosingTime->currentIndex() < 0) {
            if (ViewState == 0)
                SideButtonClick(nullptr);
            EnableControls(true);
            ShowMessage(QStringLiteral("終了日／終了時刻をセットしてください"));
            return;
        }

        int banks = ShuppinFields->BankNameNum - ShuppinFields->BankDefaultNum;
        if (banks > 0)
            ShuppinFields->BankDefaultNum += AddFormBlocks("auc_add_bkform", banks);
        int payments = ShuppinFields->SonotaKessaiNum - ShuppinFields->KessaiDefaultNum;
        if (payments > 0)
            ShuppinFields->KessaiDefaultNum += AddFormBlocks("auc_add_pyform", payments);

        if (FillListingForm(0) == -1) {
            EnableControls(true);
            return;
        }
        SetForegroundWindow(BrowserWnd);
        Animate1->move(ExhibitMarkLeft, ExhibitMarkTop);
        EnableControls(true);
    } catch (const std::exception& error) {
        // What the class library's default handler does with an error
        // that no caller caught (a browser gone in the middle of a fill),
        // and the bar is given back.
        showUncaughtError(error);
        EnableControls(true);
    }
}

int TMain::AddFormBlocks(const char* id, int count)
{
    Browser.GetElementById(id);
    int pressed = 0;
    for (int i = 0; i < count; ++i) {
        Browser.ClickElement();
        if (Browser.WaitComplete(10) != 0)
            break;
        ++pressed;
    }
    return pressed;
}

int TMain::FillListingForm(int mode)
{
    int date = 0;
    int hour = 0;
    ShuppinFields->BrowserWnd = BrowserWnd;
    NextClosingSlot(date, hour);
    ShuppinFields->DateDownPresses = date;
    ShuppinFields->HourIndex = hour;
    ShuppinFields->PriceColumn = PriceColumn;

    int form = ShuppinFields->SetFields(mode);
    if (form == -1)
        return -1;

    AnsiString startName;
    AnsiString buyName;
    bool listingPrices = mode == 0 && TempPriceSelect->ItemIndex() == 0 && PriceColumn == -1;
    bool relistPrices = mode == 1 && RSKingakuPanelCheck->isChecked() && RSTempPriceSelect->ItemIndex() == 0;
    if (listingPrices || relistPrices) {
        startName = ShuppinFields->GetFieldName(ShuppinFields->StartPriceIndex);
        buyName = ShuppinFields->GetFieldName(ShuppinFields->BuyPriceIndex);
    }
    auto writeStart = [&](const AnsiString& value) {
        if (Browser.SetFormValue(form, startName, value) == 0)
            return true;
        ShowMessage(QStringLiteral("開始価格のセットに失敗しました。"));
        return false;
    };
    auto writeBuy = [&](const AnsiString& value) {
        if (Browser.SetFormValue(form, buyName, value) == 0)
            return true;
        ShowMessage(QStringLiteral("即決価格のセットに失敗しました。"));
        return false;
    };

    if (listingPrices) {
        AnsiString start = GetStartPrice();
        if (!start.empty()) {
            if (!writeStart(start))
                return -1;
            AnsiString buy = SokketuCheckBox->isChecked() ? start : GetBuyPrice();
            if (buy.empty())
                buy = " ";
            if (!writeBuy(buy))
                return -1;
        }
    } else if (relistPrices) {
        AnsiString start = ansi(RSStartPrice->text());
        AnsiString buy = ansi(RSBuyPrice->text());
        if (RSSokketuCheckBox->isChecked() && !buy.empty()) {
            if (!writeStart(buy) || !writeBuy(buy))
                return -1;
        } else if (RSSokketuCheckBox->isChecked()) {
            AnsiString current = Browser.GetFormValue(form, startName);
            if (current.empty()) {
                ShowMessage(QStringLiteral("開始価格の取得に失敗しました。"));
                return -1;
            }
            if (!writeBuy(current))
                return -1;
        } else if (!writeStart(start) || !writeBuy(buy)) {
            return -1;
        }
    }

    if (mode == 1) {
        if (Browser.GetElementById("auc_submit1") != 0)
            return 0;
        Browser.ClickElement();
        if (Browser.WaitBusy(10) < 0) {
            ShowMessage(QStringLiteral("画面が切り替わりません"));
            return -1;
        }
        // the relisting's page belongs to no listing of the bar: nothing to step back
        return ConfirmListing(false) == -1 ? -1 : 0;
    }
    if (SendSelect->ItemIndex() == 0 && Browser.GetElementById("auc_submit1") == 0)
        Browser.ClickElement();
    return 0;
}

// ---- closing date and hour lists --------------------------------------------

void TMain::FillClosingDates()
{
    ClosingDate->clear();
    const std::vector<AnsiString> dates = Slots.ClosingDates();
    ClosingDateCount = static_cast<int>(dates.size());
    for (const AnsiString& date : dates)
        ClosingDate->addItem(Cp932::toUnicode(date));
    ClosingDate->setCurrentIndex(-1);
}

void TMain::FillAllClosingHours()
{
    ClosingTime->clear();
    ClosingTime->addItems(*ClosingHourCaptions);
    ClosingTime->setCurrentIndex(-1);
}

void TMain::FillEdgeDayHours()
{
    ClosingTime->clear();
    for (int hour : Slots.EdgeDayHours(ClosingDate->currentIndex()))
        ClosingTime->addItem(ClosingHourCaptions->at(hour));
    ClosingTime->setCurrentIndex(-1);
}

void TMain::ArmClockTimer()
{
    Timer3->setSingleShot(true);
    Timer3->setInterval(Slots.ClockInterval());
    Timer3->start();
}

void TMain::Timer3Timer(TObject*)
{
    Timer3->stop();
    int date = ClosingDate->currentIndex();
    int hour = ClosingTime->currentIndex();
    switch (Slots.ClockRefresh(date)) {
    case ClosingSlots::Refresh::Dates:
        FillClosingDates();
        ClosingDate->setCurrentIndex(ClosingSlots::DateAfterRebuild(date));
        break;
    case ClosingSlots::Refresh::LastDateHours:
        FillEdgeDayHours();
        ClosingTime->setCurrentIndex(hour);
        break;
    case ClosingSlots::Refresh::None:
        break;
    }
    ArmClockTimer();
}

void TMain::ClosingDateChange(TObject*)
{
    int date = ClosingDate->currentIndex();
    if (date == ClosingDateCount - 1)
        FillEdgeDayHours();
    else if (date != 0)
        FillAllClosingHours();
    else
        FillEdgeDayHours();
    SwayState = 0;
}

void TMain::ClosingTimeChange(TObject*)
{
    SwayState = 0;
}

void TMain::NextClosingSlot(int& date, int& hour)
{
    ClosingSlots::Slot slot = ClosingSlots::NextSlot(TimeSway->ItemIndex(), SwayState,
        ClosingDate->currentIndex(), ClosingTime->currentIndex(), ClosingTime->count(), ClosingDateCount);
    date = slot.date;
    hour = slot.hour;
}

// ---- price presets ---------------------------------------------------------------

void TMain::TempPriceSelectClick(TObject*)
{
    int index = TempPriceSelect->ItemIndex();
    if (index == 0)
        ShowManualPrice(1);
    else if (index == 1)
        ShowManualPrice(0);
}

void TMain::ShowManualPrice(int show)
{
    SokketuCheckBox->setEnabled(show != 0);
    ManualPrice->setVisible(show != 0);
}

void TMain::PriceRadio1Click(TObject*)
{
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
    int row = selectedPriceRow(*this);
    if (row < 0)
        return;
    buyEdit(*this, row)->setEnabled(!SokketuCheckBox->isChecked());
}

AnsiString TMain::GetStartPrice()
{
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
    return row < 0 ? AnsiString() : ansi(buyEdit(*this, row)->text());
}
