#include "site/CategoryPages.h"

#include <cstdlib>

#include "site/SitePages.h"

const char* const kInsertionNoticeText = "出品前の確認事項をお読みください。";

namespace {

const char* const kLateFault = "notice_late";
const int kDefaultLateMs = 2000;

// The block that holds the notice and its button. Pressing the button marks
// the notice as read and takes the block away.
std::string noticeBlock()
{
    return std::string("<div id=\"InsertionNotice\">") + kInsertionNoticeText
           + "<input type=\"button\" name=\"auc_insertion_ok\" value=\"確認して進む\""
             " onclick=\"document.getElementsByName('insertion_ok')[0].value='1';"
             "var b=document.getElementById('InsertionNotice');b.parentNode.removeChild(b);\"></div>";
}

bool noticeInSecondForm(const SiteRequest& request)
{
    return request.hasFault("notice_in_form1");
}

}  // namespace

int NoticeLateMilliseconds(const SiteRequest& request)
{
    const std::string prefix = std::string(kLateFault) + ":";
    for (const std::string& fault : request.pageFaults) {
        if (fault == kLateFault)
            return kDefaultLateMs;
        if (fault.compare(0, prefix.size(), prefix) == 0)
            return std::atoi(fault.c_str() + prefix.size());
    }
    return -1;
}

std::string InsertionNoticeFields(const SiteRequest& request)
{
    std::string html = "<input type=\"hidden\" name=\"insertion_ok\" value=\"0\">";
    if (request.hasFault("notice_missing") || noticeInSecondForm(request))
        return html;
    int lateMs = NoticeLateMilliseconds(request);
    if (lateMs < 0)
        return html + noticeBlock();
    // The block comes into the page later, as a slow site's notice does.
    // Until then it waits in a template, whose content is not part of the
    // document.
    return html + "<template id=\"LateNoticeBlock\">" + noticeBlock()
           + "</template><span id=\"LateNotice\"></span><script>setTimeout(function(){"
             "document.getElementById('LateNotice').replaceWith("
             "document.getElementById('LateNoticeBlock').content.cloneNode(true));},"
           + std::to_string(lateMs) + ");</script>";
}

std::string InsertionNoticeAfterForm(const SiteRequest& request)
{
    if (!noticeInSecondForm(request) || request.hasFault("notice_missing"))
        return {};
    return "<form action=\"#\" onsubmit=\"return false;\">" + noticeBlock() + "</form>";
}

std::string TagInputSwitch(const SiteRequest& request)
{
    std::string html = "<input type=\"hidden\" name=\"DescMode\" value=\"text\">";
    if (request.hasFault("html_switch_missing"))
        return html;
    auto link = [](const std::string& id, const std::string& mode) {
        return "<a href=\"#\" id=\"" + id
               + "\" onclick=\"document.getElementsByName('DescMode')[0].value='" + mode
               + "';document.getElementById('HtmlMode').textContent='HTML入力中';return false;\">"
                 "HTMLタグ入力</a>";
    };
    html += link("HtmlSwitch", "html");
    if (request.hasFault("html_switch_twice"))
        html += " " + link("HtmlSwitch2", "second");
    return html + "<span id=\"HtmlMode\"></span>";
}

void AddCategoryPages(PracticeSite&)
{
}
