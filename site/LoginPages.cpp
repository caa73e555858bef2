/*
 * Serves the log-in form and handles its post. The post records the sent ID and password, checks
 * them against site.account(), and keeps the return address only when it is on a site host. It
 * then maps a new random session id to that ID in sessionSellers and sets it as a cookie on the
 * parent domain, so the other hosts receive it.
 */
#include <random>

#include "site/SiteListings.h"
#include "site/SitePages.h"

namespace {

// The host of an absolute http(s) address, or "".
std::string hostOf(const std::string& url)
{
    std::size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return std::string();
    std::size_t start = scheme + 3;
    std::size_t end = url.find_first_of(":/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// 32 lowercase hexadecimal characters, each drawn from std::random_device.
std::string newSessionId()
{
    static const char digits[] = "0123456789abcdef";
    std::random_device device;
    std::string id;
    for (int i = 0; i < 32; ++i)
        id += digits[device() % 16];
    return id;
}

SiteResponse loginPage(const PracticeSite& site, const SiteRequest& request)
{
    std::string done = request.hasParam(".done") ? request.param(".done") : site.siteUrl("/jp");
    std::string fields;
    if (!request.hasFault("login_no_fields") && !request.hasFault("login_passwd_only"))
        fields += "<p>ID <input type=\"text\" name=\"login\" value=\"\"></p>";
    if (!request.hasFault("login_no_fields"))
        fields += "<p>パスワード <input type=\"password\" name=\"passwd\" value=\"\"></p>";
    std::string form = "<form method=\"post\" action=\"/config/login\">" + fields
        + "<input type=\"hidden\" name=\".done\" value=\"" + HtmlEscape(done) + "\">"
        + "<input type=\"submit\" value=\"ログイン\"></form>";
    if (request.hasFault("login_in_form1"))
        form = "<form method=\"get\" action=\"/jp\"></form>" + form;
    return HtmlResponse("ログイン", "<h1>ログイン</h1>" + form);
}

SiteResponse loginPost(PracticeSite& site, const SiteRequest& request)
{
    SiteFields fields;
    for (const char* name : { "login", "passwd" })
        if (request.hasParam(name))
            fields.emplace_back(name, request.param(name));
    // ".done" is recorded even when absent, so the log-in record always has a "done" entry.
    fields.emplace_back("done", request.param(".done"));
    fields.emplace_back("time", PracticeSite::LocalTimeText());
    site.record("login", fields);

    auto [id, password] = site.account();
    if (request.param("login") != id || request.param("passwd") != password)
        return ErrorPage(site, 403, "IDまたはパスワードが正しくありません。");

    std::string done = request.param(".done");
    // Anything whose host isSiteHost rejects falls back to the site's /jp page, including a
    // relative address, whose host is "".
    if (!site.isSiteHost(hostOf(done)))
        done = site.siteUrl("/jp");
    SiteResponse response = Redirect(done);
    // The session is shared by the log-in host and the auction hosts.
    std::string domain = site.domain();
    std::size_t dot = domain.find('.');
    // Drops the first label, so "a.b.c" gives "b.c"; a domain without a dot is used whole.
    std::string parent = dot == std::string::npos ? domain : domain.substr(dot + 1);
    const std::string session = newSessionId();
    {
        SiteListings& listings = site.listings();
        std::lock_guard<std::mutex> lock(listings.mutex);
        listings.sessionSellers[session] = id;
    }
    response.headers.emplace_back("Set-Cookie", "kiotu_session=" + session + "; Path=/; Domain=" + parent);
    return response;
}

} // namespace

void AddLoginPages(PracticeSite& site)
{
    site.addPage("GET", "/config/login", [&site](const SiteRequest& r) { return loginPage(site, r); });
    site.addPage("POST", "/config/login", [&site](const SiteRequest& r) { return loginPost(site, r); });
}
