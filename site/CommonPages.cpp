/*
 * Builds escaped HTML pages and site responses (plain pages, redirects and error pages) and
 * registers the practice site's top page, plus a favicon address that answers 404.
 */
#include "site/SitePages.h"

// Works byte by byte, so UTF-8 text passes unchanged and only the five markup characters are
// replaced; e.g. a<b becomes a&lt;b.
std::string HtmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string HtmlPage(const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title)
        + "</title></head>\n<body>" + body + "</body></html>\n";
}

SiteResponse HtmlResponse(const std::string& title, const std::string& body, int status)
{
    SiteResponse response;
    response.status = status;
    response.body = HtmlPage(title, body);
    return response;
}

// Besides setting location, the body carries an escaped link to the same address.
SiteResponse Redirect(const std::string& location, int status)
{
    SiteResponse response;
    response.status = status;
    response.location = location;
    response.body = HtmlPage("移動", "<p><a href=\"" + HtmlEscape(location) + "\">移動</a></p>");
    return response;
}

SiteResponse ErrorPage(const PracticeSite& site, int status, const std::string& message)
{
    return HtmlResponse("エラー",
        "<p>" + HtmlEscape(message) + "</p><p><a href=\"" + HtmlEscape(site.siteUrl("/jp"))
            + "\">トップへ</a></p>",
        status);
}

// Both handlers capture site by reference, so the site must outlive its pages.
void AddCommonPages(PracticeSite& site)
{
    // The top page links the selling list and the closed lists with and without winners.
    site.addPage("GET", "/jp", [&site](const SiteRequest&) {
        std::string links;
        links += "<p><a href=\"" + HtmlEscape(site.siteUrl("/jp/my/selling?list=current"))
            + "\">出品中</a></p>";
        links += "<p><a href=\"" + HtmlEscape(site.siteUrl("/jp/my/closed?hasWinner=1"))
            + "\">落札者あり</a></p>";
        links += "<p><a href=\"" + HtmlEscape(site.siteUrl("/jp/my/closed?hasWinner=0"))
            + "\">落札者なし</a></p>";
        return HtmlResponse("オークション トップ", "<h1>オークション トップ</h1>" + links);
    });
    // A favicon request gets the ordinary error page with status 404.
    site.addPage("GET", "/favicon.ico",
        [&site](const SiteRequest&) { return ErrorPage(site, 404, "ページが見つかりません。"); });
}
