// The listing road of the practice site up to the listing form's send: the
// listing page of a category (with its insertion notice, tag-input switch
// and add-row buttons); the picture page is in PicturePages.cpp. From the
// opening of a listing page until its completion the site keeps a draft
// (SiteListings).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "site/SiteListings.h"
#include "site/SitePages.h"

namespace {

using Draft = SiteDraft;
using State = SiteListings*;

// Wraps the escaped value in double quotes, ready to follow "name=" or "value=".
std::string attr(const std::string& value)
{
    return "\"" + HtmlEscape(value) + "\"";
}

std::string hidden(const std::string& name, const std::string& value)
{
    return "<input type=\"hidden\" name=" + attr(name) + " value=" + attr(value) + ">";
}

std::string textInput(const std::string& name, const std::string& value)
{
    return "<input type=\"text\" name=" + attr(name) + " value=" + attr(value) + ">";
}

// Option values run from 0 to count-1, and only the index equal to selected gets the selected
// attribute; label must accept every index in that range.
std::string options(int count, int selected, std::string (*label)(int))
{
    std::string html;
    for (int i = 0; i < count; ++i)
        html += "<option value=\"" + std::to_string(i) + "\"" + (i == selected ? " selected" : "") + ">"
            + HtmlEscape(label(i)) + "</option>";
    return html;
}

std::string dateOption(int i)
{
    return ClosingDateLabel(i);
}

// Defines labels only for indexes 0 to 2, which matches the count of 3 that listingForm passes.
std::string statusOption(int i)
{
    static const char* const labels[] = { "新品", "中古", "その他" };
    return labels[i];
}

// The rows of one add-row block: one at first, or as many as the draft
// saved.
std::string rows(const SiteFields& saved, const std::string& stem, const std::string& label)
{
    // Always gives at least one row; saved BankName1 and BankName2 give two inputs filled with
    // those values. The add-row script then numbers new rows after the inputs already in the box.
    int count = std::max(1, CountNumbered(saved, stem));
    std::string html;
    for (int k = 1; k <= count; ++k)
        html += "<p>" + label + std::to_string(k) + " "
            + textInput(stem + std::to_string(k), FieldValue(saved, stem + std::to_string(k))) + "</p>";
    return html;
}

// Scripts that change the page without loading another: the notice
// button, the tag-input switch and the add-row buttons.
const char* const ListingScript = R"(<script>
function kiotuConfirmNotice() {
  document.getElementsByName('insertion_ok')[0].value = '1';
  var n = document.getElementById('notice');
  n.parentNode.removeChild(n);
}
function kiotuHtmlSwitch() {
  document.getElementsByName('DescMode')[0].value = 'html';
  document.getElementById('HtmlMode').textContent = 'HTML入力中';
  return false;
}
function kiotuAddRow(box, stem, label) {
  var rows = document.getElementById(box);
  var n = rows.getElementsByTagName('input').length;
  if (n >= 10) return;  // rows each button can make
  var p = document.createElement('p');
  p.appendChild(document.createTextNode(label + (n + 1) + ' '));
  var input = document.createElement('input');
  input.type = 'text';
  input.name = stem + (n + 1);
  input.value = '';
  p.appendChild(input);
  rows.appendChild(p);
}
</script>)";

// The insertion notice: confirmed inside the page, without a new page.
const char* const NoticeBlock
    = "<div id=\"notice\">出品前の確認事項をお読みください。<input type=\"button\" name=\"auc_insertion_ok\" "
      "value=\"確認して進む\" onclick=\"kiotuConfirmNotice()\"></div>";

// "notice_late:<ms>": the notice appears that long after the page; -1 when
// the fault is not armed.
int noticeDelay(const SiteRequest& request)
{
    // The first "notice_late:" fault with a decimal suffix wins; "notice_late:1500" gives 1500,
    // and a fault such as "notice_late:x" is skipped.
    const std::string prefix = "notice_late:";
    for (const std::string& fault : request.pageFaults)
        if (fault.compare(0, prefix.size(), prefix) == 0 && IsDecimal(fault.substr(prefix.size())))
            return std::stoi(fault.substr(prefix.size()));
    return -1;
}

// Fills the form from draft.values. Faults can remove inputs, move the notice into another form,
// or put an empty form before this one, so the listing form is not always the page's first form.
std::string listingForm(
    const SiteRequest& request, const std::string& id, const Draft& draft, bool withNotice)
{
    const SiteFields& saved = draft.values;
    const bool noInputs = request.hasFault("no_inputs");
    std::string f = "<form method=\"post\" action=\"/jp/show/preview\">";
    f += hidden("draft", id) + hidden("category", draft.category);
    if (!draft.origin.empty())
        f += hidden("aID", draft.origin);
    std::string confirmed = FieldValue(saved, "insertion_ok");
    // Keeps a saved confirmation value and otherwise starts at "0"; the notice button's script
    // sets it to "1" on the page.
    f += hidden("insertion_ok", confirmed.empty() ? "0" : confirmed);
    const int lateMs = noticeDelay(request);
    // withNotice is true only for a fresh listing page or a relisting page, so a return from the
    // picture page comes without the notice.
    const bool noticeHere
        = withNotice && !request.hasFault("notice_missing") && !request.hasFault("notice_in_form1");
    if (noticeHere && lateMs < 0)
        f += NoticeBlock;
    // The placeholder span is replaced by the notice block lateMs milliseconds after the page
    // loads.
    if (noticeHere && lateMs >= 0)
        f += "<span id=\"NoticePlace\"></span><script>setTimeout(function () {"
             "document.getElementById('NoticePlace').outerHTML = '"
            + std::string(NoticeBlock) + "';}, " + std::to_string(lateMs) + ");</script>";
    f += "<p>商品名 " + textInput("Title", FieldValue(saved, "Title")) + "</p>";
    std::string mode = FieldValue(saved, "DescMode");
    // Defaults to "text"; the switch link sets "html", and the extra link added by
    // "html_switch_twice" sets "second".
    f += hidden("DescMode", mode.empty() ? "text" : mode);
    if (!request.hasFault("html_switch_missing"))
        f += "<p><a href=\"#\" id=\"HtmlSwitch\" onclick=\"return kiotuHtmlSwitch()\">HTMLタグ入力</a>"
             "<span id=\"HtmlMode\"></span></p>";
    if (request.hasFault("html_switch_twice"))
        f += "<p><a href=\"#\" onclick=\"document.getElementsByName('DescMode')[0].value = 'second'; "
             "return false;\">HTMLタグ入力</a></p>";
    f += "<p><textarea name=\"Description\" rows=\"4\" cols=\"60\">"
        + HtmlEscape(FieldValue(saved, "Description")) + "</textarea></p>";
    // Both picture buttons use formaction, so the whole form goes to /jp/show/image; the edit
    // button stays disabled until the draft has a picture.
    f += "<p><input type=\"submit\" name=\"ImageEntry\" value=\"画像登録画面へ\" "
         "formaction=\"/jp/show/image\">";
    f += std::string(
             "<input type=\"submit\" name=\"ImageEdit\" value=\"画像の編集\" formaction=\"/jp/show/image\"")
        + (draft.pictures.empty() ? " disabled" : "") + "></p>";
    // One image per stored picture slot, addressed by the slot's key.
    for (const auto& slot : draft.pictures)
        f += "<img src=\"/jp/show/picture?draft=" + id + "&slot=" + std::to_string(slot.first)
            + "\" alt=\"\">";
    f += "<p><input type=\"radio\" name=\"salesmode_auction\" id=\"salesmode_auction\" "
         "value=\"auction\">オークション</p>";
    if (!request.hasFault("no_start_price")) {
        std::string start = FieldValue(saved, "StartPrice");
        // "no_inputs" turns the start price into a textarea and drops the inputs below in the
        // !noInputs blocks, including the add-row blocks and the submit button.
        f += noInputs ? "<p>開始価格 <textarea name=\"StartPrice\">" + HtmlEscape(start) + "</textarea></p>"
                      : "<p>開始価格 " + textInput("StartPrice", start) + "</p>";
    }
    if (!noInputs) {
        f += "<p>即決価格 " + textInput("BidOrBuyPrice", FieldValue(saved, "BidOrBuyPrice")) + "</p>";
        f += "<p>数量 " + textInput("Quantity", FieldValue(saved, "Quantity")) + "</p>";
    }
    // These selects always preselect their first option; the saved draft values are not used for
    // them.
    f += "<p>状態 <select name=\"ItemStatus\">" + options(3, 0, statusOption) + "</select></p>";
    if (!noInputs) {
        f += "<p>送料 <input type=\"radio\" name=\"Shipping\" value=\"0\" checked>出品者負担"
             "<input type=\"radio\" name=\"Shipping\" value=\"1\">落札者負担</p>";
        f += "<p><input type=\"checkbox\" name=\"AutoExtension\" value=\"1\">自動延長</p>";
        f += "<p><input type=\"checkbox\" name=\"EarlyClosing\" value=\"1\" checked>早期終了</p>";
    }
    // Values 0 to 6 and 0 to 23 are indexes, which preview and auctionOf turn back into numbers
    // with indexOf.
    f += "<p>終了日 <select name=\"ClosingDate\">" + options(7, 0, dateOption) + "</select>";
    f += " 終了時刻 <select name=\"ClosingTime\">" + options(24, 0, ClosingHourLabel) + "</select></p>";
    if (!noInputs) {
        f += "<div id=\"BankRows\">" + rows(saved, "BankName", "振込先") + "</div>";
        if (!request.hasFault("no_add_buttons"))
            f += "<p><input type=\"button\" name=\"add_bk\" id=\"auc_add_bkform\" value=\"口座を追加\" "
                 "onclick=\"kiotuAddRow('BankRows', 'BankName', '振込先')\"></p>";
        f += "<div id=\"PayRows\">" + rows(saved, "PayName", "決済方法") + "</div>";
        if (!request.hasFault("no_add_buttons"))
            f += "<p><input type=\"button\" name=\"add_py\" id=\"auc_add_pyform\" value=\"決済方法を追加\" "
                 "onclick=\"kiotuAddRow('PayRows', 'PayName', '決済方法')\"></p>";
        if (!request.hasFault("no_submit_button"))
            f += "<p><input type=\"submit\" name=\"auc_submit1\" id=\"auc_submit1\" value=\"確認する\"></p>";
    }
    f += "</form>";
    // The notice goes into its own GET form after the listing form, and only on pages that show
    // the notice.
    if (withNotice && request.hasFault("notice_in_form1"))
        f += "<form method=\"get\" action=\"/jp\">" + std::string(NoticeBlock) + "</form>";
    if (request.hasFault("listing_form_not_first"))
        f = "<form method=\"get\" action=\"/jp\"></form>" + f;
    return f;
}

// Without a draft parameter it starts a new draft for a decimal category, seeded with the seller's
// saved rows; with one it reopens that draft on the way back from the picture page. The draft is
// copied under the lock, and the form is built after the lock is released.
SiteResponse listingPage(PracticeSite& site, const State& state, const SiteRequest& request)
{
    std::string id;
    Draft draft;
    bool fresh = !request.hasParam("draft");
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (fresh) {
            std::string category = request.param("category");
            if (!IsDecimal(category))
                return ErrorPage(site, 404, "カテゴリが正しくありません。");
            // Draft ids come from one counter shared with relistingPage, so they run D1, D2 and so
            // on.
            id = "D" + std::to_string(state->nextDraft++);
            state->drafts[id].category = category;
            // the rows the seller added on earlier listing pages
            const std::string seller = state->sellerOf(request);
            // A request with no known seller leaves the new draft's values empty.
            if (!seller.empty())
                state->drafts[id].values = state->sellerRows[seller];
        } else {
            id = request.param("draft");
            if (!state->drafts.count(id))
                return ErrorPage(site, 404, "出品情報が見つかりません。");
        }
        draft = state->drafts[id];
    }
    if (fresh)
        site.record("draft_created", { { "draft", id }, { "category", draft.category } });
    else
        site.record("picture_return", { { "draft", id } });
    return HtmlResponse(
        "商品情報入力", "<h1>商品情報入力</h1>" + listingForm(request, id, draft, fresh) + ListingScript);
}

// The relisting page of an ended auction: its listing form filled in
// advance from the auction, in a draft of its own, behind the insertion
// notice; or, once the auction was relisted, only the text saying so.
SiteResponse relistingPage(PracticeSite& site, const State& state, const SiteRequest& request)
{
    // Unknown auctions and those still Current give 404; a relisted auction gets only the notice
    // text, and no draft is made for it.
    const std::string origin = request.param("aID");
    std::optional<SiteAuction> auction = site.auctions().find(origin);
    if (!auction || auction->status == SiteAuction::Status::Current)
        return ErrorPage(site, 404, "再出品できるオークションが見つかりません。");
    const std::string title
        = request.hasFault("relist_wrong_title") ? "再出品（入力）" : "商品情報入力（再出品）";
    if (auction->relisted)
        return HtmlResponse(
            title, "<h1>" + HtmlEscape(title) + "</h1><div>このオークションは既に再出品されています</div>");

    std::string id;
    Draft draft;
    draft.origin = origin;
    // For example, an auction starting at 130 with no buy price gives StartPrice "130" and an
    // empty BidOrBuyPrice.
    draft.values = { { "Title", auction->title }, { "Description", "" }, { "DescMode", "text" },
        { "StartPrice", std::to_string(auction->startPrice) },
        { "BidOrBuyPrice", auction->buyPrice > 0 ? std::to_string(auction->buyPrice) : "" } };
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        id = "D" + std::to_string(state->nextDraft++);
        state->drafts[id] = draft;
    }
    site.record("relist_draft_created", { { "draft", id }, { "aID", origin } });
    // Always shown with the notice, because relisting opens a new draft.
    std::string form = listingForm(request, id, draft, true);
    if (request.hasFault("relist_no_submit")) {
        const std::string submit = "type=\"submit\"";
        // Every submit button becomes a plain button, the picture buttons included; searching
        // again from the same position works because the replacement text does not contain the
        // searched text.
        for (std::size_t at = form.find(submit); at != std::string::npos; at = form.find(submit, at))
            form.replace(at, submit.size(), "type=\"button\"");
    }
    return HtmlResponse(title, "<h1>" + HtmlEscape(title) + "</h1>" + form + ListingScript);
}

} // namespace

void AddListingPages(PracticeSite& site)
{
    // The listings pointer is captured by value and site by reference; the picture pages are
    // registered here as well.
    State state = &site.listings();
    site.addPage("GET", "/jp/show/submit",
        [&site, state](const SiteRequest& r) { return listingPage(site, state, r); });
    site.addPage("GET", "/jp/show/resubmit",
        [&site, state](const SiteRequest& r) { return relistingPage(site, state, r); });
    AddPicturePages(site);
}
