/*
 * Serves the shell's automation objects. ShellApplication answers only the name Windows, and it
 * builds a new ShellWindows each time. While being constructed, ShellWindows probes every DevTools
 * endpoint listed under the resolved profile root and keeps those that answer as a browser.
 * item(k) then attaches a BrowserPage over the kept connection and wraps it in a BrowserWindow.
 * Every put, and any other name, throws an unknown-name error.
 */
#include "platform/browser/ShellApplication.h"

#include <algorithm>
#include <chrono>

#include "platform/browser/BrowserPage.h"
#include "platform/browser/BrowserWindow.h"
#include "platform/browser/CdpConnection.h"
#include "platform/browser/ChromiumProcess.h"
#include "platform/ole/OleError.h"
#include "platform/ole/Variant.h"

namespace {

// A DevToolsActivePort whose browser has ended names a closed port (the
// connection fails at once on loopback) or, once the port is reused,
// another program's: one that does not answer a browser's first question
// in this time is no browser.
constexpr int kProbeTimeoutMs = 1500;

// The connection to the browser behind the endpoint, or none.
std::shared_ptr<CdpConnection> probe(const DevToolsEndpoint& endpoint)
{
    // A single deadline covers both connecting and the version call, so an endpoint that accepts
    // but never answers costs about kProbeTimeoutMs in all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeTimeoutMs);
    try {
        auto connection = std::make_shared<CdpConnection>(endpoint.port, endpoint.path, kProbeTimeoutMs);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        nlohmann::json version = connection->call("Browser.getVersion", nlohmann::json::object(),
            std::string(), std::max<int>(100, static_cast<int>(left.count())));
        // An answer with no product name is taken as coming from something other than a browser.
        if (version.value("product", std::string()).empty())
            return nullptr;
        return connection;
    } catch (const CdpError&) {
        return nullptr;
    }
}

[[noreturn]] void unknownName(const std::string& name)
{
    throw EOleSysError(
        QStringLiteral("Unknown name: %1").arg(QString::fromStdString(name)), HResult::UnknownName);
}

} // namespace

ShellApplication::ShellApplication(BrowserOptions options)
    : m_options(std::move(options))
{
}

Variant ShellApplication::get(const std::string& name, const std::vector<Variant>& args)
{
    // Each read probes the endpoints afresh.
    if (memberIs(name, "Windows"))
        return Variant(DispatchPtr(std::make_shared<ShellWindows>(m_options)));
    return call(name, args);
}

void ShellApplication::put(const std::string& name, const std::vector<Variant>&, const Variant&)
{
    unknownName(name);
}

Variant ShellApplication::call(const std::string& name, const std::vector<Variant>&)
{
    // get answers Windows itself, so this does not bounce back here.
    if (memberIs(name, "Windows"))
        return get(name, {});
    unknownName(name);
}

ShellWindows::ShellWindows(const BrowserOptions& options)
    : m_options(options)
{
    // Endpoints keep the order ProfileEndpoints gives. Those that fail the probe are dropped, so
    // Count can be below the number of files found.
    for (const DevToolsEndpoint& endpoint :
        ChromiumProcess::ProfileEndpoints(options.resolvedProfileRoot())) {
        if (auto connection = probe(endpoint))
            m_running.push_back({ connection, endpoint.pid });
    }
}

Variant ShellWindows::get(const std::string& name, const std::vector<Variant>& args)
{
    if (memberIs(name, "Count") || memberIs(name, "length"))
        return Variant(static_cast<int>(m_running.size()));
    if (memberIs(name, "item")) {
        if (args.empty())
            throw EOleSysError(QStringLiteral("item needs an index"), HResult::BadParamCount);
        // An index outside 0..Count-1 gives Null rather than an error. For example, item(2) with
        // two browsers kept gives Null.
        int k = args.front().ToInt();
        if (k < 0 || k >= static_cast<int>(m_running.size()))
            return Variant::Null();
        const Running& running = m_running[k];
        // Each item call attaches and builds a new window object.
        auto page = BrowserPage::Attach(running.connection, running.pid, m_options);
        return Variant(DispatchPtr(std::make_shared<BrowserWindow>(page)));
    }
    unknownName(name);
}

void ShellWindows::put(const std::string& name, const std::vector<Variant>&, const Variant&)
{
    unknownName(name);
}

Variant ShellWindows::call(const std::string& name, const std::vector<Variant>& args)
{
    // Calling a member behaves exactly like reading it.
    return get(name, args);
}
