// The picture page of the listing road: form 0 takes up to three files of
// a draft, form 1 returns to its listing page. Page faults:
// "text_inputs" makes the three file inputs plain text inputs, so the
// browser never opens its file dialog for them; "picture_limit:<bytes>" on
// the upload lowers the size limit of a file to that many bytes.
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>

#include "site/SiteListings.h"
#include "site/SitePages.h"

namespace {

using Draft = SiteDraft;
using State = SiteListings*;

std::string hiddenDraft(const std::string& id)
{
    return "<input type=\"hidden\" name=\"draft\" value=\"" + HtmlEscape(id) + "\">";
}

std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    char two[3];
    for (unsigned char byte : digest) {
        std::snprintf(two, sizeof two, "%02x", byte);
        hex += two;
    }
    return hex;
}

std::string picturePageBody(const SiteRequest& request, const std::string& id, const Draft& draft)
{
    const char* inputType = request.hasFault("text_inputs") ? "text" : "file";
    std::string body = "<h1>画像の登録</h1>";
    for (const auto& slot : draft.pictures)
        body += "<img src=\"/jp/show/picture?draft=" + HtmlEscape(id)
            + "&amp;slot=" + std::to_string(slot.first) + "\" alt=\"\">";
    body += "<form method=\"post\" enctype=\"multipart/form-data\" action=\"/jp/show/image/upload\">"
        + hiddenDraft(id);
    for (int k = 1; k <= 3; ++k)
        body += std::string("<p><input type=\"") + inputType + "\" name=\"ImageFile" + std::to_string(k)
            + "\"></p>";
    body += "<input type=\"submit\" value=\"アップロード\"></form>";
    body += "<form method=\"get\" action=\"/jp/show/submit\">" + hiddenDraft(id)
        + "<input type=\"submit\" value=\"出品画面へ戻る\"></form>";
    return body;
}

SiteResponse imageEntry(PracticeSite& site, const State& state, const SiteRequest& request)
{
    std::string id = request.param("draft");
    Draft draft;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        auto found = state->drafts.find(id);
        if (found == state->drafts.end())
            return ErrorPage(site, 404, "出品情報が見つかりません。");
        found->second.values = request.formFields;
        state->keepRows(state->sellerOf(request), request.formFields);
        draft = found->second;
    }
    SiteFields fields = { { "draft", id } };
    fields.insert(fields.end(), request.formFields.begin(), request.formFields.end());
    site.record("draft_saved", fields);
    return HtmlResponse("画像の登録", picturePageBody(request, id, draft));
}

// The largest file the upload takes: 20 MB, or what "picture_limit:<bytes>"
// asks for.
std::size_t pictureLimit(const SiteRequest& request)
{
    const std::string prefix = "picture_limit:";
    for (const std::string& fault : request.pageFaults)
        if (fault.compare(0, prefix.size(), prefix) == 0 && IsDecimal(fault.substr(prefix.size())))
            return std::stoul(fault.substr(prefix.size()));
    return 20u * 1024 * 1024;
}

// Each non-empty file part replaces its slot of the draft; any bytes are
// taken (no picture check), up to the size limit a file. A file above it
// refuses the whole upload (413): no slot changes.
SiteResponse imageUpload(PracticeSite& site, const State& state, const SiteRequest& request)
{
    std::string id = request.param("draft");
    Draft draft;
    SiteFields fields = { { "draft", id } };
    const std::size_t limit = pictureLimit(request);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        auto found = state->drafts.find(id);
        if (found == state->drafts.end())
            return ErrorPage(site, 404, "出品情報が見つかりません。");
        for (const SiteRequest::File& file : request.files)
            if (file.content.size() > limit)
                return ErrorPage(site, 413, "画像が大きすぎます。");
        for (const SiteRequest::File& file : request.files) {
            if (file.fileName.empty() && file.content.empty())
                continue;
            if (file.field.size() != 10 || file.field.compare(0, 9, "ImageFile") != 0)
                continue;
            int slot = file.field[9] - '0';
            if (slot < 1 || slot > 3)
                continue;
            found->second.pictures[slot] = file;
            fields.emplace_back("slot", std::to_string(slot));
            fields.emplace_back("file", file.fileName);
            fields.emplace_back("size", std::to_string(file.content.size()));
            fields.emplace_back("sha256", sha256Hex(file.content));
        }
        draft = found->second;
    }
    site.record("picture_upload", fields);
    return HtmlResponse("画像の登録", picturePageBody(request, id, draft));
}

SiteResponse picture(const State& state, const SiteRequest& request)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    SiteResponse response;
    auto found = state->drafts.find(request.param("draft"));
    int slot = std::atoi(request.param("slot").c_str());
    if (found == state->drafts.end() || !found->second.pictures.count(slot)) {
        response.status = 404;
        return response;
    }
    response.contentType = "image/jpeg";
    response.body = found->second.pictures[slot].content;
    return response;
}

} // namespace

void AddPicturePages(PracticeSite& site)
{
    State state = &site.listings();
    site.addPage("POST", "/jp/show/image",
        [&site, state](const SiteRequest& r) { return imageEntry(site, state, r); });
    site.addPage("POST", "/jp/show/image/upload",
        [&site, state](const SiteRequest& r) { return imageUpload(site, state, r); });
    site.addPage("GET", "/jp/show/picture", [state](const SiteRequest& r) { return picture(state, r); });
}
