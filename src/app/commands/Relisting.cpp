/*
 * Relists unsold auctions, either one from its item page or in bulk from the no-winner list page.
 * A single relist checks the closing slot, finds the relist link, navigates to the relist form,
 * stops if the page reports the item already listed, and hands the form to the bar's
 * FillListingForm(1). A bulk run collects up to BatchSize item links not yet done and relists each
 * through the single path with its messages silenced. It records each auction id in DoneIDs so
 * that later batches from the reloaded list skip it. endRun frees the done list, clears the stop
 * flag and reopens the list page.
 */
#include "app/commands/Relisting.h"

#include <exception>
#include <vector>

#include "app/commands/AuctionDomain.h"
#include "app/commands/BrowserFailure.h"
#include "app/commands/ItemAddress.h"
#include "automation/IECtrl.h"
#include "platform/ole/ErrorText.h"
#include "platform/ole/OleError.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StringList.h"
#include "platform/win/MessagePump.h"
#include "platform/win/Windows.h"

namespace {

const QString NoData = QStringLiteral("ブラウザからデータの取得ができませんでした。");
const QString WrongPage = QStringLiteral("正しいページになっていません。");
const QString SetClosing = QStringLiteral("終了日／終了時刻をセットしてください");
const QString RunEnded = QStringLiteral(
    "全ての再出品が終了しました。\n\n残っているものは,既に出品されているか\n再出品に失敗したものです。");

// The relisting page's title holds this (searched character by character).
const char* const RelistTitle = "商品情報入力";
// 3 is the DOM's node type number for a text node.
const int TextNode = 3;

bool contains(const AnsiString& text, const AnsiString& part)
{
    return text.find(part) != AnsiString::npos;
}

AnsiString ansi(const QString& text)
{
    return Cp932::fromUnicode(text);
}

// A Yes/No question with the information icon; true for Yes.
bool confirmed(const QString& text, const QString& caption)
{
    return MessageBox(text, caption, MessageIcon::Information, MessageButtons::YesNo) == IDYES;
}

// The error says the browser has gone (closed, killed, disconnected).
const EOleSysError* browserGone(const std::exception& error)
{
    const auto* sys = dynamic_cast<const EOleSysError*>(&error);
    // Only an OLE system error whose code BrowserFailure classes as Reconnect counts as a lost
    // browser; any other exception gives null.
    return sys && BrowserFailure::Of(sys->ErrorCode()) == BrowserFailure::Reconnect ? sys : nullptr;
}

// The auction of the item page the browser shows; a page address without a
// path names none.
AnsiString pageAuctionId(const AnsiString& pageAddress)
{
    return ItemAddress::AuctionId(pageAddress, ItemAddress::WithoutSlash::NoId);
}

} // namespace

struct Relisting::Batch {
    std::vector<AnsiString> addresses;
};

Relisting::Relisting(Members members, Bar& bar)
    : m(members)
    , m_bar(bar)
{
}

AnsiString Relisting::setting(const char* key) const
{
    // Without the system values, every setting reads as empty.
    return m.SystemValues ? m.SystemValues->Values(key) : AnsiString();
}

AnsiString Relisting::RelistAddress(const AnsiString& itemAddress)
{
    // The prefix is everything before the first dot of the address without its query, followed by
    // the auction domain, the resubmit path and the page's auction id; an address with no dot
    // gives an empty prefix, so the result starts with ".".
    const AnsiString path = ItemAddress::WithoutQuery(itemAddress);
    std::size_t dot = path.find('.');
    AnsiString prefix = dot == AnsiString::npos ? AnsiString() : path.substr(0, dot);
    return prefix + "." + AuctionDomain + "/jp/show/resubmit?aID=" + pageAuctionId(path);
}

// ---- the list without a winner ---------------------------------------------------

int Relisting::openUnsoldList()
{
    // "0" is appended to the list address setting. Only -2 is told here; -99 is passed on to
    // releaseAfterList.
    int result = m.Browser.NavigateComplete(setting("SHUPPIN_END_URL") + "0");
    if (result == -2)
        ShowMessage(QStringLiteral("落札者無しページに切り替わりません。"));
    return result;
}

void Relisting::releaseAfterList(int listResult)
{
    m_bar.EnableControls(true);
    // -99 from the navigation is a browser failure, and it is handled only after the controls have
    // been enabled again.
    if (listResult == -99)
        m_bar.HandleBrowserFailure();
}

void Relisting::GoReShuppinClick()
{
    m_bar.EnableControls(false);
    // -1 remains when the navigation threw, so releaseAfterList does no failure handling on top of
    // the error already shown.
    int result = -1;
    try {
        result = openUnsoldList();
    } catch (const std::exception& error) {
        ShowUncaughtError(&error);
    }
    releaseAfterList(result);
}

// ---- one auction -------------------------------------------------------------------

bool Relisting::closingChosen()
{
    if (m_bar.ClosingChosen())
        return true;
    if (m.ViewState == 0)
        m_bar.SideButtonClick();
    ShowMessage(SetClosing);
    return false;
}

int Relisting::countLinks()
{
    // The count can lag the lookup: a negative count is retried once with a fresh lookup between
    // two 300 ms pauses. A failed lookup, or a second negative count, gives -1.
    if (m.Browser.GetElementsByTagName("A") != 0)
        return -1;
    Sleep(20);
    int count = m.Browser.GetElementCount();
    if (count < 0) {
        Sleep(300);
        if (m.Browser.GetElementsByTagName("A") != 0)
            return -1;
        Sleep(300);
        count = m.Browser.GetElementCount();
    }
    return count < 0 ? -1 : count;
}

void Relisting::remember(const AnsiString& id)
{
    // At most DoneLimit ids are kept, each in its own allocation that freeDoneList deletes; past
    // the limit new ids are dropped, and relistBatch ends the run when the limit is reached.
    if (m.DoneCount >= DoneLimit)
        return;
    m.DoneIDs[m.DoneCount] = new AnsiString(id);
    ++m.DoneCount;
}

void Relisting::freeDoneList()
{
    for (int i = 0; i < m.DoneCount; ++i) {
        delete m.DoneIDs[i];
        m.DoneIDs[i] = nullptr;
    }
    m.DoneCount = 0;
}

void Relisting::ReShuppinClick(bool bulk)
{
    // In bulk every message is silenced, so each early return simply moves the run on to the next
    // link.
    auto tell = [bulk](const QString& text) {
        if (!bulk)
            ShowMessage(text);
    };
    if (!closingChosen())
        return;

    int count = countLinks();
    if (count <= 0) {
        tell(count == 0 ? WrongPage : NoData);
        return;
    }
    const AnsiString relistText = setting("RESHUPPIN_STR");
    bool found = false;
    // A link with child nodes whose text, converted to the ANSI code page, equals the
    // RESHUPPIN_STR setting marks an item page that can be relisted.
    for (int i = 0; i < count && !found; ++i)
        found = m.Browser.ItemHasChildNodes(i) && ansi(m.Browser.GetItemText(i)) == relistText;
    if (!found) {
        tell(QStringLiteral("商品個別の再出品ページから行って下さい。"));
        return;
    }

    const AnsiString itemAddress = m.Browser.GetURL();
    // In bulk the id is recorded before the navigation, so an auction whose relisting fails later
    // is still skipped by the next batches.
    if (bulk)
        remember(pageAuctionId(itemAddress));
    if (m.Browser.NavigateComplete(RelistAddress(itemAddress)) != 0) {
        tell(QStringLiteral("出品確認画面への移行に失敗しました。"));
        return;
    }
    if (Cp932::findText(m.Browser.GetTitle(), Cp932::fromUtf8(RelistTitle)) == AnsiString::npos) {
        tell(QStringLiteral("再出品画面でない画面が表示されています。"));
        return;
    }
    // Only an already-listed page (1) ends here; a -1 from the check does not stop the wait and
    // the fill.
    if (IsAlreadyListed() == 1)
        return;
    if (m_bar.WaitInsertionConfirm() == -1)
        return;
    if (m.Browser.FindSubmitInput() == -1)
        return;
    // FillListingForm's result is not checked: a single relist returns to the unsold list and
    // brings the browser forward either way.
    m_bar.FillListingForm(1);

    if (!bulk) {
        GoReShuppinClick();
        m_bar.BringBrowserToFront();
    }
}

int Relisting::IsAlreadyListed()
{
    if (m.Browser.GetElementsByTagName("div") != 0)
        return -1;
    int count = m.Browser.GetElementCount();
    if (count < 0)
        return -1;
    const AnsiString relisted = setting("SHUPPINZUMI_MSG");
    for (int i = 0; i < count; ++i) {
        // Only elements with child nodes whose child type, as GetItemChildType gives it, is a text
        // node are searched for the SHUPPINZUMI_MSG setting.
        if (!m.Browser.ItemHasChildNodes(i) || m.Browser.GetItemChildType(i, m.Browser.Elements) != TextNode)
            continue;
        if (contains(ansi(m.Browser.GetItemText(i)), relisted))
            return 1;
    }
    return 0;
}

// ---- bulk relisting -------------------------------------------------------------------

void Relisting::StopReshuppinClick()
{
    // The flag is only set here; relistBatch checks it before each link, so the auction in
    // progress finishes first.
    m.StopBulk = 1;
}

void Relisting::collectBatch(int linkCount, Batch& batch)
{
    // An href counts as an item link when it holds the domain's auction path. Links that contain
    // any recorded id are skipped, and at most BatchSize links are taken, in page order.
    const AnsiString itemLink = AnsiString(AuctionDomain) + "/jp/auction/";
    batch.addresses.clear();
    for (int i = 0; i < linkCount && static_cast<int>(batch.addresses.size()) < BatchSize; ++i) {
        AnsiString href = m.Browser.GetItemAttribute(i, "href");
        if (!contains(href, itemLink))
            continue;
        bool done = false;
        for (int d = 0; d < m.DoneCount && !done; ++d)
            done = contains(href, *m.DoneIDs[d]);
        if (!done)
            batch.addresses.push_back(href);
    }
}

bool Relisting::relistBatch(const Batch& batch, bool tickedOnly, const std::array<bool, BatchSize>& ticks)
{
    for (std::size_t k = 0; k < batch.addresses.size(); ++k) {
        if (m.StopBulk == 1)
            return false;
        // ticks is indexed by the link's place in the batch, so in a ticked-only run the k-th
        // collected link follows the k-th check box.
        if (tickedOnly && !ticks[k])
            continue;
        m.Browser.NavigateComplete(batch.addresses[k]);
        Sleep(100);
        ReShuppinClick(true);
        // Once DoneLimit is reached no further ids can be recorded, so the run ends instead of
        // meeting those auctions again in later batches.
        if (m.DoneCount >= DoneLimit)
            return false;
    }
    return true;
}

int Relisting::reloadList()
{
    // The navigation's own result is not checked; a failed lookup is told and gives 0 links, which
    // ends the loop.
    m.Browser.NavigateComplete(setting("SHUPPIN_END_URL") + "0");
    if (m.Browser.GetElementsByTagName("A") != 0) {
        ShowMessage(NoData);
        return 0;
    }
    return m.Browser.GetElementCount();
}

void Relisting::endRun()
{
    // The done list lasts for one run only: it is freed and the stop flag cleared before the list
    // is reopened, so the next run starts with every auction.
    freeDoneList();
    m.StopBulk = 0;
    int result = -1;
    try {
        result = openUnsoldList();
    } catch (const std::exception& error) {
        ShowUncaughtError(&error);
    }
    m_bar.ShowStopButton(false);
    releaseAfterList(result);
    m_bar.BringBarToFront();
    ShowMessage(RunEnded);
}

void Relisting::ReShuppinAllClick()
{
    m_bar.EnableControls(false);
    auto end = [this](const QString& text) {
        ShowMessage(text);
        m_bar.EnableControls(true);
    };
    if (!m_bar.ClosingChosen()) {
        if (m.ViewState == 0)
            m_bar.SideButtonClick();
        end(SetClosing);
        return;
    }
    // Prices typed into the panel apply to every auction of the run, so the seller confirms them
    // first.
    if (m_bar.RelistPricesTyped()
        && !confirmed(
            QStringLiteral(
                "開始価格/即決価格が入力されています。\n全てこの価格で再出品されます。続行しますか？"),
            QStringLiteral("続行確認"))) {
        m_bar.EnableControls(true);
        return;
    }

    // Only the first BatchSize check boxes are recorded, but any ticked box, even one beyond them,
    // makes the run ticked-only.
    std::array<bool, BatchSize> ticks {};
    bool tickedOnly = false;
    int links = 0;
    try {
        // The page's address must carry hasWinner=0, which marks the no-winner list.
        if (!contains(m.Browser.GetURL(), "hasWinner=0")) {
            end(QStringLiteral("[出品終了分]の[落札者無し]ページで行って下さい"));
            return;
        }
        if (m.Browser.GetElementsByName("aidlist") != 0) {
            end(NoData);
            return;
        }
        int boxes = m.Browser.GetElementCount();
        if (boxes <= 0) {
            end(boxes == 0 ? WrongPage : NoData);
            return;
        }
        for (int k = 0; k < boxes; ++k) {
            bool ticked = m.Browser.IsItemChecked(k);
            if (k < BatchSize)
                ticks[k] = ticked;
            tickedOnly = tickedOnly || ticked;
        }
        // -1 stands for a failed lookup, so it falls into the no-data message below.
        links = m.Browser.GetElementsByTagName("A") != 0 ? -1 : m.Browser.GetElementCount();
        if (links <= 0) {
            end(links == 0 ? WrongPage : NoData);
            return;
        }
    } catch (const std::exception& error) {
        m_bar.EnableControls(true);
        if (const EOleSysError* gone = browserGone(error)) {
            // told and started again as a failed navigation would be
            m.Browser.RecordError(*gone);
            m_bar.HandleBrowserFailure();
        } else {
            ShowUncaughtError(&error);
        }
        return;
    }
    if (!confirmed(tickedOnly ? QStringLiteral("チェックされた項目の再出品処理を行います。よろしいですか？")
                              : QStringLiteral("全件の再出品処理を行います。よろしいですか？"),
            QStringLiteral("確認"))) {
        m_bar.EnableControls(true);
        return;
    }

    try {
        Batch batch;
        collectBatch(links, batch);
        // A ticked-only run does one batch. A full run reloads the list after each batch and
        // collects again without the recorded ids, until a batch comes back empty.
        while (!batch.addresses.empty()) {
            m_bar.ShowStopButton(true);
            ProcessMessages();
            const int doneBefore = m.DoneCount;
            if (!relistBatch(batch, tickedOnly, ticks) || tickedOnly)
                break;
            // Every link of the batch ended before its auction was recorded
            // (no relist link): the same batch would come again forever.
            if (m.DoneCount == doneBefore)
                break;
            links = reloadList();
            if (links < 1)
                break;
            ProcessMessages();
            collectBatch(links, batch);
        }
    } catch (const std::exception& error) {
        // A browser that has gone is told about by the end of the run,
        // whose list page then fails the same way (and starts it again).
        if (!browserGone(error))
            ShowUncaughtError(&error);
    }
    // endRun is reached after a stop, a limit, an error or an empty batch alike, so the controls
    // and the list page are restored in every case.
    endRun();
}
