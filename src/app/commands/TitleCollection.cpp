/*
 * Collects the titles and links of one of the seller's three lists from the browser into a new
 * Excel workbook. ShuppinCollectionClick asks first and disables the bar's controls, then prepares
 * the office (reuseExcel, startExcel) and works out the save path before any new office starts. It
 * writes the headings, saves the book once, and pages through the list by appending "&apg=" and
 * the page number. collectPage (and collectPrices for the list with a winner) fills rows from
 * CurrentRow. After each page officeGone reads the office's last error code, and the book is saved
 * again at the end. Each way out after the controls are disabled enables them again.
 */
#include "app/commands/TitleCollection.h"

#include <cstdio>
#include <cstring>

#include <QDate>
#include <QFileInfo>

#include "app/commands/AuctionDomain.h"
#include "app/commands/ExcelReuse.h"
#include "app/commands/ItemAddress.h"
#include "platform/ole/ErrorText.h"
#include "platform/ole/OleError.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StringList.h"
#include "platform/win/MessagePump.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/Windows.h"

namespace {

// One entry per list: the label goes into the question, cell A1 and the file name, and addressTail
// is appended directly to the address stored in SystemValues under addressKey.
struct CollectionList {
    const char* label; // in the question, the workbook and the file name
    const char* addressKey;
    const char* addressTail;
};

// Indexed by the radio group's index (0 to 2). Both ended lists share SHUPPIN_END_URL and differ
// only by the appended "1" or "0".
const CollectionList Lists[] = {
    { "出品中", "SHUPPIN_CHUU_URL", "" },
    { "落札された", "SHUPPIN_END_URL", "1" },
    { "落札者無し", "SHUPPIN_END_URL", "0" },
};

// Row 3, columns 1 to 5; the price columns 6 and 7 written for the list with a winner get no
// heading.
const char* const Headings[] = { "頁", "頁内", "商品ID", "タイトル", "URL" };

// The DOM nodeType of a text node.
constexpr int TextNode = 3;
// The count handed to erase: everything from " 円" up to 100 bytes on is dropped, so with a longer
// tail only the bytes past those 100 stay.
constexpr std::size_t PriceCutBytes = 100;

QString utf(const char* text)
{
    return QString::fromUtf8(text);
}

AnsiString ansi(const char* utf8)
{
    return Cp932::fromUtf8(utf8);
}

// The byte offset of the first `part` in text that starts on a character
// boundary (a double-byte character's second byte never starts a match).
std::size_t findText(const AnsiString& text, const AnsiString& part)
{
    // An empty part matches at offset 0; the loop stops once fewer bytes than part's size are left
    // after i.
    for (std::size_t i = 0; i + part.size() <= text.size();) {
        if (text.compare(i, part.size(), part) == 0)
            return i;
        i += Cp932::isLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    }
    return AnsiString::npos;
}

// Shown when the element set or its count could not be read from the page.
void tellNoData()
{
    ShowMessage(utf("ブラウザからデータの取得ができませんでした。"));
}

} // namespace

TitleCollection::TitleCollection(Members members, Bar& bar)
    : m(members)
    , m_bar(bar)
{
}

bool TitleCollection::IsItemLink(const AnsiString& href)
{
    const std::size_t at = href.find(AnsiString(".") + AuctionDomain + "/jp/auction/");
    return at != AnsiString::npos && at + 1 <= 20;
}

AnsiString TitleCollection::AuctionId(const AnsiString& href)
{
    return ItemAddress::AuctionId(href);
}

AnsiString TitleCollection::CutPrice(const AnsiString& text)
{
    AnsiString price = text;
    // Searched on character boundaries, so a double-byte character's second byte cannot start the
    // match.
    const std::size_t at = findText(price, ansi(" 円"));
    if (at != AnsiString::npos)
        price.erase(at, PriceCutBytes);
    return price;
}

AnsiString TitleCollection::BookPath(const AnsiString& folder, const QDate& date, const AnsiString& label)
{
    char day[16];
    // The date's eight digits are followed directly by the label, with no separator.
    std::snprintf(day, sizeof day, "%04d%02d%02d", date.year(), date.month(), date.day());
    return folder + "/" + day + label;
}

void TitleCollection::ShuppinCollectionClick(int listIndex)
{
    if (listIndex < 0 || listIndex > 2)
        return;
    const CollectionList& list = Lists[listIndex];
    const AnsiString label = ansi(list.label);
    // The list's first page; later pages add "&apg=N" to this.
    const AnsiString first = m.SystemValues->Values(list.addressKey) + list.addressTail;
    if (MessageBox(utf(list.label) + utf("全件のタイトルを収集し、EXCELへ保存します。よろしいですか？"),
            utf("確認"), MessageIcon::Information, MessageButtons::YesNo)
        != IDYES)
        return;

    m_bar.EnableControls(false);
    bool restart = false;
    // False has already told the seller and enabled the controls again.
    if (!reuseExcel(restart))
        return;
    // Where the book goes depends on the folder alone: a folder that is no
    // place to save is told before a start of the office, which can take
    // a minute on a busy machine.
    const AnsiString path = bookPath(label);
    // Only a restart starts a new office; otherwise the office already running is used.
    if (restart && !startExcel())
        return;
    // A book that cannot be made ends the command and quits the office.
    if (m.Excel.OpenNewBook() == -1) {
        m.Excel.Quit();
        m_bar.EnableControls(true);
        return;
    }
    m_bar.BringBarToFront();
    try {
        m.Excel.SetSheetNo(1);
    } catch (const EOleError& error) {
        // The office went away right after the book was made: told like
        // any automation error, and the bar is given back.
        ShowUncaughtError(&error);
        m_bar.EnableControls(true);
        return;
    }
    // Set for a reused office too, as the bar now owns the book.
    m.ExcelOpen = 1;
    m.Excel.WriteToCell(1, 1, label + ansi("商品の一覧"));
    for (int col = 1; col <= 5; ++col)
        m.Excel.WriteToCell(3, col, ansi(Headings[col - 1]));
    // Data rows start under the headings on row 3.
    m.CurrentRow = 4;
    // A first save makes the file under its dated name; its result is not checked, saveRows saves
    // again at the end and reports failures.
    if (!path.empty())
        m.Excel.SaveAs(path.c_str());

    SetForegroundWindow(m.BrowserWnd);
    m.Browser.NavigateComplete(first);
    m.Browser.WaitComplete(PageSeconds);
    // Any non-zero answer counts as no data: -1 for a null set, -99 for an automation error, -2
    // after the time-out message.
    if (m.Browser.GetElementsByTagName("A") != 0) {
        tellNoData();
        m_bar.EnableControls(true);
        return;
    }
    const int links = m.Browser.GetElementCount();
    // GetElementCount gives -1 or a wait's failure below zero, while 0 links means the browser
    // shows another page.
    if (links <= 0) {
        if (links == 0)
            ShowMessage(utf("正しいページになっていません。"));
        else
            tellNoData();
        m_bar.EnableControls(true);
        return;
    }

    bool officeLost = false;
    // Page 1 uses the element set already read; each later page is fetched at the loop's end, e.g.
    // "&apg=2" after page 1.
    for (int page = 1;; ++page) {
        const bool gotRow = collectPage(page, listIndex == 1);
        // Checked before gotRow, since collectPage returns early with rows already written when
        // the office goes.
        if (officeGone()) {
            officeLost = true;
            break;
        }
        if (!gotRow)
            break;
        // The navigation's result is not checked; a failed page shows up in the element set's
        // answers below.
        m.Browser.NavigateComplete(first + "&apg=" + std::to_string(page + 1));
        if (m.Browser.GetElementsByTagName("A") != 0) {
            tellNoData();
            break;
        }
        // An empty or unreadable page ends the collection without a message.
        if (m.Browser.GetElementCount() < 1)
            break;
        ProcessMessages();
    }

    if (officeLost)
        MessageBox(utf("EXCELとの接続が切れたため、収集を中止しました。\n")
                + ErrorText::Office(m.Excel.ErrorCode, m.Excel.ErrorMessage),
            utf("エラー"), MessageIcon::Error);
    // Short-circuits: no save is tried once the office is lost or when there is no path to save
    // to.
    const bool saved = officeLost || path.empty() || saveRows(path);
    m.Browser.NavigateComplete(first);
    m_bar.EnableControls(true);
    m_bar.BringBarToFront();
    // Close-Excel is enabled and success told only after a full, saved run.
    if (officeLost || !saved)
        return;
    ShowMessage(utf("収集が完了しました。"));
    m_bar.EnableCloseExcel();
}

bool TitleCollection::reuseExcel(bool& restart)
{
    ExcelReuse reuse(m.Excel);
    const ExcelReuse::Outcome outcome = reuse.Prepare();
    // Only Keep stops the command; every other outcome goes on, and only Restart asks for a new
    // office.
    restart = outcome == ExcelReuse::Outcome::Restart;
    if (outcome != ExcelReuse::Outcome::Keep)
        return true;
    // The office answers but cannot save the open book (a collection book
    // that has no file, a write-protected file): another office would
    // leave it behind unsaved.
    MessageBox(utf("開いているブックを保存できないため、収集を始められません。\n"
                   "ブックは保存されないまま、EXCELで開いています。\n"
                   "EXCELで名前を付けて保存してから、もう一度行って下さい。"),
        utf("エラー"), MessageIcon::Error);
    m_bar.EnableControls(true);
    return false;
}

bool TitleCollection::startExcel()
{
    if (m.Excel.Startup() == -1) {
        m_bar.EnableControls(true);
        return false;
    }
    m.ExcelOpen = 1;
    return true;
}

AnsiString TitleCollection::bookPath(const AnsiString& label)
{
    // Zeroed, so a special folder that cannot be had leaves an empty text and fails the first
    // test.
    char folder[MaxPathBytes + 1] = {};
    m_bar.GetSpecialFolder(CSIDL_PERSONAL, folder);
    // A folder that is not there or cannot be written is no place to save:
    // told now, not by the office's own error once the rows are collected.
    const QFileInfo place(Cp932::toUnicode(folder));
    if (folder[0] == '\0' || !place.isDir() || !place.isWritable()) {
        MessageBox(utf("ドキュメントフォルダが見つからないため、収集するブックを保存できません。\n"
                       "ブックは保存せずに開いたままにします。"),
            utf("エラー"), MessageIcon::Warning);
        return AnsiString();
    }
    const AnsiString path = BookPath(folder, QDate::currentDate(), label);
    // Counted in code-page bytes, as the path is held.
    if (path.size() > static_cast<std::size_t>(MaxPathBytes)) {
        MessageBox(utf("保存先のパスが長すぎる（259バイトを超える）ため、収集するブックを保存できません。\n"
                       "ブックは保存せずに開いたままにします。\n")
                + Cp932::toUnicode(path),
            utf("エラー"), MessageIcon::Warning);
        return AnsiString();
    }
    return path;
}

bool TitleCollection::saveRows(const AnsiString& path)
{
    if (m.Excel.SaveAs(path.c_str()) == 0)
        return true;
    MessageBox(utf("収集した内容をEXCELのブックへ保存できませんでした。\n"
                   "ブックは保存されないまま、EXCELで開いています。\n\n")
            + ErrorText::Office(m.Excel.ErrorCode, m.Excel.ErrorMessage),
        utf("エラー"), MessageIcon::Error);
    return false;
}

bool TitleCollection::officeGone() const
{
    // A call left unanswered (Timeout) gives that office up as well: each later call would fail at once.
    return m.Excel.ErrorCode == HResult::Disconnected || m.Excel.ErrorCode == HResult::ServerUnavailable
        || m.Excel.ErrorCode == HResult::Timeout;
}

bool TitleCollection::collectPage(int page, bool withPrices)
{
    const int count = m.Browser.GetElementCount();
    bool gotRow = false;
    int position = 1;
    // Walks every element of the set; position counts only rows written, so it numbers the items
    // within the page.
    for (int i = 0; i < count; ++i) {
        const AnsiString href = m.Browser.GetItemAttribute(i, "href");
        if (!IsItemLink(href))
            continue;
        const AnsiString title = Cp932::fromUnicode(m.Browser.GetItemText(i));
        // GetItemText reads the first child's text, so a link whose first child is an element (an
        // image) gives no row.
        if (title.empty())
            continue;
        const int row = m.CurrentRow;
        // The write results are ORed, so a failure in any of the five cells sets failed.
        int failed = 0;
        failed |= m.Excel.WriteToCell(row, 1, std::to_string(page));
        failed |= m.Excel.WriteToCell(row, 2, std::to_string(position));
        // The site's texts are written as text: a title never becomes a
        // formula, a number or a date in the seller's book.
        failed |= m.Excel.WriteTextToCell(row, 4, title);
        failed |= m.Excel.WriteToHyperlinkCell(row, 5, href);
        failed |= m.Excel.WriteTextToCell(row, 3, ItemAddress::AuctionId(href));
        // Other write failures still count the row; only a lost office stops the page.
        if (failed && officeGone())
            return gotRow;
        gotRow = true;
        // Only for the list with a winner (index 1).
        if (withPrices)
            collectPrices(i);
        ++m.CurrentRow;
        ++position;
    }
    return gotRow;
}

void TitleCollection::collectPrices(int index)
{
    Variant node;
    m.Browser.GetItem(index, m.Browser.Elements, node);
    Variant cell;
    bool inCell = false;
    // Climbs from the link through up to PriceParentLevels parents until one named "TD", the table
    // cell holding the link.
    for (int level = 0; level < PriceParentLevels && !inCell; ++level) {
        Variant parent;
        inCell = m.Browser.GetParentNodeName(node, parent) == "TD";
        if (inCell)
            cell = parent;
        else
            node = parent;
    }
    if (!inCell)
        return;
    Variant priceCell;
    // The next sibling cell holds the price (column F), the one after it a second value (column G,
    // written uncut).
    m.Browser.GetNextSibling(cell, priceCell);
    AnsiString text;
    if (!firstText(priceCell, text))
        return;
    m.Excel.WriteTextToCell(m.CurrentRow, 6, CutPrice(text));
    Variant secondCell;
    m.Browser.GetNextSibling(priceCell, secondCell);
    if (firstText(secondCell, text))
        m.Excel.WriteTextToCell(m.CurrentRow, 7, text);
}

bool TitleCollection::firstText(Variant node, AnsiString& text)
{
    // Follows first children down; e.g. for a td whose first child is a b element holding text,
    // the first step moves to the b, the second finds its text child and returns that text.
    for (int step = 0; step < PriceChildSteps; ++step) {
        if (!m.Browser.HasChildNodes(node))
            return false;
        if (m.Browser.GetFirstChildType(node) == TextNode) {
            text = Cp932::fromUnicode(m.Browser.GetNodeText(node));
            return true;
        }
        Variant child;
        m.Browser.GetFirstChild(node, child);
        node = child;
    }
    return false;
}
