#include "platform/browser/BrowserPage.h"

#include <cmath>
#include <limits>
#include <random>
#include <thread>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "platform/browser/ChromiumProcess.h"
#include "platform/browser/ElementProxy.h"
#include "platform/browser/FileChooserDialog.h"
#include "platform/browser/PageScript.h"
#include "platform/ole/OleError.h"
#include "platform/win/Windows.h"

using nlohmann::json;

namespace {

// A navigation asked for (or reported by the page) that has not started
// loading within this time did not happen (cancelled by the page).
constexpr auto kExpectNavigationFor = std::chrono::seconds(3);
// The file dialog's window is taken up by the desktop within this time.
constexpr auto kChooserUpWithin = std::chrono::milliseconds(2000);

bool containsAny(const std::string& text, std::initializer_list<const char*> parts)
{
    for (const char* part : parts)
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}

bool memberIs(const std::string& name, const char* member)
{
    return Dispatch::memberIs(name, member);
}

std::string newWorldName()
{
    std::random_device device;
    return std::string(PageScript::WorldName) + "-" + std::to_string(device()) + std::to_string(device());
}

} // namespace

BrowserPage::BrowserPage(std::shared_ptr<CdpConnection> connection, int pid, const BrowserOptions& options)
    : m_connection(std::move(connection))
    , m_pid(pid)
    , m_options(options)
    , m_worldName(newWorldName())
{
}

BrowserPage::~BrowserPage()
{
    m_connection->removeEventHandler(m_handlerId);
}

std::shared_ptr<BrowserPage> BrowserPage::Attach(
    std::shared_ptr<CdpConnection> connection, int pid, const BrowserOptions& options)
{
    std::shared_ptr<BrowserPage> page(new BrowserPage(std::move(connection), pid, options));
    // The handler never owns the page: the page removes it when it goes.
    BrowserPage* raw = page.get();
    page->m_handlerId = page->m_connection->addEventHandler(
        [raw](const std::string& method, const json& params, const std::string& sessionId) {
            raw->onEvent(method, params, sessionId);
        });
    try {
        page->attachFirstPage();
    } catch (const CdpError& e) {
        page->raise(e);
    }
    return page;
}

void BrowserPage::attachFirstPage()
{
    const int timeout = m_options.callTimeoutMs;
    json targets = m_connection->call("Target.getTargets", json::object(), std::string(), timeout);
    for (const json& info : targets.value("targetInfos", json::array())) {
        if (info.value("type", std::string()) == "page") {
            m_targetId = info.value("targetId", std::string());
            break;
        }
    }
    if (m_targetId.empty()) {
        json created
            = m_connection->call("Target.createTarget", { { "url", "about:blank" } }, std::string(), timeout);
        m_targetId = created.value("targetId", std::string());
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mainFrameId = m_targetId; // a page's main frame has the target's id
    }
    json attached = m_connection->call(
        "Target.attachToTarget", { { "targetId", m_targetId }, { "flatten", true } }, std::string(), timeout);
    m_sessionId = attached.value("sessionId", std::string());

    send("Page.enable", json::object());
    send("Runtime.addBinding",
        { { "name", PageScript::NavigateBinding }, { "executionContextName", m_worldName } });
    send("Runtime.enable", json::object());
    send("Page.addScriptToEvaluateOnNewDocument",
        { { "source", PageScript::Source }, { "worldName", m_worldName } });
    // The browser's own file dialog is replaced by the program's.
    send("Page.setInterceptFileChooserDialog", { { "enabled", true } });
    json tree = send("Page.getFrameTree", json::object());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mainFrameId
            = tree.value("frameTree", json::object()).value("frame", json::object()).value("id", m_targetId);
    }
    int context = installWorld();
    json state = send("Runtime.evaluate",
        { { "expression", "document.readyState" }, { "contextId", context }, { "returnByValue", true } });
    std::lock_guard<std::mutex> lock(m_mutex);
    if (state["result"].value("value", std::string()) != "complete")
        m_loading = true;
}

int BrowserPage::installWorld()
{
    std::string frame;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        frame = m_mainFrameId;
    }
    json world = send("Page.createIsolatedWorld", { { "frameId", frame }, { "worldName", m_worldName } });
    int context = world.value("executionContextId", 0);
    json installed
        = send("Runtime.evaluate", { { "expression", PageScript::Source }, { "contextId", context } });
    if (installed.contains("exceptionDetails"))
        throw EOleSysError(QStringLiteral("The page layer could not be set up: %1")
                               .arg(QString::fromStdString(installed["exceptionDetails"].dump())),
            HResult::Exception);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_context == 0)
        m_context = context;
    return m_context;
}

void BrowserPage::onEvent(const std::string& method, const json& params, const std::string& sessionId)
{
    try {
        handleEvent(method, params, sessionId);
    } catch (const json::exception&) {
        // an event of an unexpected shape: not one the page state needs
    }
}

void BrowserPage::handleEvent(const std::string& method, const json& params, const std::string& sessionId)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (method == "Kiotu.connectionClosed") {
        m_closed = true;
    } else if (sessionId.empty()) {
        if ((method == "Target.detachedFromTarget" && params.value("sessionId", std::string()) == m_sessionId)
            || (method == "Target.targetDestroyed" && params.value("targetId", std::string()) == m_targetId))
            m_pageGone = true;
        else
            return;
    } else if (sessionId != m_sessionId) {
        return;
    } else if (method == "Runtime.executionContextCreated") {
        const json context = params.value("context", json::object());
        const json auxData = context.value("auxData", json::object());
        if (context.value("name", std::string()) == m_worldName
            && auxData.value("frameId", std::string()) == m_mainFrameId)
            m_context = context.value("id", 0);
    } else if (method == "Runtime.executionContextDestroyed") {
        if (params.value("executionContextId", -1) == m_context)
            m_context = 0;
    } else if (method == "Runtime.executionContextsCleared") {
        m_context = 0;
    } else if (method == "Page.frameStartedLoading") {
        if (params.value("frameId", std::string()) == m_mainFrameId) {
            m_loading = true;
            m_expecting = false;
            ++m_startedCount;
        }
    } else if (method == "Page.frameStoppedLoading") {
        if (params.value("frameId", std::string()) == m_mainFrameId)
            m_loading = false;
    } else if (method == "Page.frameNavigated") {
        const json frame = params.value("frame", json::object());
        if (!frame.contains("parentId"))
            m_mainFrameId = frame.value("id", m_mainFrameId);
    } else if (method == "Runtime.bindingCalled") {
        if (params.value("name", std::string()) == PageScript::NavigateBinding
            && params.value("executionContextId", -1) == m_context && !m_loading) {
            m_expecting = true;
            m_expectingSince = std::chrono::steady_clock::now();
        }
    } else if (method == "Page.fileChooserOpened") {
        if (!m_chooserOpen && QCoreApplication::instance()) {
            m_chooserOpen = true;
            m_chooserShown = false;
            m_chooserNode = params.value("backendNodeId", 0);
            std::weak_ptr<BrowserPage> weak = weak_from_this();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    if (auto self = weak.lock())
                        self->showFileChooser();
                },
                Qt::QueuedConnection);
        }
    } else if (method == "Inspector.detached" || method == "Inspector.targetCrashed") {
        m_pageGone = true;
    } else if (method == "Page.javascriptDialogOpening") {
        // A script dialog would block every later call; the program drives
        // pages that show none, so one that appears is closed.
        lock.unlock();
        try {
            m_connection->post("Page.handleJavaScriptDialog", { { "accept", true } }, m_sessionId);
        } catch (const CdpError&) {
        }
        return;
    } else {
        return;
    }
    lock.unlock();
    m_changed.notify_all();
}

void BrowserPage::raise(const CdpError& error) const
{
    const QString message = QString::fromStdString(error.what());
    if (error.kind() == CdpError::Kind::Closed || !m_connection->isOpen())
        throw EOleSysError(QStringLiteral("The browser is not running any more (%1)").arg(message),
            HResult::ServerUnavailable);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pageGone)
            throw EOleSysError(QStringLiteral("The browser's page has been closed"), HResult::Disconnected);
    }
    if (error.kind() == CdpError::Kind::Timeout)
        throw EOleSysError(message, kBrowserCallTimeout);
    if (containsAny(error.what(),
            { "Session with given id not found", "No target with given id",
                "Cannot find context with specified id", "Could not find object with given id",
                "Execution context was destroyed", "Inspected target navigated or closed", "Target closed" }))
        throw EOleSysError(
            QStringLiteral("The object's page has gone (%1)").arg(message), HResult::Disconnected);
    throw EOleSysError(message, HResult::Exception);
}

json BrowserPage::send(const std::string& method, const json& params)
{
    try {
        return m_connection->call(method, params, m_sessionId, m_options.callTimeoutMs);
    } catch (const CdpError& e) {
        raise(e);
    }
}

void BrowserPage::checkUsable() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || !m_connection->isOpen())
        throw EOleSysError(QStringLiteral("The browser is not running any more"), HResult::ServerUnavailable);
    if (m_pageGone)
        throw EOleSysError(QStringLiteral("The browser's page has been closed"), HResult::Disconnected);
}

bool BrowserPage::busy()
{
    checkUsable();
    showPendingChooser();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_loading || m_chooserOpen)
        return true;
    return m_expecting && std::chrono::steady_clock::now() - m_expectingSince < kExpectNavigationFor;
}

void BrowserPage::navigate(const std::string& url)
{
    checkUsable();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_expecting = true;
        m_expectingSince = std::chrono::steady_clock::now();
    }
    // Not waited for: the answer comes only when the new page answers, and
    // the caller polls Busy meanwhile.
    try {
        m_connection->post("Page.navigate", { { "url", url } }, m_sessionId);
    } catch (const CdpError& e) {
        raise(e);
    }
}

std::string BrowserPage::locationUrl()
{
    return invokeDocument("URL", "get", {}).ToUtf8();
}

void BrowserPage::bringToFront()
{
    send("Page.bringToFront", json::object());
}

void BrowserPage::quit()
{
    try {
        m_connection->call("Browser.close", json::object(), std::string(), 3000);
    } catch (const CdpError&) {
        // the connection closes while the browser ends
    }
    m_connection->waitClosed(5000);
    ChromiumProcess::Reap(m_pid, 2000);
}

int BrowserPage::currentContext()
{
    checkUsable();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(2000),
            [this] { return m_context != 0 || m_closed || m_pageGone; });
        if (m_context != 0)
            return m_context;
    }
    checkUsable();
    // A document without our world (the browser's own error page).
    return installWorld();
}

bool BrowserPage::isCurrent(int contextId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return contextId != 0 && contextId == m_context;
}

json BrowserPage::toArgument(const Variant& value) const
{
    switch (value.kind()) {
    case Variant::Kind::Empty:
        return json::object();
    case Variant::Kind::Null:
        return { { "value", nullptr } };
    case Variant::Kind::Bool:
        return { { "value", value.ToBool() } };
    case Variant::Kind::Int:
        return { { "value", value.ToInt() } };
    case Variant::Kind::Double:
        return { { "value", value.ToDouble() } };
    case Variant::Kind::Text:
        return { { "value", value.ToUtf8() } };
    case Variant::Kind::Object: {
        auto element = std::dynamic_pointer_cast<ElementProxy>(value.Object());
        if (element && element->page().get() == this && isCurrent(element->contextId()))
            return { { "objectId", element->objectId() } };
        throw EOleSysError(
            QStringLiteral("An object of another page cannot be passed to this page"), HResult::TypeMismatch);
    }
    }
    return json::object();
}

Variant BrowserPage::toVariant(int contextId, const json& remote)
{
    const std::string type = remote.value("type", std::string());
    if (type == "undefined")
        return Variant();
    if (type == "string")
        return Variant::FromUtf8(remote.value("value", std::string()));
    if (type == "boolean")
        return Variant(remote.value("value", false));
    if (type == "number" || type == "bigint") {
        if (!remote.contains("value") || !remote["value"].is_number())
            return Variant(std::nan(""));
        double d = remote["value"].get<double>();
        if (std::floor(d) == d && d >= std::numeric_limits<int>::min()
            && d <= std::numeric_limits<int>::max())
            return Variant(static_cast<int>(d));
        return Variant(d);
    }
    if (remote.value("subtype", std::string()) == "null" || !remote.contains("objectId"))
        return Variant::Null();
    DispatchPtr proxy = std::make_shared<ElementProxy>(
        shared_from_this(), contextId, remote.value("objectId", std::string()));
    return Variant(proxy);
}

Variant BrowserPage::invoke(int contextId, const std::string& objectId, const std::string& name,
    const char* kind, const std::vector<Variant>& args, const Variant& value)
{
    checkUsable();
    if (!objectId.empty() && !isCurrent(contextId))
        throw EOleSysError(QStringLiteral("The object's page has gone"), HResult::Disconnected);
    return callFunction(contextId, objectId,
        objectId.empty() ? PageScript::DocumentCall : PageScript::ObjectCall, name, kind, args, value);
}

Variant BrowserPage::invokeAll(
    int contextId, const std::string& name, const char* kind, const std::vector<Variant>& args)
{
    checkUsable();
    if (!isCurrent(contextId))
        throw EOleSysError(QStringLiteral("The object's page has gone"), HResult::Disconnected);
    return callFunction(contextId, std::string(), PageScript::AllCall, name, kind, args, Variant());
}

Variant BrowserPage::callFunction(int contextId, const std::string& objectId, const char* function,
    const std::string& name, const char* kind, const std::vector<Variant>& args, const Variant& value)
{
    const bool isPut = std::string(kind) == "put";
    const bool startsNavigation = !isPut && (memberIs(name, "click") || memberIs(name, "submit"));
    if (!isPut && memberIs(name, "focus") && !m_options.headless())
        bringToFront(); // keys typed next must reach the page, not the address bar

    json arguments = json::array({ { { "value", name } }, { { "value", kind } }, toArgument(value) });
    for (const Variant& arg : args)
        arguments.push_back(toArgument(arg));
    json params = { { "functionDeclaration", function }, { "arguments", arguments },
        { "returnByValue", false }, { "silent", true } };
    if (objectId.empty())
        params["executionContextId"] = contextId;
    else
        params["objectId"] = objectId;

    long startedBefore;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        startedBefore = m_startedCount;
    }
    json result = send("Runtime.callFunctionOn", params);
    if (result.contains("exceptionDetails")) {
        const json& details = result["exceptionDetails"];
        std::string text = details.contains("exception")
            ? details["exception"].value("description", std::string())
            : details.value("text", std::string());
        if (text.find("KiotuUnknownName:") != std::string::npos)
            throw EOleSysError(
                QStringLiteral("Unknown name: %1").arg(QString::fromStdString(name)), HResult::UnknownName);
        throw EOleSysError(QString::fromStdString(text.substr(0, text.find('\n'))), HResult::Exception);
    }
    if (startsNavigation) {
        // The page reports synchronously whether the click or submit began a
        // navigation; until the browser starts loading, Busy stays true.
        if (result["result"].value("value", false)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_startedCount == startedBefore && !m_loading) {
                m_expecting = true;
                m_expectingSince = std::chrono::steady_clock::now();
            }
        }
        return Variant();
    }
    return toVariant(contextId, result["result"]);
}

Variant BrowserPage::invokeDocument(
    const std::string& name, const char* kind, const std::vector<Variant>& args, const Variant& value)
{
    // The document shown now; when it is replaced during the call, the call
    // is made again on the new one.
    for (int attempt = 0;; ++attempt) {
        int context = currentContext();
        try {
            return invoke(context, std::string(), name, kind, args, value);
        } catch (const EOleSysError& e) {
            if (e.ErrorCode() != HResult::Disconnected || attempt >= 3)
                throw;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_pageGone)
                throw;
            // The document went away under the call; its event may still
            // be on its way.
            if (m_context == context)
                m_context = 0;
        }
    }
}

void BrowserPage::release(int contextId, const std::string& objectId)
{
    if (!isCurrent(contextId) || !m_connection->isOpen())
        return; // gone with its document
    try {
        m_connection->post("Runtime.releaseObject", { { "objectId", objectId } }, m_sessionId);
    } catch (const CdpError&) {
    }
}

// The dialog is ours, shown from the GUI thread; the browser's own would
// be up on its own. A caller that polls Busy right after the page asked for
// the dialog and then looks for the dialog's window would not find it
// before its next message processing, so the poll brings it up at once and
// waits until the desktop has taken up its window.
void BrowserPage::showPendingChooser()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_chooserOpen || m_chooserShown)
            return;
    }
    showFileChooser();
    if (m_options.headless())
        return;
    const QString title = QString::fromUtf8(FileChooserDialog::Title);
    const auto until = std::chrono::steady_clock::now() + kChooserUpWithin;
    while (FindWindowByTitle(title) == 0 && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void BrowserPage::showFileChooser()
{
    int node;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_chooserOpen || m_chooserShown)
            return;
        m_chooserShown = true;
        node = m_chooserNode;
    }
    std::weak_ptr<BrowserPage> weak = weak_from_this();
    auto* dialog = new FileChooserDialog([weak, node](const QString& path) {
        if (auto self = weak.lock())
            self->fileChosen(node, path);
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void BrowserPage::fileChosen(int backendNodeId, const QString& path)
{
    if (!path.isEmpty()) {
        try {
            send("DOM.setFileInputFiles",
                { { "files", json::array({ path.toStdString() }) }, { "backendNodeId", backendNodeId } });
        } catch (const EOleSysError&) {
            // the page has gone meanwhile; nothing to set
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_chooserOpen = false;
    m_chooserShown = false;
}
