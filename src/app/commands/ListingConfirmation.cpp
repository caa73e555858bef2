#include "app/commands/ListingConfirmation.h"

#include <string>

#include "app/commands/AuctionDomain.h"
#include "app/commands/ItemAddress.h"
#include "app/commands/ItemWorkbook.h"
#include "platform/ole/ErrorText.h"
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

AnsiString ListingConfirmation::ListingTimeText(const QDateTime& time)
{
    return Cp932::fromUnicode(time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}

bool ListingConfirmation::LastPicturesAgreed() const
{
    return m_agreePresses > 0 && m_bar.NextPictureIndex() == m_agreedPicture;
}

bool ListingConfirmation::LastRowAgreed() const
{
    return m_agreePresses > 0 && m.CurrentRow == m_agreedRow;
}

int ListingConfirmation::ConfirmListing(AfterFailure after)
{
    m.Browser.GetElementsByTagName("input");
    if (m.Browser.ErrorCode != 0) {
        if (m_bar.HandleBrowserFailure() == ShownBrowserError)
            m_bar.SetBusyView(1);
        if (after == AfterFailure::StepBack) {
            // Exhibit pressed again after a press whose result was lost.
            if (!m_bar.StepBackLastListing(m.CurrentRow, m.StartRow))
                tellMaybeListed();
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
        if (after == AfterFailure::StepBack) {
            // Taken before the press: a press whose answer is lost may
            // still have made the listing.
            m_agreedRow = m.CurrentRow;
            m_agreedPicture = m_bar.NextPictureIndex();
            ++m_agreePresses;
        }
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
        return ItemAddress::AuctionId(address);
    }
    return AnsiString();
}

void ListingConfirmation::writeBack(const AnsiString& id, const AnsiString& address)
{
    if (m.CurrentRow <= m.StartRow) {
        // No row was listed since the start row: the row above it is not
        // this listing's (it may be the header row).
        QString text
            = QStringLiteral("開始行からまだアップロードしていないため、エクセルには書き込みませんでした。");
        if (!id.empty())
            text += QStringLiteral("\n\nオークションID: ") + Cp932::toUnicode(id);
        MessageBox(text, QStringLiteral("情報"), MessageIcon::Information);
        return;
    }
    const int row = m.CurrentRow - 1;
    const AnsiString time = ListingTimeText(Clock());
    // The site's identifier and address are written as text.
    if (!writeCell(row, m.IdColumn, id, true) || !writeCell(row, TimeColumn, time, false)
        || !writeCell(row, AddressColumn, address, true)) {
        tellWriteBackFailed(false, row, id, time, address);
        return;
    }
    // Saved at once: an office that ends later keeps what was listed.
    if (m.Excel.LiveCheck() != 0)
        tellWriteBackFailed(true, row, id, time, address);
}

bool ListingConfirmation::writeCell(int row, int col, const AnsiString& text, bool asText)
{
    for (;;) {
        if ((asText ? m.Excel.WriteTextToCell(row, col, text) : m.Excel.WriteToCell(row, col, text)) == 0)
            return true;
        if (m.Excel.ErrorCode != HResult::CallRejected)
            return false;
        m_bar.FixExcelEditMode();
    }
}

void ListingConfirmation::tellWriteBackFailed(
    bool saving, int row, const AnsiString& id, const AnsiString& time, const AnsiString& address)
{
    const QString where = QStringLiteral("%1行目").arg(row);
    QString text = id.empty() ? QStringLiteral("出品ボタンは押されましたが、")
                              : QStringLiteral("出品は完了しましたが、");
    text += QStringLiteral("エクセルの") + where
        + (saving ? QStringLiteral("に書き込んだ結果は、ファイルに保存できていない可能性があります。")
                  : QStringLiteral("に結果を書き込めませんでした。"));
    if (m.Excel.ErrorCode != 0)
        text += QStringLiteral("\n\n") + ErrorText::Office(m.Excel.ErrorCode, m.Excel.ErrorMessage);
    if (id.empty())
        text += QStringLiteral(
            "\n\n出品されている可能性がありますので、出品中のオークションを確認して下さい。");
    else
        text += QStringLiteral("\n\n次の内容を控えて、エクセルを開き直してから") + where
            + QStringLiteral("に記入して下さい。");
    text += QStringLiteral("\n\nオークションID：") + Cp932::toUnicode(id);
    text += QStringLiteral("\n出品日時：") + Cp932::toUnicode(time);
    text += QStringLiteral("\n商品ページ：") + Cp932::toUnicode(address);
    text += QStringLiteral("\n\n※出品は済んでいますので、画像とタイトルは戻さずに次の出品に進んで下さい。");
    MessageBox(text, QStringLiteral("EXCELのエラー"), MessageIcon::Warning);
}

void ListingConfirmation::tellMaybeListed()
{
    MessageBox(QStringLiteral("出品ボタンは押されましたが、その後の画面を確認できませんでした。\n"
                              "出品されている可能性がありますので、出品中のオークションを確認して下さい。\n\n"
                              "※アップロード画像とエクセルタイトルは戻していません。"),
        QStringLiteral("警告"), MessageIcon::Warning);
}

void ListingConfirmation::browserLostAfterAgree(const std::exception& error)
{
    if (const auto* failure = dynamic_cast<const EOleSysError*>(&error)) {
        // Recorded as the driver records a failed call, for the commands'
        // one reaction to it.
        m.Browser.RecordError(*failure);
        if (m_bar.HandleBrowserFailure() == ShownBrowserError)
            m_bar.SetBusyView(1);
    }
    tellMaybeListed();
}

void ListingConfirmation::ExhibitClick()
{
    if (ItemWorkbook::WorkbookDetached(m.Excel, m.ExcelOpen)) {
        // Its identifier could be written nowhere, and the page may hold a
        // listing without the workbook's title.
        ShowMessage(QString::fromUtf8(ItemWorkbook::AttachWorkbookText));
        return;
    }
    m_bar.EnableControls(false);
    const int presses = m_agreePresses;
    AnsiString id;
    AnsiString address;
    try {
        if (ConfirmListing() == -1) {
            m_bar.EnableControls(true);
            return;
        }
        if (m.ExcelOpen == 1) {
            id = ReadListedAuction(address);
            // The completion page did not come (or shows no item link): the
            // listing may be made all the same, and must not be made twice.
            if (address.empty())
                tellMaybeListed();
        }
    } catch (const std::exception& error) {
        if (m_agreePresses == presses) {
            // Nothing was pressed: shown as any uncaught error is.
            ShowUncaughtError(&error);
            m_bar.EnableControls(true);
            return;
        }
        // The browser went while the completion page was awaited or read:
        // the row gets the time, as for a completion page not found.
        id.clear();
        address.clear();
        browserLostAfterAgree(error);
    }
    if (m.ExcelOpen == 1)
        writeBack(id, address);
    m_bar.MovePointerMark(BarSteps::Mark::Category);
    if (!m.PreviewFile.empty())
        m_bar.ShowPreview(m.PreviewFile);
    m_bar.EnableControls(true);
}
