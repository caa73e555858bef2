#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "site/SiteAuctions.h"
#include "site/TlsCertificate.h"

namespace httplib {
class Server;
class SSLServer;
struct Request;
struct Response;
} // namespace httplib

struct SiteListings;

// What a page handler sees of a request. Texts are UTF-8 as sent.
struct SiteRequest {
    std::string method;
    std::string scheme; // "http" or "https"
    std::string host; // the Host header without a port
    std::string path;
    std::string query; // raw, without the '?'
    SiteFields queryFields;
    SiteFields formFields; // url-encoded body, or the text parts of a multipart body
    using File = SitePicture;
    std::vector<File> files;
    std::map<std::string, std::string> cookies;
    std::vector<std::string> matches; // the route's regex groups, [0] the whole path
    std::vector<std::string> pageFaults; // content faults armed for this request

    // First value of that name, or "" (query first, then form).
    std::string param(const std::string& name) const;
    bool hasParam(const std::string& name) const;
    bool hasFault(const std::string& kind) const;
};

struct SiteResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/html; charset=UTF-8";
    std::string location; // for redirects
    SiteFields headers;
};

// One entry of the site's log: a request ("request") or a page event
// ("login", "draft_created", ...).
struct SiteRecord {
    int number = 0;
    std::string time; // local time, yyyy/mm/dd hh:nn:ss
    std::string kind;
    SiteFields fields;

    std::string field(const std::string& name) const; // first of that name, or ""
    bool hasField(const std::string& name) const;
};

// A misbehaviour armed for a route. Transport kinds are applied by the site
// itself: "slow" (seconds), "stall", "drop", "error" (status), "no_change",
// "hold_load", "hold" (the page does its work, e.g. makes the listing, and
// its answer is held for seconds, 0 = until the faults are cleared). Any
// other kind is a page-content fault the page handler reads
// with SiteRequest::hasFault. The browser retries a request whose kept-alive
// connection was dropped, so "drop" usually wants count 0 (until cleared).
struct SiteFault {
    SiteFault() = default;
    SiteFault(std::string kind, std::string path, int count = 1)
        : kind(std::move(kind))
        , path(std::move(path))
        , count(count)
    {
    }

    std::string kind;
    std::string path; // exact request path
    std::string method; // "" for any
    std::string queryContains; // "" for any
    double seconds = 0; // slow, hold
    int status = 500; // error
    int count = 1; // requests it applies to; 0 = until cleared
    int value = 0; // a page fault's parameter (e.g. milliseconds)
};

// The practice auction site: one plain-HTTP listener for the auction domain
// and its hosts, one TLS listener for the log-in host, both on loopback.
// Pages are routed by path whatever host reached them. Tests hold it
// in-process, arm faults and read what it recorded.
class PracticeSite {
public:
    struct Options {
        std::string domain = "auctions.kiotu.test";
        std::string loginHost = "login.kiotu.test";
        std::string bindAddress = "127.0.0.1";
        int httpPort = 0; // 0: a free port
        int httpsPort = 0; // 0: a free port
        std::string account = "practice_seller";
        std::string password = "practice-pass";
    };
    using PageHandler = std::function<SiteResponse(const SiteRequest&)>;

    PracticeSite();
    explicit PracticeSite(Options options);
    ~PracticeSite();
    PracticeSite(const PracticeSite&) = delete;
    PracticeSite& operator=(const PracticeSite&) = delete;

    // Starts both listeners (and registers every page group on first start).
    void start();
    void stop();
    bool running() const { return m_running; }

    const Options& options() const { return m_options; }
    const std::string& domain() const { return m_options.domain; }
    int httpPort() const { return m_httpPort; }
    int httpsPort() const { return m_httpsPort; }
    const TlsCertificate& certificate() const { return m_certificate; }

    // Addresses as the browser sees them (default ports; the browser's host
    // rules map the hosts to the listeners).
    std::string siteUrl(const std::string& path) const; // http://AD + path
    std::string itemHostUrl(const std::string& path) const; // http://page.AD + path
    std::string loginUrl() const; // the log-in page address
    std::string loginHostUrl(const std::string& pathAndQuery) const;
    // True for AD and every host that ends in "." + AD.
    bool isSiteHost(const std::string& host) const;

    // Chromium arguments that keep every request on this machine and send
    // the site's hosts to the listeners, and accept exactly this site's
    // certificate.
    std::string hostResolverRules() const;
    std::vector<std::string> browserArguments() const;

    // Page groups register their routes: an exact path, or a regex when
    // `pattern` is true. Routes are matched in the order added.
    void addPage(
        const std::string& method, const std::string& path, PageHandler handler, bool pattern = false);

    // Records.
    void record(const std::string& kind, SiteFields fields);
    std::vector<SiteRecord> records() const;
    std::vector<SiteRecord> records(const std::string& kind) const;
    // Waits until a record of that kind exists (up to timeoutMs).
    bool waitForRecord(const std::string& kind, int timeoutMs) const;

    // Faults.
    void armFault(SiteFault fault);
    void clearFaults();

    // The auctions the lists and item pages show; a reset restores their seed.
    SiteAuctions& auctions() { return m_auctions; }
    const SiteAuctions& auctions() const { return m_auctions; }

    // A mutex for the state page groups keep of their own.
    std::mutex& stateMutex() { return m_stateMutex; }
    // The drafts the listing pages share (hold its mutex).
    SiteListings& listings() { return *m_listings; }
    // Clears records and faults, restores the auctions' seed; page groups'
    // own reset hooks run too.
    void reset();
    void onReset(std::function<void()> hook);

    // The account the log-in page accepts.
    void setAccount(const std::string& id, const std::string& password);
    std::pair<std::string, std::string> account() const;

    static std::string LocalTimeText();

private:
    struct Route {
        std::string method;
        std::string path;
        std::regex regex;
        bool pattern = false;
        PageHandler handler;
    };

    void registerPageGroups();
    void serve(const httplib::Request& req, httplib::Response& res, const std::string& scheme);
    SiteRequest makeRequest(const httplib::Request& req, const std::string& scheme) const;
    std::vector<SiteFault> takeFaults(const SiteRequest& request);
    const Route* findRoute(SiteRequest& request) const;
    void logRequest(const SiteRequest& request, int status, const std::string& fault);
    // Holds until the faults are cleared (generation -1: until the site
    // stops) or the seconds pass (0: no limit); false when released early.
    bool waitUntilCleared(int generation, double seconds);
    void startListener(httplib::Server& server, int requestedPort, int& port, std::thread& thread);

    Options m_options;
    TlsCertificate m_certificate;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<httplib::SSLServer> m_https;
    std::thread m_httpThread;
    std::thread m_httpsThread;
    int m_httpPort = 0;
    int m_httpsPort = 0;
    bool m_running = false;
    bool m_pagesRegistered = false;

    std::vector<Route> m_routes;

    mutable std::mutex m_mutex; // records, faults, account, stop signal
    mutable std::condition_variable m_changed;
    std::vector<SiteRecord> m_records;
    std::vector<SiteFault> m_faults;
    int m_faultGeneration = 0; // bumped by clearFaults/stop: releases held responses
    bool m_stopping = false;
    std::string m_account;
    std::string m_password;

    SiteAuctions m_auctions;
    std::unique_ptr<SiteListings> m_listings;
    std::mutex m_stateMutex;
    std::vector<std::function<void()>> m_resetHooks;
};
