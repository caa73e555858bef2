#include <chrono>
#include <thread>

#include "platform/vcl/Cp932.h"
#include "site/SitePages.h"

// Pages for the browser driver's own tests: forms, repeated names, radio
// groups, lists, nested nodes, awkward names and texts, pages that load
// slowly, never complete or move on by themselves. Every form posts to
// /fixture/submit, which records what it received.

namespace {

// A name and a value that would break any script built by splicing text.
const char* const kAwkwardName = "q\"uo'te\\</script><b>";
const char* const kAwkwardValue = "v\"al'ue\\</script>`${x}`";

std::string elementsPage(const PracticeSite& site)
{
    std::string b;
    b += "<h1 id=\"heading\">要素のページ</h1>";
    // form 0
    b += "<form name=\"main\" method=\"post\" action=\"/fixture/submit\">";
    b += "<input type=\"hidden\" name=\"form\" value=\"main\">";
    b += "<input type=\"text\" name=\"Title\" value=\"初期値\">";
    b += "<input type=\"text\" name=\"" + HtmlEscape(kAwkwardName) + "\" value=\"" + HtmlEscape(kAwkwardValue)
        + "\">";
    b += "<textarea name=\"Description\">説明</textarea>";
    b += "<select name=\"ItemStatus\"><option value=\"0\">新品</option><option value=\"1\">中古</option>"
         "<option value=\"2\">その他</option></select>";
    b += "<input type=\"radio\" name=\"Shipping\" value=\"0\" checked>出品者負担";
    b += "<input type=\"radio\" name=\"Shipping\" value=\"1\">落札者負担";
    b += "<input type=\"radio\" name=\"Shipping\" value=\"2\">その他";
    b += "<input type=\"checkbox\" name=\"AutoExtension\" value=\"1\">";
    b += "<input type=\"checkbox\" name=\"EarlyClosing\" value=\"1\" checked>";
    b += "<input type=\"text\" name=\"dup\" value=\"one\"><input type=\"text\" name=\"dup\" value=\"two\">";
    b += "<input type=\"text\" name=\"styled\" style=\"color: red; width: 10px\" value=\"\">";
    b += "<input type=\"hidden\" name=\"clicked\" value=\"0\">";
    b += "<input type=\"button\" name=\"auc_insertion_ok\" value=\"確認して進む\" "
         "onclick=\"this.form.clicked.value='1'\">";
    b += "<input type=\"file\" name=\"ImageFile1\">";
    b += "<input type=\"submit\" name=\"send\" id=\"auc_submit1\" value=\"送信\" disabled>";
    b += "<input type=\"SUBMIT\" name=\"send2\" value=\"送信２\">";
    b += "</form>";
    // form 1: the same name as in form 0, and a different page behind it
    b += "<form method=\"post\" action=\"/fixture/submit\" onsubmit=\"this.form2.value='onsubmit ran'\">";
    b += "<input type=\"hidden\" name=\"form\" value=\"second\">";
    b += "<input type=\"text\" name=\"Title\" value=\"二番目\">";
    b += "<input type=\"hidden\" name=\"form2\" value=\"\">";
    b += "<input type=\"submit\" name=\"go\" value=\"送る\">";
    b += "</form>";
    // form 2: empty
    b += "<form method=\"get\" action=\"/fixture/target\"></form>";
    // links: relative and absolute, text first, nested
    b += "<p><a id=\"relative\" href=\"/fixture/target?from=link\">相対リンク</a>"
         "<a id=\"absolute\" href=\""
        + HtmlEscape(site.itemHostUrl("/jp/auction/t100000001"))
        + "\">商品</a>"
          "<a id=\"nested\" href=\"#\"><span>中</span>外</a></p>";
    // a table with whitespace between cells, as hand-written markup has it
    b += "<table id=\"table\"><tr id=\"row\">\n  <td id=\"cell1\"><a href=\"#\" id=\"celllink\">一</a></td>\n"
         "  <td id=\"cell2\">12,000 円</td>\n</tr></table>";
    b += "<div id=\"nest\"><p id=\"para\"><b>太字</b>の段落</p></div>";
    b += "<div id=\"cp932\">～∥－￠￡￢―①髙</div>";
    b += "<div id=\"empty\"></div>";
    return HtmlPage("要素 \"テスト\"", b);
}

SiteResponse cp932Page()
{
    std::string body = HtmlPage("シフトJISのページ",
        "<form method=\"post\" action=\"/fixture/submit\" accept-charset=\"utf-8\">"
        "<input type=\"text\" name=\"名前\" value=\"全角～テキスト－①\">"
        "<input type=\"submit\" value=\"送信\"></form><div id=\"text\">表示～文字</div>");
    // The same page in the legacy encoding, declared as such.
    const std::string meta = "<meta charset=\"utf-8\">";
    body.replace(body.find(meta), meta.size(), "<meta charset=\"Shift_JIS\">");
    SiteResponse response;
    response.body = Cp932::fromUtf8(body);
    response.contentType = "text/html; charset=Shift_JIS";
    return response;
}

SiteResponse recordSubmit(PracticeSite& site, const SiteRequest& request)
{
    SiteFields fields = request.formFields;
    fields.insert(fields.begin(), { "method", request.method });
    site.record("fixture_submit", fields);
    std::string rows;
    for (const auto& [name, value] : request.formFields)
        rows += "<tr><td>" + HtmlEscape(name) + "</td><td>" + HtmlEscape(value) + "</td></tr>";
    return HtmlResponse("送信されました", "<table id=\"received\">" + rows + "</table>");
}

} // namespace

void AddFixturePages(PracticeSite& site)
{
    site.addPage("GET", "/fixture/elements", [&site](const SiteRequest&) {
        SiteResponse response;
        response.body = elementsPage(site);
        return response;
    });
    site.addPage("GET", "/fixture/cp932", [](const SiteRequest&) { return cp932Page(); });
    site.addPage("POST", "/fixture/submit", [&site](const SiteRequest& r) { return recordSubmit(site, r); });
    site.addPage("GET", "/fixture/submit", [&site](const SiteRequest& r) { return recordSubmit(site, r); });
    site.addPage("GET", "/fixture/target", [&site](const SiteRequest& r) {
        site.record("fixture_target", r.queryFields);
        return HtmlResponse("到着",
            "<p id=\"arrived\">到着しました</p>"
            "<form method=\"post\" action=\"/fixture/submit\">"
            "<input type=\"text\" name=\"Title\" value=\"到着ページ\"></form>");
    });
    // Answers after ?ms= milliseconds.
    site.addPage("GET", "/fixture/slow", [](const SiteRequest& r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(r.param("ms").c_str())));
        return HtmlResponse("遅いページ", "<p id=\"slow\">遅れて表示</p>");
    });
    // Its elements are there at once, but a picture never arrives, so the
    // page never completes (until the site stops).
    site.addPage("GET", "/fixture/never", [](const SiteRequest&) {
        return HtmlResponse("終わらないページ",
            "<form><input type=\"text\" name=\"Title\" value=\"途中\"></form>"
            "<img src=\"/__practice/hold?n=-1\" alt=\"\">");
    });
    // Moves on to the target page by itself after ?ms= milliseconds.
    site.addPage("GET", "/fixture/moves", [](const SiteRequest& r) {
        std::string ms = std::to_string(std::atoi(r.param("ms").c_str()));
        return HtmlResponse("移動するページ",
            "<p id=\"moving\">移動します</p><script>setTimeout(function(){"
            "location.href='/fixture/target?from=moves';},"
                + ms + ");</script>");
    });
    // ?n= text inputs in one form and a button that does nothing (the
    // element-set benchmark).
    site.addPage("GET", "/fixture/inputs", [](const SiteRequest& r) {
        int n = std::atoi(r.param("n").c_str());
        std::string b = "<form>";
        for (int i = 0; i < n; ++i)
            b += "<input type=\"text\" name=\"f" + std::to_string(i) + "\" value=\"v" + std::to_string(i)
                + "\">";
        return HtmlResponse("入力欄", b + "<button type=\"button\" id=\"noop\">何もしない</button></form>");
    });
    // A button whose click keeps the page's script busy for ?ms=
    // milliseconds.
    site.addPage("GET", "/fixture/spin", [](const SiteRequest& r) {
        std::string ms = std::to_string(std::atoi(r.param("ms").c_str()));
        return HtmlResponse("忙しいページ",
            "<button type=\"button\" id=\"spin\" onclick=\"var end=Date.now()+" + ms
                + ";while(Date.now()<end){}\">待つ</button>");
    });
}
