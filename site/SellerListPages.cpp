// The seller's three lists (current, ended with a winner, ended without a
// winner) with their paging: one page generator for all three. Page n
// (from 1, "apg") shows the n-th slice of the list in rising ID order; a
// page past the last shows the header links and no rows.
#include <cstdlib>
#include <string>

#include "site/SitePages.h"

namespace {

// One of the seller's lists: the name recorded in list_view events, the heading and page title,
// and the status whose auctions it shows.
struct SellerList {
    const char* name; // as recorded: current, won, unsold
    const char* title;
    SiteAuction::Status status;
};

const SellerList kCurrent = { "current", "出品中の商品", SiteAuction::Status::Current };
const SellerList kWon = { "won", "落札された商品", SiteAuction::Status::Won };
const SellerList kUnsold = { "unsold", "落札者無しの商品", SiteAuction::Status::Unsold };

std::string attr(const std::string& value)
{
    return "\"" + HtmlEscape(value) + "\"";
}

// "12000" as "12,000".
std::string withThousands(int value)
{
    // Worked case: "12000" has 5 digits, so lead is 2 and a comma goes before index 2, giving
    // "12,000"; for "123456" lead is 0, and the i > 0 test keeps a comma off the front.
    std::string digits = std::to_string(value);
    std::string out;
    int lead = static_cast<int>(digits.size()) % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (static_cast<int>(i) - lead) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// "apg" as a whole number from 1; anything else is page 1.
int pageNumber(const SiteRequest& request)
{
    const std::string text = request.param("apg");
    // At most nine digits keeps atoi inside int; "-2" and "2a" fail the digit test, and "0" passes
    // it but becomes page 1 below.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return 1;
    int n = std::atoi(text.c_str());
    return n >= 1 ? n : 1;
}

std::string headerLinks(const PracticeSite& site)
{
    std::string b = "<p>";
    b += "<a href=" + attr(site.siteUrl("/jp")) + ">トップ</a> ";
    // Each link carries the exact query its route accepts; any other list or hasWinner value gets
    // the 404 page.
    b += "<a href=" + attr(site.siteUrl("/jp/my/selling?list=current")) + ">出品中</a> ";
    b += "<a href=" + attr(site.siteUrl("/jp/my/closed?hasWinner=1")) + ">落札された</a> ";
    b += "<a href=" + attr(site.siteUrl("/jp/my/closed?hasWinner=0")) + ">落札者無し</a>";
    return b + "</p>";
}

// The item link as the row shows it; the faults change its host or its
// first child.
std::string itemLink(const PracticeSite& site, const SiteRequest& request, const SiteAuction& a)
{
    std::string href = site.itemHostUrl("/jp/auction/" + a.id);
    // Only one host fault applies, long_first_label winning, and either one moves the link onto
    // plain http under the site's domain.
    if (request.hasFault("long_first_label"))
        href = "http://itempages-long." + site.domain() + "/jp/auction/" + a.id;
    else if (request.hasFault("first_label_at_20"))
        href = "http://itempages-20." + site.domain() + "/jp/auction/" + a.id;
    std::string text = HtmlEscape(a.title);
    if (request.hasFault("title_in_span"))
        text = "<span>" + text + "</span>";
    std::string link = "<a href=" + attr(href) + ">" + text + "</a>";
    // With both this and the picture fault set, a row carries three links with the same href.
    if (request.hasFault("title_link_twice"))
        link += link;
    if (request.hasFault("picture_link_per_row"))
        link = "<a href=" + attr(href) + "><img alt=\"写真\"></a>" + link;
    return link;
}

// Worked case: the seeded camera (start 5000, price1 12000) gives "12,000 円" and then "5,000 円";
// with price1 0 both cells show the start price.
std::string priceCells(const SiteAuction& a, const char* open, const char* close)
{
    if (a.priceCells == SiteAuction::PriceCells::None)
        return std::string();
    if (a.priceCells == SiteAuction::PriceCells::Empty)
        return std::string(open) + close + open + close;
    int first = a.price1 > 0 ? a.price1 : a.startPrice;
    return open + withThousands(first) + " 円" + close + open + withThousands(a.startPrice) + " 円" + close;
}

std::string row(const PracticeSite& site, const SiteRequest& request, const SiteAuction& a)
{
    std::string box;
    // Without this fault the box's value is the auction ID; with it, the first cell stays but is
    // empty.
    if (!request.hasFault("no_aidlist"))
        box = "<input type=\"checkbox\" name=\"aidlist\" value=" + attr(a.id) + (a.ticked ? " checked" : "")
            + ">";
    if (request.hasFault("no_td"))
        return "<div>" + box + "<div>" + itemLink(site, request, a) + "</div>"
            + priceCells(a, "<div>", "</div>") + "</div>";
    // No text between the cells, as the old browser saw them, unless the
    // fault asks for a line break.
    const std::string gap = request.hasFault("cell_whitespace") ? "\n" : "";
    std::string cells = "<td>" + box + "</td>" + gap + "<td>" + itemLink(site, request, a) + "</td>";
    std::string prices = priceCells(a, "<td>", "</td>");
    // Adding 5, the length of "</td>", puts the gap after the first price cell, so with the gaps
    // around it every pair of neighbouring cells is split by a line break.
    if (!gap.empty() && !prices.empty())
        prices.insert(prices.find("</td>") + 5, gap);
    return "<tr>" + cells + gap + prices + "</tr>";
}

SiteResponse listPage(PracticeSite& site, const SellerList& list, const SiteRequest& request)
{
    const int page = pageNumber(request);
    const int size = site.auctions().pageSize();
    const std::vector<SiteAuction> all = site.auctions().list(list.status);
    const bool noLinks = request.hasFault("no_links");
    std::string rows;
    int shown = 0;
    // Worked case: page size 50 and page 2 give rows 50 to 99; long keeps (page - 1) * size from
    // overflowing int for pages near 999999999, and a page past the end shows no rows.
    const long first = static_cast<long>(page - 1) * size;
    for (long i = first; !noLinks && i < static_cast<long>(all.size()) && i < first + size; ++i, ++shown)
        rows += row(site, request, all[static_cast<std::size_t>(i)]);
    // Records the raw apg text, not the page it resolved to, along with the number of rows shown.
    site.record("list_view",
        { { "list", list.name }, { "apg", request.param("apg") }, { "rows", std::to_string(shown) } });

    std::string body = "<h1>" + HtmlEscape(list.title) + "</h1>";
    if (!noLinks)
        body += headerLinks(site);
    // no_td drops the table as well as the cells, leaving the div rows directly in the form.
    const bool table = !request.hasFault("no_td");
    body += "<form>";
    body += table ? "<table>" + rows + "</table>" : rows;
    body += "</form>";
    return HtmlResponse(list.title, body);
}

} // namespace

void AddSellerListPages(PracticeSite& site)
{
    site.addPage("GET", "/jp/my/selling", [&site](const SiteRequest& r) {
        // Only list=current exactly is served; a missing list parameter also gets the 404 page.
        if (r.param("list") != "current")
            return ErrorPage(site, 404, "ページが見つかりません。");
        return listPage(site, kCurrent, r);
    });
    site.addPage("GET", "/jp/my/closed", [&site](const SiteRequest& r) {
        const std::string winner = r.param("hasWinner");
        if (winner != "1" && winner != "0")
            return ErrorPage(site, 404, "ページが見つかりません。");
        // hasWinner 1 shows the won list, 0 the unsold one.
        return listPage(site, winner == "1" ? kWon : kUnsold, r);
    });
}
