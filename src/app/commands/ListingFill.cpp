#include "app/commands/ListingFill.h"

#include <exception>

#include "app/commands/BrowserFailure.h"
#include "app/commands/ItemWorkbook.h"
#include "app/commands/TShuppinFields.h"
#include "automation/IECtrl.h"
#include "platform/ole/ErrorText.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Windows.h"

namespace {

const QString NotOnListingPage = QStringLiteral("出品ページに移動してから行って下さい。");

// The address ends in its first "preview".
bool isPreviewAddress(const AnsiString& url)
{
    std::size_t at = url.find("preview");
    return at != AnsiString::npos && at + 7 == url.size();
}

} // namespace

ListingFill::ListingFill(Members members, Bar& bar)
    : m(members)
    , m_bar(bar)
{
}

// ---- item set ------------------------------------------------------------

void ListingFill::SetShuppinClick()
{
    if (ItemWorkbook::WorkbookDetached(m.Excel, m.ExcelOpen)) {
        ShowMessage(QString::fromUtf8(ItemWorkbook::AttachWorkbookText));
        return;
    }
    m_bar.EnableControls(false);
    try {
        itemSet();
    } catch (const std::exception& error) {
        // What the class library's default handler does with an error
        // that no caller caught (a browser gone in the middle of a fill),
        // and the bar is given back.
        ShowUncaughtError(&error);
        m_bar.EnableControls(true);
    }
}

void ListingFill::itemSet()
{
    TShuppinFields& fields = *m.ShuppinFields;
    AnsiString startName = fields.GetFieldName(fields.StartPriceIndex);
    if (!m.Browser.ExistsByName(startName.c_str())) {
        if (m.Browser.ErrorCode == 0) {
            ShowMessage(NotOnListingPage);
            m_bar.EnableControls(true);
        } else {
            itemSetBrowserFailure();
        }
        return;
    }
    if (isPreviewAddress(m.Browser.GetURL())) {
        ShowMessage(NotOnListingPage);
        m_bar.EnableControls(true);
        return;
    }
    if (!m_bar.ClosingChosen()) {
        if (m.ViewState == 0)
            m_bar.SideButtonClick();
        m_bar.EnableControls(true);
        ShowMessage(QStringLiteral("終了日／終了時刻をセットしてください"));
        return;
    }

    // Every value is checked before a row is added or a count raised.
    if (fields.CheckIndexValues() == -1) {
        m_bar.EnableControls(true);
        return;
    }
    int banks = fields.BankNameNum - fields.BankDefaultNum;
    if (banks > 0)
        fields.BankDefaultNum += AddFormBlocks("auc_add_bkform", banks);
    int payments = fields.SonotaKessaiNum - fields.KessaiDefaultNum;
    if (payments > 0)
        fields.KessaiDefaultNum += AddFormBlocks("auc_add_pyform", payments);

    if (FillListingForm(0) == -1) {
        m_bar.EnableControls(true);
        return;
    }
    SetForegroundWindow(m.BrowserWnd);
    m_bar.MovePointerMark(BarSteps::Mark::Exhibit);
    m_bar.EnableControls(true);
}

// The item set found no listing page because the browser failed: a lost
// browser is attached or started again (which gives the bar back), any
// other error is shown; the last listing is stepped back either way.
void ListingFill::itemSetBrowserFailure()
{
    int way = m_bar.HandleBrowserFailure();
    if (way == BrowserFailure::Reported)
        m_bar.SetBusyView(1);
    m_bar.StepBackLastListing(m.CurrentRow, m.StartRow);
    m_bar.MovePointerMark(BarSteps::Mark::Category);
    if (way != BrowserFailure::Reconnect)
        m_bar.EnableControls(true);
}

int ListingFill::AddFormBlocks(const char* id, int count)
{
    m.Browser.GetElementById(id);
    int pressed = 0;
    for (int i = 0; i < count; ++i) {
        m.Browser.ClickElement();
        if (m.Browser.WaitComplete(10) != 0)
            break;
        ++pressed;
    }
    return pressed;
}

// ---- the form's fill --------------------------------------------------------

int ListingFill::FillListingForm(int mode)
{
    TShuppinFields& fields = *m.ShuppinFields;
    int date = 0;
    int hour = 0;
    fields.BrowserWnd = m.BrowserWnd;
    m_bar.NextClosingSlot(date, hour);
    fields.DateDownPresses = date;
    fields.HourIndex = hour;
    fields.PriceColumn = m.PriceColumn;

    int form = fields.SetFields(mode);
    if (form == -1)
        return -1;
    if (!writePrices(mode, form))
        return -1;

    if (mode == 1) {
        if (m.Browser.GetElementById("auc_submit1") != 0)
            return 0;
        m.Browser.ClickElement();
        if (m.Browser.WaitBusy(10) < 0) {
            ShowMessage(QStringLiteral("画面が切り替わりません"));
            return -1;
        }
        // the relisting's page belongs to no listing of the bar: nothing to step back
        return m_bar.ConfirmListing(false) == -1 ? -1 : 0;
    }
    if (m_bar.SendSelection() == 0 && m.Browser.GetElementById("auc_submit1") == 0)
        m.Browser.ClickElement();
    return 0;
}

// The bar's prices into the form, when they are the ones to use: for a
// listing the chosen preset row while the workbook has no price column, for
// a relisting the open price panel's. False after a failure (told).
bool ListingFill::writePrices(int mode, int form)
{
    TShuppinFields& fields = *m.ShuppinFields;
    const Prices listing = mode == 0 ? m_bar.ListingPrices() : Prices();
    const RelistPrices relist = mode == 1 ? m_bar.RelistingPrices() : RelistPrices();
    const bool listingPrices = mode == 0 && listing.source == 0 && m.PriceColumn == -1;
    const bool relistPrices = mode == 1 && relist.panel && relist.source == 0;
    if (!listingPrices && !relistPrices)
        return true;

    const AnsiString startName = fields.GetFieldName(fields.StartPriceIndex);
    const AnsiString buyName = fields.GetFieldName(fields.BuyPriceIndex);
    auto writeStart = [&](const AnsiString& value) {
        if (m.Browser.SetFormValue(form, startName, value) == 0)
            return true;
        ShowMessage(QStringLiteral("開始価格のセットに失敗しました。"));
        return false;
    };
    auto writeBuy = [&](const AnsiString& value) {
        if (m.Browser.SetFormValue(form, buyName, value) == 0)
            return true;
        ShowMessage(QStringLiteral("即決価格のセットに失敗しました。"));
        return false;
    };

    if (listingPrices) {
        if (listing.start.empty())
            return true;
        if (!writeStart(listing.start))
            return false;
        AnsiString buy = listing.buyIsStart ? listing.start : listing.buy;
        if (buy.empty())
            buy = " ";
        return writeBuy(buy);
    }
    if (relist.buyIsStart && !relist.buy.empty())
        return writeStart(relist.buy) && writeBuy(relist.buy);
    if (relist.buyIsStart) {
        AnsiString current = m.Browser.GetFormValue(form, startName);
        if (current.empty()) {
            ShowMessage(QStringLiteral("開始価格の取得に失敗しました。"));
            return false;
        }
        return writeBuy(current);
    }
    return writeStart(relist.start) && writeBuy(relist.buy);
}
