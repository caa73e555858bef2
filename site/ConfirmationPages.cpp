// The end of the practice site's listing road: the confirmation page shows
// what the listing form sent with the agree-and-list button, and its send
// makes the auction and shows the completion page with the link to the new
// auction's item page. Each draft is listed once.
#include <cstdlib>
#include <mutex>

#include "site/SiteListings.h"
#include "site/SitePages.h"

namespace {

// Label shared by the real agree button and, under the "agree_twice" fault, an earlier button
// named "agree_first"; completion records which of the two names arrived.
const char* const AgreeText = "利用規約とガイドラインに同意して出品する";
// Text of the item-page link; under "item_link_twice" a second link to a fixed auction carries the
// same text, so only the href tells the two apart.
const char* const ItemLinkText = "このオークションの商品ページを見る";

// Escapes both name and value, so sent fields that contain quotes or markup come back unchanged
// when the confirmation form is sent again.
std::string hidden(const std::string& name, const std::string& value)
{
    return "<input type=\"hidden\" name=\"" + HtmlEscape(name) + "\" value=\"" + HtmlEscape(value) + "\">";
}

std::string link(const std::string& href, const std::string& text)
{
    return "<p><a href=\"" + HtmlEscape(href) + "\">" + HtmlEscape(text) + "</a></p>";
}

// Collects stem1..stemN in order, with N taken from CountNumbered; for example BankName1 and
// BankName2 give two entries, and no such fields give an empty vector.
std::vector<std::string> numbered(const SiteFields& fields, const std::string& stem)
{
    std::vector<std::string> values;
    for (int k = 1; k <= CountNumbered(fields, stem); ++k)
        values.push_back(FieldValue(fields, stem + std::to_string(k)));
    return values;
}

// Accepts only decimal text shorter than four characters, so "5" gives 5 while "", "abc" or "1234"
// give -1; the length limit keeps std::stoi within int.
int indexOf(const std::string& value)
{
    return IsDecimal(value) && value.size() < 4 ? std::stoi(value) : -1;
}

// Stores the sent fields on the draft and lets keepRows keep them for the request's seller,
// records what arrived, then shows every field as a table row and copies it into a hidden input,
// so the agree button posts the same data to /jp/config/submit.
SiteResponse preview(PracticeSite& site, const SiteRequest& request)
{
    const std::string id = request.param("draft");
    const SiteFields& sent = request.formFields;
    std::string origin;
    {
        SiteListings& listings = site.listings();
        // The lock covers only the lookup and the writes; origin is copied out so the page can be
        // built after the lock is released.
        std::lock_guard<std::mutex> lock(listings.mutex);
        auto found = listings.drafts.find(id);
        if (found == listings.drafts.end())
            return ErrorPage(site, 404, "出品情報が見つかりません。");
        // Once an auction exists for the draft, its previewed fields are left as they are, so a
        // later preview cannot change what submitDraft listed.
        if (found->second.auction.empty()) {
            found->second.previewed = sent;
            found->second.isPreviewed = true;
        }
        listings.keepRows(listings.sellerOf(request), sent);
        origin = found->second.origin;
    }
    // Both become -1 when the select value is missing or not a short decimal; see indexOf.
    const int date = indexOf(FieldValue(sent, "ClosingDate"));
    const int hour = indexOf(FieldValue(sent, "ClosingTime"));
    // Order of the record: the draft id, then category for a new listing or aID for a relisting,
    // then all sent fields, then the derived keys that start with "#".
    SiteFields record = { { "draft", id } };
    if (origin.empty())
        record.emplace_back("category", request.param("category"));
    else
        record.emplace_back("aID", origin);
    record.insert(record.end(), sent.begin(), sent.end());
    // Holds "auc_submit1" only when that submit button's name came with the request, and is empty
    // otherwise.
    record.emplace_back("#button", request.hasParam("auc_submit1") ? "auc_submit1" : "");
    // A row count as text; for example, BankName1..BankName3 give "3".
    record.emplace_back("#bank_rows", std::to_string(CountNumbered(sent, "BankName")));
    record.emplace_back("#pay_rows", std::to_string(CountNumbered(sent, "PayName")));
    record.emplace_back("#closing_date_label", date >= 0 ? ClosingDateLabel(date) : "");
    record.emplace_back("#closing_time_label", ClosingHourLabel(hour));
    site.record("preview", record);

    std::string table = "<table>";
    std::string copies;
    // draft is skipped because it is added once before the copies, and auc_submit1 is skipped so
    // the next send does not carry the listing form's button name.
    for (const auto& [name, value] : sent) {
        if (name == "draft" || name == "auc_submit1")
            continue;
        table += "<tr><td>" + HtmlEscape(name) + "</td><td>" + HtmlEscape(value) + "</td></tr>";
        copies += hidden(name, value);
    }
    table += "</table>";
    std::string agree;
    // "agree_twice" adds a decoy button in front of the real one, and "no_agree" removes the real
    // one.
    if (request.hasFault("agree_twice"))
        agree += "<input type=\"submit\" name=\"agree_first\" value=\"" + std::string(AgreeText) + "\">";
    if (!request.hasFault("no_agree"))
        agree += "<input type=\"submit\" name=\"agree\" value=\"" + std::string(AgreeText) + "\">";
    std::string form = "<form method=\"post\" action=\"/jp/config/submit\">" + hidden("draft", id) + copies
        + agree + "</form>";
    return HtmlResponse("出品内容の確認", "<h1>出品内容の確認</h1>" + table + form);
}

// The auction of a previewed draft, as the confirmation page showed it.
SiteAuction auctionOf(const SiteDraft& draft)
{
    const SiteFields& f = draft.previewed;
    SiteAuction auction;
    auction.origin = draft.origin;
    auction.category = draft.category;
    auction.title = FieldValue(f, "Title");
    auction.description = FieldValue(f, "Description");
    auction.descMode = FieldValue(f, "DescMode");
    // std::atoi yields the leading number, so "12abc" gives 12, and empty or non-numeric text
    // gives 0.
    auction.startPrice = std::atoi(FieldValue(f, "StartPrice").c_str());
    auction.buyPrice = std::atoi(FieldValue(f, "BidOrBuyPrice").c_str());
    auction.fields = f;
    auction.banks = numbered(f, "BankName");
    auction.payments = numbered(f, "PayName");
    auction.pictures = draft.pictures;
    auction.closingDate = indexOf(FieldValue(f, "ClosingDate"));
    auction.closingTime = indexOf(FieldValue(f, "ClosingTime"));
    auction.closingDateLabel = auction.closingDate >= 0 ? ClosingDateLabel(auction.closingDate) : "";
    auction.closingTimeLabel = ClosingHourLabel(auction.closingTime);
    // The creation time is taken when the auction is built on the first send, not when it was
    // previewed.
    auction.created = PracticeSite::LocalTimeText();
    return auction;
}

// Makes the draft's auction on its first send; later sends find it again.
// "" when the draft is unknown or was never previewed.
std::string submitDraft(PracticeSite& site, const std::string& draftId, bool& created, std::string& origin)
{
    SiteListings& listings = site.listings();
    std::lock_guard<std::mutex> lock(listings.mutex);
    auto found = listings.drafts.find(draftId);
    if (found == listings.drafts.end() || !found->second.isPreviewed)
        return std::string();
    SiteDraft& draft = found->second;
    origin = draft.origin;
    created = draft.auction.empty();
    if (created) {
        // The auction is added first because its new id is what the relisted auction must point
        // to.
        draft.auction = site.auctions().add(auctionOf(draft));
        // Copied so the lambda captures a value that does not depend on the draft entry.
        const std::string made = draft.auction;
        // For a relisting, the ended auction is marked with the new id; relistingPage then shows
        // only the already-relisted text.
        if (!origin.empty())
            site.auctions().update(origin, [&made](SiteAuction& relisted) {
                relisted.relisted = true;
                relisted.relistedAs = made;
            });
    }
    return draft.auction;
}

// The top link always comes first; the faults add a trailing slash to the item link, drop the item
// link, or add a second link with the same text to a fixed auction.
SiteResponse completionPage(const PracticeSite& site, const SiteRequest& request, const std::string& auction)
{
    std::string href = site.itemHostUrl("/jp/auction/" + auction);
    if (request.hasFault("item_link_slash"))
        href += "/";
    std::string body = "<h1>出品完了</h1><p>出品が完了しました。</p>" + link(site.siteUrl("/jp"), "トップへ");
    if (!request.hasFault("no_item_link"))
        body += link(href, ItemLinkText);
    if (request.hasFault("item_link_twice"))
        body += link(site.itemHostUrl("/jp/auction/t999999999"), ItemLinkText);
    return HtmlResponse("出品完了", body);
}

// The "agree" and "auction_created" records are written only by the send that created the auction,
// so sending the same draft again shows the completion page without recording a second listing.
SiteResponse completion(PracticeSite& site, const SiteRequest& request)
{
    const std::string draft = request.param("draft");
    bool created = false;
    std::string origin;
    const std::string auction = submitDraft(site, draft, created, origin);
    if (auction.empty())
        return ErrorPage(site, 404, "出品情報が見つかりません。");
    if (created) {
        site.record("agree",
            { { "draft", draft },
                { "button",
                    request.hasParam("agree")             ? "agree"
                        : request.hasParam("agree_first") ? "agree_first"
                                                          : "" },
                { "id", auction }, { "time", PracticeSite::LocalTimeText() } });
        site.record("auction_created", { { "id", auction }, { "origin", origin } });
    }
    // A 303 makes the browser fetch /jp/config/done with GET, and that page is served by
    // completionElsewhere.
    if (request.hasFault("completion_elsewhere"))
        return Redirect(site.siteUrl("/jp/config/done?draft=" + draft), 303);
    return completionPage(site, request, auction);
}

// Where "completion_elsewhere" sends the browser: the completion page's
// content under an address without "/jp/config/submit".
SiteResponse completionElsewhere(PracticeSite& site, const SiteRequest& request)
{
    std::string auction;
    {
        SiteListings& listings = site.listings();
        std::lock_guard<std::mutex> lock(listings.mutex);
        // Gives 404 both for an unknown draft and for a draft that has no auction yet.
        auto found = listings.drafts.find(request.param("draft"));
        if (found != listings.drafts.end())
            auction = found->second.auction;
    }
    if (auction.empty())
        return ErrorPage(site, 404, "出品情報が見つかりません。");
    return completionPage(site, request, auction);
}

} // namespace

// Each handler captures site by reference, so site must outlive the pages it serves.
void AddConfirmationPages(PracticeSite& site)
{
    site.addPage("POST", "/jp/show/preview", [&site](const SiteRequest& r) { return preview(site, r); });
    site.addPage("POST", "/jp/config/submit", [&site](const SiteRequest& r) { return completion(site, r); });
    site.addPage(
        "GET", "/jp/config/done", [&site](const SiteRequest& r) { return completionElsewhere(site, r); });
}
