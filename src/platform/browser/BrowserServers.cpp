/*
 * Registers two automation server names with the process-wide registry, each as a factory lambda
 * that captures the options by value and runs on every creation. The shell factory only builds a
 * ShellApplication, while the browser factory launches Chromium, opens a DevTools connection to
 * the endpoint it reports, attaches the page and wraps it in a BrowserWindow. Unregistering
 * removes both names.
 */
#include "platform/browser/BrowserServers.h"

#include <memory>

#include "platform/browser/BrowserPage.h"
#include "platform/browser/BrowserWindow.h"
#include "platform/browser/CdpConnection.h"
#include "platform/browser/ChromiumProcess.h"
#include "platform/browser/ShellApplication.h"
#include "platform/ole/OleError.h"
#include "platform/ole/OleServerRegistry.h"

namespace {

constexpr HRESULT kServerExecFailure = static_cast<HRESULT>(0x80080005); // CO_E_SERVER_EXEC_FAILURE

// A new browser, left running like one the user started (it is found again
// through its profile), with its page attached.
Variant startBrowser(const BrowserOptions& options)
{
    try {
        ChromiumProcess process(options);
        auto connection = std::make_shared<CdpConnection>(
            process.endpoint().port, process.endpoint().path, options.startTimeoutMs);
        // Detach is reached only after the connection and the page attachment both succeed, so the
        // running browser is left behind only for a window object that can drive it.
        auto page = BrowserPage::Attach(connection, process.pid(), options);
        process.detach();
        return Variant(DispatchPtr(std::make_shared<BrowserWindow>(page)));
    } catch (const EOleError&) {
        // Automation errors pass through with their own code; a CdpError or other runtime_error,
        // such as no endpoint answering, becomes CO_E_SERVER_EXEC_FAILURE with its message.
        throw;
    } catch (const std::runtime_error& e) {
        throw EOleSysError(
            QStringLiteral("The browser could not be started: %1").arg(QString::fromUtf8(e.what())),
            kServerExecFailure);
    }
}

} // namespace

void RegisterBrowserServers(const BrowserOptions& options)
{
    OleServerRegistry& registry = OleServerRegistry::instance();
    registry.registerServer("Shell.Application",
        [options] { return Variant(DispatchPtr(std::make_shared<ShellApplication>(options))); });
    registry.registerServer("InternetExplorer.Application", [options] { return startBrowser(options); });
}

void UnregisterBrowserServers()
{
    OleServerRegistry::instance().unregisterServer("Shell.Application");
    OleServerRegistry::instance().unregisterServer("InternetExplorer.Application");
}
