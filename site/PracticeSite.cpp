/*
 * Runs the practice site's two loopback listeners, plain HTTP and TLS, and sends every GET and
 * POST from either into serve. serve turns the library request into a SiteRequest, takes the armed
 * faults that match it, and applies the first transport fault itself while passing the other
 * faults to the page as page faults. It then runs the first route that matches. Records, faults,
 * the account and the stop signal share m_mutex and one condition variable. clearFaults and stop
 * bump a generation number, and that releases every response held against an older generation.
 */
#include "site/PracticeSite.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include "site/SiteListings.h"
#include "site/SitePages.h"

namespace {

// Value of one hex digit in either case, or -1 for any other character, so callers can test `>= 0`
// before decoding.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Form decoding: '+' becomes a space and '%' with two hex digits becomes that byte, e.g. "a%2Fb+c"
// gives "a/b c". A '%' that is not decoded is copied as it stands. Bytes are not checked as UTF-8.
std::string decodeComponent(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
            && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits "a=1&b=2" keeping the order and repeated names.
SiteFields parseFields(const std::string& text)
{
    SiteFields fields;
    std::size_t start = 0;
    // `<=` lets the text after the last '&' be read. For "a=1&b=2" the parts are "a=1" (end 3) and
    // "b=2" (end 7), then start 8 ends the loop. Empty text and parts between "&&" give no field,
    // and a name without '=' gets an empty value.
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (!part.empty()) {
            std::size_t eq = part.find('=');
            if (eq == std::string::npos)
                fields.emplace_back(decodeComponent(part), std::string());
            else
                fields.emplace_back(
                    decodeComponent(part.substr(0, eq)), decodeComponent(part.substr(eq + 1)));
        }
        start = end + 1;
    }
    return fields;
}

// Values are kept raw, not percent-decoded. Only leading spaces of a part are trimmed, parts
// without '=' are dropped, and a later cookie of the same name overwrites an earlier one.
std::map<std::string, std::string> parseCookies(const std::string& header)
{
    std::map<std::string, std::string> cookies;
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find(';', start);
        if (end == std::string::npos)
            end = header.size();
        std::string part = header.substr(start, end - start);
        std::size_t first = part.find_first_not_of(' ');
        if (first != std::string::npos) {
            part = part.substr(first);
            std::size_t eq = part.find('=');
            if (eq != std::string::npos)
                cookies[part.substr(0, eq)] = part.substr(eq + 1);
        }
        start = end + 1;
    }
    return cookies;
}

// First field of that name, or nullptr. The pointer is into `fields` and lives only as long as
// they do.
const std::string* findField(const SiteFields& fields, const std::string& name)
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return &value;
    return nullptr;
}

// Closes the request's connection without an answer: finds the socket by
// its two addresses and shuts it down, so the server's write that follows
// fails and the client sees the connection end.
void dropConnection(const httplib::Request& req)
{
    // Linux only: lists this process's open descriptors. If the listing cannot be opened, nothing
    // is dropped and the server answers as usual.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        int fd = atoi(entry->d_name);
        // Skips stdin, stdout and stderr; the directory's "." and ".." entries become 0 through
        // atoi and are skipped with them.
        if (fd <= 2)
            continue;
        sockaddr_in peer {};
        socklen_t peerLength = sizeof peer;
        sockaddr_in local {};
        socklen_t localLength = sizeof local;
        // Only connected IPv4 sockets pass. Other descriptors fail getpeername or have another
        // family.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0
            || peer.sin_family != AF_INET)
            continue;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
            continue;
        // Both ports must match the request's, because several connections from one browser share
        // the peer address. The loop stops at the first match.
        if (ntohs(peer.sin_port) == req.remote_port && ntohs(local.sin_port) == req.local_port) {
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(dir);
}

} // namespace

// Query fields win over form fields of the same name; a missing name and an empty value both give
// "".
std::string SiteRequest::param(const std::string& name) const
{
    if (const std::string* v = findField(queryFields, name))
        return *v;
    if (const std::string* v = findField(formFields, name))
        return *v;
    return std::string();
}

bool SiteRequest::hasParam(const std::string& name) const
{
    return findField(queryFields, name) || findField(formFields, name);
}

// Exact match only. A fault that carries a value, such as "picture_limit:<bytes>", has to be found
// by scanning pageFaults.
bool SiteRequest::hasFault(const std::string& kind) const
{
    return std::find(pageFaults.begin(), pageFaults.end(), kind) != pageFaults.end();
}

std::string SiteRecord::field(const std::string& name) const
{
    const std::string* v = findField(fields, name);
    return v ? *v : std::string();
}

bool SiteRecord::hasField(const std::string& name) const
{
    return findField(fields, name) != nullptr;
}

PracticeSite::PracticeSite()
    : PracticeSite(Options())
{
}

// m_certificate is made for the log-in host and reads m_options, so m_options must stay declared
// before it. Members are initialised in declaration order.
PracticeSite::PracticeSite(Options options)
    : m_options(std::move(options))
    , m_certificate({ m_options.loginHost })
    , m_account(m_options.account)
    , m_password(m_options.password)
    , m_listings(std::make_unique<SiteListings>())
{
}

PracticeSite::~PracticeSite()
{
    // Stopping here joins the listener threads before the servers and handlers they use are
    // destroyed.
    stop();
}

void PracticeSite::registerPageGroups()
{
    // Runs once per object, so a start after a stop does not add the routes twice.
    if (m_pagesRegistered)
        return;
    m_pagesRegistered = true;
    // The never-ending picture of "hold_load": held until the faults are
    // cleared or the site stops.
    addPage("GET", "/__practice/hold", [this](const SiteRequest& request) {
        waitUntilCleared(std::atoi(request.param("n").c_str()), 0);
        SiteResponse response;
        // The status is irrelevant: the answer only comes once the faults are cleared or the site
        // stops.
        response.status = 404;
        response.contentType = "image/gif";
        return response;
    });
    AddLoginPages(*this);
    AddCommonPages(*this);
    AddFixturePages(*this);
    AddListingPages(*this);
    AddConfirmationPages(*this);
    AddCategoryPages(*this);
    AddSellerListPages(*this);
    AddRelistingPages(*this);
}

void PracticeSite::startListener(httplib::Server& server, int requestedPort, int& port, std::thread& thread)
{
    // Held responses (stall, hold_load, slow) each keep a worker; the
    // browser opens several connections per host.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.set_keep_alive_timeout(2);
    server.set_read_timeout(10, 0);
    // Port 0 asks for any free port, and the library returns it. A fixed port reports -1 when
    // binding fails, so both failures reach the throw.
    if (requestedPort == 0) {
        port = server.bind_to_any_port(m_options.bindAddress);
    } else {
        port = server.bind_to_port(m_options.bindAddress, requestedPort) ? requestedPort : -1;
    }
    if (port <= 0)
        throw std::runtime_error(
            "practice site: cannot listen on " + m_options.bindAddress + ":" + std::to_string(requestedPort));
    // The thread holds `server` by reference, so the server must outlive it; stop joins the thread
    // before resetting the server.
    thread = std::thread([&server] { server.listen_after_bind(); });
}

void PracticeSite::start()
{
    // A second start while running does nothing; ports and routes stay as they are.
    if (m_running)
        return;
    registerPageGroups();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared before the servers run, so a site restarted after stop does not release new
        // holds at once.
        m_stopping = false;
    }
    m_http = std::make_unique<httplib::Server>();
    // The TLS listener uses the site's own certificate, which the browser accepts through the SPKI
    // hash from browserArguments.
    m_https = std::make_unique<httplib::SSLServer>(m_certificate.certificate(), m_certificate.privateKey());
    if (!m_https->is_valid())
        throw std::runtime_error("practice site: TLS listener not valid");
    auto handlerFor = [this](const std::string& scheme) {
        return
            [this, scheme](const httplib::Request& req, httplib::Response& res) { serve(req, res, scheme); };
    };
    // Posts read their bodies themselves: the library refuses url-encoded
    // bodies over 8 KB, and a real listing's description is larger.
    auto postHandlerFor = [this](const std::string& scheme) {
        return [this, scheme](const httplib::Request& req, httplib::Response& res,
                   const httplib::ContentReader& content) {
            // A copy, because the library's request is const and the body or parts are filled in
            // here before serve sees them.
            httplib::Request whole = req;
            if (req.is_multipart_form_data()) {
                httplib::MultipartFormData* part = nullptr;
                content(
                    [&](const httplib::MultipartFormData& header) {
                        // Each part header adds a new entry, and its chunks are appended to that
                        // entry until the next header arrives. A map entry's address stays valid
                        // while later parts are added.
                        part = &whole.files.emplace(header.name, header)->second;
                        return true;
                    },
                    [&](const char* data, std::size_t length) {
                        if (part)
                            part->content.append(data, length);
                        return true;
                    });
            } else {
                content([&](const char* data, std::size_t length) {
                    whole.body.append(data, length);
                    return true;
                });
            }
            serve(whole, res, scheme);
        };
    };
    // The TLS server is used through its Server base. Both take every path (".*"), so all routing
    // is done in serve by path, whatever the host or scheme.
    for (httplib::Server* server : { m_http.get(), static_cast<httplib::Server*>(m_https.get()) }) {
        const std::string scheme = server == m_http.get() ? "http" : "https";
        server->Get(".*", handlerFor(scheme));
        server->Post(".*", postHandlerFor(scheme));
    }
    startListener(*m_http, m_options.httpPort, m_httpPort, m_httpThread);
    startListener(*m_https, m_options.httpsPort, m_httpsPort, m_httpsThread);
    // stop() must not come before the servers run, or their loops would
    // never end.
    while (!m_http->is_running() || !m_https->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_running = true;
}

void PracticeSite::stop()
{
    if (!m_running)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock and signalled before the servers stop, so every handler waiting in
        // waitUntilCleared (hold, slow, stall, hold_load) wakes and returns.
        m_stopping = true;
        ++m_faultGeneration;
    }
    m_changed.notify_all();
    // Listener threads are joined before the servers are freed, because each thread runs inside
    // its server's listen loop.
    m_http->stop();
    m_https->stop();
    if (m_httpThread.joinable())
        m_httpThread.join();
    if (m_httpsThread.joinable())
        m_httpsThread.join();
    m_http.reset();
    m_https.reset();
    m_running = false;
}

std::string PracticeSite::siteUrl(const std::string& path) const
{
    return "http://" + m_options.domain + path;
}

std::string PracticeSite::itemHostUrl(const std::string& path) const
{
    return "http://page." + m_options.domain + path;
}

std::string PracticeSite::loginHostUrl(const std::string& pathAndQuery) const
{
    return "https://" + m_options.loginHost + pathAndQuery;
}

std::string PracticeSite::loginUrl() const
{
    return loginHostUrl("/config/login?.lg=jp&.intl=jp&.src=auc&.done=" + siteUrl("/jp"));
}

bool PracticeSite::isSiteHost(const std::string& host) const
{
    const std::string& ad = m_options.domain;
    if (host == ad)
        return true;
    // A suffix counts only after a dot: "page.auctions.kiotu.test" passes, "xauctions.kiotu.test"
    // does not, and neither does ".auctions.kiotu.test"'s bare suffix.
    return host.size() > ad.size() + 1 && host.compare(host.size() - ad.size(), ad.size(), ad) == 0
        && host[host.size() - ad.size() - 1] == '.';
}

std::string PracticeSite::hostResolverRules() const
{
    const std::string http = "127.0.0.1:" + std::to_string(m_httpPort);
    const std::string https = "127.0.0.1:" + std::to_string(m_httpsPort);
    // Chromium host rules: the domain and all its subdomains go to the HTTP port and the log-in
    // host to the HTTPS port. Every other name fails to resolve, and loopback names are left
    // alone. Both ports are read at call time, so call after start.
    return "MAP " + m_options.domain + " " + http + ", MAP *." + m_options.domain + " " + http + ", MAP "
        + m_options.loginHost + " " + https + ", MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE localhost";
}

std::vector<std::string> PracticeSite::browserArguments() const
{
    return {
        "--host-resolver-rules=" + hostResolverRules(),
        "--ignore-certificate-errors-spki-list=" + m_certificate.spkiHash(),
    };
}

void PracticeSite::addPage(
    const std::string& method, const std::string& path, PageHandler handler, bool pattern)
{
    Route route;
    route.method = method;
    route.path = path;
    route.pattern = pattern;
    // Compiled once here; an invalid pattern throws std::regex_error at registration, not at
    // request time.
    if (pattern)
        route.regex = std::regex(path);
    route.handler = std::move(handler);
    m_routes.push_back(std::move(route));
}

std::string PracticeSite::LocalTimeText()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char buffer[32];
    // "yyyy/mm/dd hh:mm:ss" is 19 characters plus the terminator, well within the buffer.
    std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
    return buffer;
}

void PracticeSite::record(const std::string& kind, SiteFields fields)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SiteRecord entry;
        // Numbers run from 1 in record order and restart at 1 after reset clears the list.
        entry.number = static_cast<int>(m_records.size()) + 1;
        entry.time = LocalTimeText();
        entry.kind = kind;
        entry.fields = std::move(fields);
        m_records.push_back(std::move(entry));
    }
    // Notified after the lock is released; this wakes waitForRecord as well as held responses,
    // which just re-check their conditions.
    m_changed.notify_all();
}

std::vector<SiteRecord> PracticeSite::records() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

std::vector<SiteRecord> PracticeSite::records(const std::string& kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<SiteRecord> out;
    for (const SiteRecord& r : m_records)
        if (r.kind == kind)
            out.push_back(r);
    return out;
}

bool PracticeSite::waitForRecord(const std::string& kind, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is checked before any wait, so a record that already exists returns true at
    // once. The result is false only when the time runs out with no record of that kind.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::any_of(
            m_records.begin(), m_records.end(), [&](const SiteRecord& r) { return r.kind == kind; });
    });
}

void PracticeSite::armFault(SiteFault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Faults are kept in arming order; every matching fault applies to a request, not only the
    // first.
    m_faults.push_back(std::move(fault));
}

void PracticeSite::clearFaults()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_faults.clear();
        // Bumping the generation is what releases responses held with the old number, even when no
        // fault was armed.
        ++m_faultGeneration;
    }
    m_changed.notify_all();
}

void PracticeSite::reset()
{
    // Cleared first, so held responses are released before the state they read is wiped.
    clearFaults();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.clear();
        m_account = m_options.account;
        m_password = m_options.password;
    }
    m_auctions.reset();
    {
        // The listings keep their own mutex, separate from m_mutex, as the listing pages lock it
        // directly.
        std::lock_guard<std::mutex> lock(m_listings->mutex);
        m_listings->clear();
    }
    // Hooks run last, with no lock held by reset, so a hook may call back into the site.
    for (const auto& hook : m_resetHooks)
        hook();
}

void PracticeSite::onReset(std::function<void()> hook)
{
    m_resetHooks.push_back(std::move(hook));
}

void PracticeSite::setAccount(const std::string& id, const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_account = id;
    m_password = password;
}

std::pair<std::string, std::string> PracticeSite::account() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return { m_account, m_password };
}

SiteRequest PracticeSite::makeRequest(const httplib::Request& req, const std::string& scheme) const
{
    SiteRequest request;
    request.method = req.method;
    request.scheme = scheme;
    request.host = req.get_header_value("Host");
    // Drops a port: "auctions.kiotu.test:8080" becomes "auctions.kiotu.test". A missing Host
    // header gives "".
    if (std::size_t colon = request.host.rfind(':'); colon != std::string::npos)
        request.host.resize(colon);
    request.path = req.path;
    if (std::size_t q = req.target.find('?'); q != std::string::npos)
        request.query = req.target.substr(q + 1);
    request.queryFields = parseFields(request.query);
    if (req.is_multipart_form_data()) {
        for (const auto& [name, part] : req.files) {
            // Parts without a file name become text fields and named files go to `files`, so a
            // page reads text parts through param.
            if (part.filename.empty())
                request.formFields.emplace_back(name, part.content);
            else
                request.files.push_back({ name, part.filename, part.content });
        }
    } else if (req.method == "POST") {
        request.formFields = parseFields(req.body);
    }
    request.cookies = parseCookies(req.get_header_value("Cookie"));
    return request;
}

std::vector<SiteFault> PracticeSite::takeFaults(const SiteRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<SiteFault> taken;
    for (auto it = m_faults.begin(); it != m_faults.end();) {
        // The path must match exactly; an empty method or queryContains matches anything, and
        // queryContains is searched in the raw, undecoded query.
        bool matches = it->path == request.path && (it->method.empty() || it->method == request.method)
            && (it->queryContains.empty() || request.query.find(it->queryContains) != std::string::npos);
        if (!matches) {
            ++it;
            continue;
        }
        taken.push_back(*it);
        // A positive count is used up one request at a time and the fault is removed at zero. A
        // count of 0 (or less) keeps the fault until it is cleared.
        if (it->count > 0 && --it->count == 0)
            it = m_faults.erase(it);
        else
            ++it;
    }
    return taken;
}

// Writes the route's match groups into the request, which is why it takes the request mutably. An
// exact route gives a single entry, the whole path.
const PracticeSite::Route* PracticeSite::findRoute(SiteRequest& request) const
{
    for (const Route& route : m_routes) {
        if (route.method != request.method)
            continue;
        if (!route.pattern) {
            if (route.path == request.path) {
                request.matches = { request.path };
                return &route;
            }
            continue;
        }
        std::smatch m;
        // regex_match needs the whole path to match, not a part of it.
        if (std::regex_match(request.path, m, route.regex)) {
            request.matches.assign(m.begin(), m.end());
            return &route;
        }
    }
    return nullptr;
}

void PracticeSite::logRequest(const SiteRequest& request, int status, const std::string& fault)
{
    record("request",
        { { "method", request.method }, { "scheme", request.scheme }, { "host", request.host },
            { "path", request.path }, { "query", request.query }, { "status", std::to_string(status) },
            { "fault", fault } });
}

bool PracticeSite::waitUntilCleared(int generation, double seconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Generation -1 never releases on a clear, only on stop; any other number releases once the
    // generation moves past it.
    auto released = [&] { return (generation >= 0 && m_faultGeneration != generation) || m_stopping; };
    if (seconds <= 0) {
        // With no limit the wait only ends by release, so the result is always false.
        m_changed.wait(lock, released);
        return false;
    }
    return !m_changed.wait_for(lock, std::chrono::duration<double>(seconds), released);
}

void PracticeSite::serve(const httplib::Request& req, httplib::Response& res, const std::string& scheme)
{
    SiteRequest request = makeRequest(req, scheme);
    // Faults are counted down here even when a request ends up ignoring them.
    std::vector<SiteFault> faults = takeFaults(request);
    std::string transport;
    const SiteFault* transportFault = nullptr;
    for (const SiteFault& f : faults) {
        static const std::vector<std::string> kinds
            = { "slow", "stall", "drop", "error", "no_change", "hold_load", "hold" };
        if (std::find(kinds.begin(), kinds.end(), f.kind) != kinds.end()) {
            // Only the first transport fault is applied, e.g. with "slow" then "stall" armed only
            // "slow" acts. Any other kind goes to the page.
            if (!transportFault) {
                transportFault = &f;
                transport = f.kind;
            }
        } else {
            request.pageFaults.push_back(f.kind);
        }
    }
    int generation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Read after the faults were taken, so a clearFaults from here on releases this request's
        // hold.
        generation = m_faultGeneration;
    }
    std::string faultNote = transport;
    for (const std::string& page : request.pageFaults)
        faultNote += (faultNote.empty() ? "" : ",") + page;

    if (transport == "drop") {
        // Logged with status 0 because no answer reaches the client. The 500 below only gives the
        // library something to write on the shut socket.
        logRequest(request, 0, faultNote);
        dropConnection(req);
        res.status = 500;
        return;
    }
    if (transport == "no_change") {
        // No page runs, so the page's work and its records are skipped.
        logRequest(request, 204, faultNote);
        res.status = 204;
        return;
    }
    if (transport == "slow")
        waitUntilCleared(-1, transportFault->seconds); // only a stop ends it early

    SiteResponse response;
    if (transport == "error") {
        // The page handler does not run for "error", so its work is not done.
        response = ErrorPage(*this, transportFault->status, "エラーが発生しました。");
    } else if (const Route* route = findRoute(request)) {
        try {
            response = route->handler(request);
        } catch (const std::exception& e) {
            // A throwing handler becomes a 500 page that carries the exception text.
            response = ErrorPage(*this, 500, std::string("サーバーエラー: ") + e.what());
        }
    } else {
        response = ErrorPage(*this, 404, "ページが見つかりません。");
    }
    if (transport == "hold")
        waitUntilCleared(generation, transportFault->seconds); // the page's work is done, its answer held
    // Only HTML answers get the image. It goes before the last "</body>", or at the end when there
    // is none, and its request waits on /__practice/hold until this generation is cleared.
    if (transport == "hold_load" && response.contentType.rfind("text/html", 0) == 0) {
        std::string img = "<img src=\"/__practice/hold?n=" + std::to_string(generation) + "\" alt=\"\">";
        std::size_t end = response.body.rfind("</body>");
        response.body.insert(end == std::string::npos ? response.body.size() : end, img);
    }
    logRequest(request, response.status, faultNote);

    res.status = response.status;
    // Every answer is marked no-store, so a browser retry reaches the site again instead of a
    // cached copy.
    res.set_header("Cache-Control", "no-store");
    for (const auto& [name, value] : response.headers)
        res.set_header(name.c_str(), value);
    if (!response.location.empty())
        res.set_header("Location", response.location);
    if (transport == "stall") {
        // Shared so the body outlives this call; the content provider runs later on the worker
        // thread.
        auto body = std::make_shared<std::string>(std::move(response.body));
        res.set_chunked_content_provider(
            response.contentType, [this, body, generation](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    // The first half is sent at once, e.g. 500 of 1001 bytes. The next call comes
                    // with that offset, waits for the clear, and sends the remaining 501.
                    sink.write(body->data(), body->size() / 2);
                    return true;
                }
                waitUntilCleared(generation, 0);
                if (offset < body->size())
                    sink.write(body->data() + offset, body->size() - offset);
                sink.done();
                return true;
            });
        return;
    }
    // The content type is taken from the response, which defaults to UTF-8 HTML.
    res.set_content(response.body, response.contentType.c_str());
}
