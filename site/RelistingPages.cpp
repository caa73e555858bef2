// The item page of an auction, with the relist link for an ended one. The
// relisting page itself belongs to the listing road (ListingPages), since
// it is a listing form with its own draft.
#include <string>

#include "site/SitePages.h"

namespace {

std::string attr(const std::string& value)
{
    return "\"" + HtmlEscape(value) + "\"";
}

const char* statusText(SiteAuction::Status status)
{
    switch (status) {
    case SiteAuction::Status::Current:
        return "出品中";
    case SiteAuction::Status::Won:
        return "終了（落札者あり）";
    case SiteAuction::Status::Unsold:
        return "終了（落札者なし）";
    }
    return "";
}

SiteResponse itemPage(PracticeSite& site, const SiteRequest& request)
{
    const std::string id = request.matches.size() > 1 ? request.matches[1] : std::string();
    std::optional<SiteAuction> auction = site.auctions().find(id);
    if (!auction)
        return ErrorPage(site, 404, "オークションが見つかりません。");
    site.record("item_view", { { "id", id } });

    std::string body = "<h1>" + HtmlEscape(auction->title) + "</h1>";
    body += "<p>オークションID " + HtmlEscape(id) + "</p>";
    body += "<p>開始価格 " + std::to_string(auction->startPrice) + " 円</p>";
    body += "<p>状態 " + std::string(statusText(auction->status)) + (auction->relisted ? "・再出品済み" : "")
        + "</p>";
    body += "<p><a href=" + attr(site.siteUrl("/jp")) + ">トップへ</a></p>";
    // An ended auction keeps its relist link after a relisting: the
    // relisting page then says it was relisted already.
    const bool ended = auction->status != SiteAuction::Status::Current;
    if (ended && !request.hasFault("no_relist_link")) {
        const std::string text = request.hasFault("relist_link_padded") ? " 再出品する " : "再出品する";
        body += "<p><a href=" + attr(site.itemHostUrl("/jp/show/resubmit?aID=" + id)) + ">" + text
            + "</a></p>";
    }
    return HtmlResponse(auction->title, body);
}

} // namespace

void AddRelistingPages(PracticeSite& site)
{
    site.addPage(
        "GET", "^/jp/auction/([^/?#]+)$", [&site](const SiteRequest& r) { return itemPage(site, r); }, true);
}
