#include "app/commands/ListingConfirmation.h"

#include <string>

#include "app/commands/AuctionDomain.h"
#include "platform/ole/OleError.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/Dialogs.h"

namespace {

const QString WrongScreen = QStringLiteral("正しい画面で行って下さい。");
const QString WrongPage = QStringLiteral("正しいページになっていません。");
const QString NoBrowserData = QStringLiteral("ブラウザからデータの取得ができませんでした。");

} // namespace

ListingConfirmation::ListingConfirmation(Members members, Bar& bar)
    : m(members)
    , m_bar(bar)
{
}

AnsiString ListingConfirmation::AuctionIdOf(const AnsiString& address)
{
    std::size_t slash = address.rfind('/');
    return slash == AnsiString::npos ? address : address.substr(slash + 1);
}

AnsiString ListingConfirmation::ListingTimeText(const QDateTime& time)
{
    return Cp932::fromUnicode(time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}

int ListingConfirmation::ConfirmListing(AfterFailure after)
{
    m.Browser.GetElementsByTagName("input");
    if (m.Browser.ErrorCode != 0) {
        if (m_bar.HandleBrowserFailure() == ShownBrowserError)
            m_bar.SetBusyView(1);
        if (after == AfterFailure::StepBack) {
            m_bar.StepBackLastListing(m.CurrentRow, m.StartRow);
            m_bar.MovePointerMark(BarSteps::Mark::Category);
        }
        return -1;
    }
    int count = m.Browser.GetElementCount();
    if (count <= 0) {
        ShowMessage(WrongScreen);
        return -1;
    }
    const AnsiString agree = Cp932::fromUtf8(AgreeText);
    // From the last: of two matching buttons the later one is pressed.
    for (int i = count - 1; i >= 0; --i) {
        if (m.Browser.GetItemAttribute(i, "value") != agree)
            continue;
        m.Browser.SelectItem(i);
        m.Browser.ClickElement(); // waits for the completion page; its result does not matter
        return 0;
    }
    ShowMessage(WrongScreen);
    return -1;
}

AnsiString ListingConfirmation::ReadListedAuction(AnsiString& address)
{
    address.clear();
    m.Browser.WaitComplete(10); // a page still loading is judged by its address below
    const AnsiString url = m.Browser.GetURL();
    if (url.find(std::string(AuctionDomain) + "/jp/config/submit") == AnsiString::npos) {
        ShowMessage(WrongPage);
        return AnsiString();
    }
    if (m.Browser.GetElementsByTagName("A") != 0) {
        ShowMessage(NoBrowserData);
        return AnsiString();
    }
    int count = m.Browser.GetElementCount();
    if (count <= 0) {
        ShowMessage(count == 0 ? WrongPage : NoBrowserData);
        return AnsiString();
    }
    const QString linkText = QString::fromUtf8(ItemLinkText);
    for (int i = 0; i < count; ++i) {
        if (!m.Browser.ItemHasChildNodes(i) || m.Browser.GetItemText(i) != linkText)
            continue;
        address = m.Browser.GetItemAttribute(i, "href");
        return AuctionIdOf(address);
    }
    return AnsiString();
}

bool ListingConfirmation::writeBack()
{
    if (m.CurrentRow <= m.StartRow) {
        // No row was listed since the start row: the row above it is not
        // this listing's (it may be the header row).
        AnsiString address;
        AnsiString id = ReadListedAuction(address);
        QString text
            = QStringLiteral("開始行からまだアップロードしていないため、エクセルには書き込みませんでした。");
        if (!id.empty())
            text += QStringLiteral("\n\nオークションID: ") + Cp932::toUnicode(id);
        MessageBox(text, QStringLiteral("情報"), MessageIcon::Information);
        return true;
    }
    const int row = m.CurrentRow - 1;
    AnsiString address;
    AnsiString id = ReadListedAuction(address);
    if (!m_bar.WriteExcelCell(row, m.IdColumn, id))
        return false;
    // straight to the driver: no retry, no message
    m.Excel.WriteToCell(row, TimeColumn, ListingTimeText(Clock()));
    m.Excel.WriteToCell(row, AddressColumn, address);
    return true;
}

void ListingConfirmation::ExhibitClick()
{
    m_bar.EnableControls(false);
    try {
        if (ConfirmListing() == -1) {
            m_bar.EnableControls(true);
            return;
        }
        if (m.ExcelOpen == 1 && !writeBack()) {
            m_bar.EnableControls(true);
            return;
        }
        m_bar.MovePointerMark(BarSteps::Mark::Category);
        if (!m.PreviewFile.empty())
            m_bar.ShowPreview(m.PreviewFile);
    } catch (const std::exception& error) {
        // A browser gone while the completion page's address is read: its
        // text is shown as any uncaught error is, and the bar is given back.
        const auto* ole = dynamic_cast<const EOleError*>(&error);
        MessageBox(ole ? ole->Message() : QString::fromLocal8Bit(error.what()), ApplicationTitle(),
            MessageIcon::Error);
    }
    m_bar.EnableControls(true);
}
