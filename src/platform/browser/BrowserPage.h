#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/browser/BrowserOptions.h"
#include "platform/browser/CdpConnection.h"
#include "platform/browser/PageState.h"
#include "platform/ole/HResult.h"
#include "platform/ole/MemberChain.h"
#include "platform/ole/Variant.h"

// The one page (tab) of a Kiotu browser that the automation objects drive,
// over a flat DevTools session. It follows the page's navigations (loading
// state, the isolated world of the document shown now) from the protocol's
// events, and maps protocol failures to the automation codes: the browser
// process gone → 0x800706BA, the page or its document gone → 0x80010108.
class BrowserPage : public std::enable_shared_from_this<BrowserPage> {
public:
    // Attaches to the first page of the browser behind the connection.
    static std::shared_ptr<BrowserPage> Attach(
        std::shared_ptr<CdpConnection> connection, int pid, const BrowserOptions& options);
    ~BrowserPage();

    int pid() const { return m_pid; }
    const BrowserOptions& options() const { return m_options; }

    // Raises the automation error for a page that cannot be used.
    void checkUsable() const;
    // True while a navigation runs and while the file dialog is open.
    // Asked on the GUI thread while the page has asked for its file
    // dialog, it first brings the dialog up, as the browser's own would be
    // by then.
    bool busy();
    void navigate(const std::string& url);
    std::string locationUrl();
    void bringToFront();
    void quit();

    // Busy is also true while the file dialog is open.
    // The isolated world of the document shown now (waits for it while a
    // new document is being set up).
    int currentContext();
    bool isCurrent(int contextId) const;

    // A chain of member accesses with the legacy semantics of PageScript,
    // run inside the page in one call: from a held object (its handle), or
    // from the legacy "all" collection of the document in that context
    // (which must still be shown).
    MemberChainResult runChain(int contextId, int handle, const std::vector<MemberStep>& steps);
    MemberChainResult runAllChain(int contextId, const std::vector<MemberStep>& steps);
    // From the document shown now; when it is replaced during the call,
    // the call is made again on the new one.
    MemberChainResult runDocumentChain(const std::vector<MemberStep>& steps);

    // One member, as a chain of one step.
    Variant invoke(int contextId, int handle, const std::string& name, const char* kind,
        const std::vector<Variant>& args, const Variant& value = Variant());
    Variant invokeAll(
        int contextId, const std::string& name, const char* kind, const std::vector<Variant>& args);
    Variant invokeDocument(const std::string& name, const char* kind, const std::vector<Variant>& args,
        const Variant& value = Variant());
    // The program has dropped a held object; the page lets it go with the
    // next call into the same document.
    void release(int contextId, int handle);

    const std::shared_ptr<CdpConnection>& connection() const { return m_connection; }

private:
    BrowserPage(std::shared_ptr<CdpConnection> connection, int pid, const BrowserOptions& options);
    void attachFirstPage();
    void onEvent(const std::string& method, const nlohmann::json& params, const std::string& sessionId);
    nlohmann::json send(const std::string& method, const nlohmann::json& params);
    int installWorld();
    MemberChainResult run(int contextId, const nlohmann::json& root, const std::vector<MemberStep>& steps);
    nlohmann::json toArgument(const Variant& value) const;
    Variant toVariant(int contextId, const nlohmann::json& answer);
    std::vector<int> takeReleased(int contextId);
    bool knownComplete(int contextId) const;
    // The document's address, title or readyState answered from what the
    // browser shows, where no page call is needed or one would wait.
    std::optional<std::string> shownNow(const std::string& name);
    [[noreturn]] void raise(const CdpError& error) const;
    void showFileChooser();
    void showPendingChooser();
    void fileChosen(int backendNodeId, const QString& path);

    std::shared_ptr<CdpConnection> m_connection;
    int m_pid = 0;
    BrowserOptions m_options;
    std::string m_worldName; // our isolated world, one per session
    int m_handlerId = 0;
    std::string m_targetId;
    std::string m_sessionId;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    PageState m_state; // fed by the events and by the page's answers
    std::vector<std::pair<int, int>> m_released; // (context, handle) dropped, not yet told
};

// Automation error code for a call the browser did not answer in time.
constexpr HRESULT kBrowserCallTimeout = static_cast<HRESULT>(0x8001011F); // RPC_E_TIMEOUT
