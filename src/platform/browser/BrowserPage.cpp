/*
 * Drives one Chromium page over a CDP connection for the automation layer. Attach picks or creates
 * a page target, attaches a flattened session and installs the page script in a named isolated
 * world. Member calls are then sent to that world as step lists through Runtime.callFunctionOn.
 * Browser events reach onEvent, which folds them into m_state under m_mutex and wakes waiters on
 * m_changed; callers read the same state under the same lock. Protocol failures pass through
 * raise, which turns them into EOleSysError with an HResult telling apart a dead browser, a closed
 * page, a timeout and a vanished document.
 */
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
#include "platform/browser/FileChooser.h"
#include "platform/browser/PageScript.h"
#include "platform/ole/OleError.h"
#include "platform/win/Windows.h"

using nlohmann::json;

namespace {

// The file dialog's window is taken up by the desktop within this time.
constexpr auto kChooserUpWithin = std::chrono::milliseconds(2000);

// True when any of the parts occurs anywhere in text; raise uses it to match the browser's error
// messages by substring.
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

// The world's name is the script's base name followed by two values from std::random_device, drawn
// fresh for each page.
std::string newWorldName()
{
    std::random_device device;
    return std::string(PageScript::WorldName) + "-" + std::to_string(device()) + std::to_string(device());
}

} // namespace

// Nothing is sent here; Attach does all the protocol work.
BrowserPage::BrowserPage(std::shared_ptr<CdpConnection> connection, int pid, const BrowserOptions& options)
    : m_connection(std::move(connection))
    , m_pid(pid)
    , m_options(options)
    , m_worldName(newWorldName())
    , m_state(m_worldName)
{
}

// Unhooks the event handler, which holds only a raw pointer, so the connection never calls into a
// destroyed page.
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
    // Registered before any protocol call, so every event from attaching onwards reaches onEvent.
    page->m_handlerId = page->m_connection->addEventHandler(
        [raw](const std::string& method, const json& params, const std::string& sessionId) {
            raw->onEvent(method, params, sessionId);
        });
    try {
        // On failure raise throws, the local shared_ptr is dropped, and the destructor removes the
        // handler again.
        page->attachFirstPage();
    } catch (const CdpError& e) {
        page->raise(e);
    }
    return page;
}

void BrowserPage::attachFirstPage()
{
    const int timeout = m_options.callTimeoutMs;
    // The targets' own events: the page's title as the browser shows it,
    // and the end of its target.
    m_connection->call("Target.setDiscoverTargets", { { "discover", true } }, std::string(), timeout);
    // The first target of type page is taken; a browser showing none gets a new blank one.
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
        m_state.setTarget(m_targetId);
    }
    // With flatten, later commands go over the same connection, tagged with the session id.
    json attached = m_connection->call(
        "Target.attachToTarget", { { "targetId", m_targetId }, { "flatten", true } }, std::string(), timeout);
    m_sessionId = attached.value("sessionId", std::string());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.setSession(m_sessionId);
    }

    send("Page.enable", json::object());
    // The binding is limited to contexts named after this page's world, so only the program's
    // script sees it.
    send("Runtime.addBinding",
        { { "name", PageScript::NavigateBinding }, { "executionContextName", m_worldName } });
    send("Runtime.enable", json::object());
    // Covers each later document; the document already loaded gets the script from installWorld
    // below.
    send("Page.addScriptToEvaluateOnNewDocument",
        { { "source", PageScript::Source }, { "worldName", m_worldName } });
    // The browser's own file dialog is replaced by the program's.
    send("Page.setInterceptFileChooserDialog", { { "enabled", true } });
    json tree = send("Page.getFrameTree", json::object());
    {
        const json frame = tree.value("frameTree", json::object()).value("frame", json::object());
        std::lock_guard<std::mutex> lock(m_mutex);
        // Falls back to the target id when the tree gives no frame id; the shown URL is the
        // frame's URL with its fragment appended.
        m_state.setMainFrame(frame.value("id", m_targetId));
        m_state.setShownUrl(frame.value("url", std::string()) + frame.value("urlFragment", std::string()));
    }
    // readyState is read inside the new world; a document not yet complete puts the state into
    // loading.
    int context = installWorld();
    json state = send("Runtime.evaluate",
        { { "expression", "document.readyState" }, { "contextId", context }, { "returnByValue", true } });
    std::lock_guard<std::mutex> lock(m_mutex);
    if (state["result"].value("value", std::string()) != "complete")
        m_state.setLoading();
}

// Creates the world in the current main frame, runs the page script in it, and returns the context
// id the state adopts.
int BrowserPage::installWorld()
{
    std::string frame;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        frame = m_state.mainFrame();
    }
    json world = send("Page.createIsolatedWorld", { { "frameId", frame }, { "worldName", m_worldName } });
    // A missing id reads as 0.
    int context = world.value("executionContextId", 0);
    json installed
        = send("Runtime.evaluate", { { "expression", PageScript::Source }, { "contextId", context } });
    // A script that throws while being installed fails with Exception, carrying the browser's
    // details in the message.
    if (installed.contains("exceptionDetails"))
        throw EOleSysError(QStringLiteral("The page layer could not be set up: %1")
                               .arg(QString::fromStdString(installed["exceptionDetails"].dump())),
            HResult::Exception);
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.adoptWorld(context);
}

void BrowserPage::onEvent(const std::string& method, const json& params, const std::string& sessionId)
{
    // Without an application there is no dialog to show for the page.
    if (method == "Page.fileChooserOpened" && !QCoreApplication::instance())
        return;
    PageState::Effect effect;
    try {
        std::lock_guard<std::mutex> lock(m_mutex);
        // apply decides what the event means for callers; it runs only under the lock.
        effect = m_state.apply(method, params, sessionId, std::chrono::steady_clock::now());
    } catch (const json::exception&) {
        return; // an event of an unexpected shape: not one the page state needs
    }
    switch (effect) {
    case PageState::Effect::None:
        return;
    case PageState::Effect::Changed:
        break;
    case PageState::Effect::ChooserOpened: {
        // The dialog is shown later on the application's thread; the weak pointer lets a page that
        // has gone meanwhile skip it.
        std::weak_ptr<BrowserPage> weak = weak_from_this();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (auto self = weak.lock())
                    self->showFileChooser();
            },
            Qt::QueuedConnection);
        break;
    }
    case PageState::Effect::DialogOpened:
        // A script dialog would block every later call; the program drives
        // pages that show none, so one that appears is closed.
        try {
            // Sent without waiting for the answer; a failure is ignored.
            m_connection->post("Page.handleJavaScriptDialog", { { "accept", true } }, m_sessionId);
        } catch (const CdpError&) {
        }
        // Closing a dialog wakes no waiter.
        return;
    }
    // Changed and ChooserOpened wake everything waiting on m_changed, such as currentContext
    // waiting for a new context.
    m_changed.notify_all();
}

// Always throws. The order of the checks picks the HResult: a closed connection first, then a page
// the state knows is gone, then the error's kind, then known messages, else Exception.
void BrowserPage::raise(const CdpError& error) const
{
    const QString message = QString::fromStdString(error.what());
    // A closed connection gives ServerUnavailable even when the error itself was a timeout.
    if (error.kind() == CdpError::Kind::Closed || !m_connection->isOpen())
        throw EOleSysError(QStringLiteral("The browser is not running any more (%1)").arg(message),
            HResult::ServerUnavailable);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state.pageGone())
            throw EOleSysError(QStringLiteral("The browser's page has been closed"), HResult::Disconnected);
    }
    if (error.kind() == CdpError::Kind::Detached)
        throw EOleSysError(QStringLiteral("The browser's page has been closed"), HResult::Disconnected);
    if (error.kind() == CdpError::Kind::Timeout)
        throw EOleSysError(message, kBrowserCallTimeout);
    // These messages mean the session, target, context or object vanished. Example: "Execution
    // context was destroyed" after a navigation gives Disconnected, which runDocumentChain
    // retries.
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
        // Every session command uses the page's session and the configured timeout, so each
        // CdpError leaves as an EOleSysError through raise.
        return m_connection->call(method, params, m_sessionId, m_options.callTimeoutMs);
    } catch (const CdpError& e) {
        raise(e);
    }
}

void BrowserPage::checkUsable() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A closed state or a dead connection means the whole browser is gone; a gone page alone gives
    // Disconnected.
    if (m_state.closed() || !m_connection->isOpen())
        throw EOleSysError(QStringLiteral("The browser is not running any more"), HResult::ServerUnavailable);
    if (m_state.pageGone())
        throw EOleSysError(QStringLiteral("The browser's page has been closed"), HResult::Disconnected);
}

bool BrowserPage::busy()
{
    // Polling Busy is also where a pending file chooser is brought up, before the state is read.
    checkUsable();
    showPendingChooser();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.busy(std::chrono::steady_clock::now());
}

void BrowserPage::navigate(const std::string& url)
{
    checkUsable();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Marked before the post, so a Busy poll right afterwards already sees the navigation,
        // even before the browser's first event.
        m_state.expectNavigation(std::chrono::steady_clock::now());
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
    // Read as the document's URL member through invokeDocument.
    return invokeDocument("URL", "get", {}).ToUtf8();
}

void BrowserPage::bringToFront()
{
    send("Page.bringToFront", json::object());
}

void BrowserPage::quit()
{
    try {
        // Sent on the browser itself, not the page's session. Each step is bounded: 3 s for the
        // close, 5 s for the connection to end, 2 s to reap the process.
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
        // Waits at most 2 s for a context, a closed browser or a gone page.
        m_changed.wait_for(lock, std::chrono::milliseconds(2000),
            [this] { return m_state.context() != 0 || m_state.closed() || m_state.pageGone(); });
        if (m_state.context() != 0)
            return m_state.context();
    }
    // Checked again, since the wait may have ended on a closed browser or page rather than a
    // context.
    checkUsable();
    // A document without our world (the browser's own error page).
    return installWorld();
}

bool BrowserPage::isCurrent(int contextId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.isCurrent(contextId);
}

// Turns a Variant into the JSON the page script reads: Empty as {"u":1}, Null as JSON null, plain
// values as themselves, and an element as its handle under "h".
json BrowserPage::toArgument(const Variant& value) const
{
    switch (value.kind()) {
    case Variant::Kind::Empty:
        return { { "u", 1 } };
    case Variant::Kind::Null:
        return nullptr;
    case Variant::Kind::Bool:
        return value.ToBool();
    case Variant::Kind::Int:
        return value.ToInt();
    case Variant::Kind::Double:
        return value.ToDouble();
    case Variant::Kind::Text:
        return value.ToUtf8();
    case Variant::Kind::Object: {
        auto element = std::dynamic_pointer_cast<ElementProxy>(value.Object());
        // An element passes only when it belongs to this page and its document is still current;
        // any other object is a TypeMismatch.
        if (element && element->page().get() == this && isCurrent(element->contextId()))
            return { { "h", element->handle() } };
        throw EOleSysError(
            QStringLiteral("An object of another page cannot be passed to this page"), HResult::TypeMismatch);
    }
    }
    // A kind outside the cases is sent like Empty.
    return { { "u", 1 } };
}

Variant BrowserPage::toVariant(int contextId, const json& answer)
{
    // The keys are read in a fixed order, so u, n, d and h each win over v.
    if (answer.contains("u"))
        return Variant();
    if (answer.contains("n"))
        return Variant::Null();
    // d stands for NaN.
    if (answer.contains("d"))
        return Variant(std::nan(""));
    if (answer.contains("h")) {
        // A new proxy shares ownership of this page and is bound to the context the answer came
        // from.
        DispatchPtr proxy
            = std::make_shared<ElementProxy>(shared_from_this(), contextId, answer["h"].get<int>());
        return Variant(proxy);
    }
    const json& v = answer.contains("v") ? answer["v"] : json();
    if (v.is_string())
        return Variant::FromUtf8(v.get<std::string>());
    if (v.is_boolean())
        return Variant(v.get<bool>());
    if (v.is_number()) {
        // Example: 3.0 becomes Int 3, while 3.5, or 3e10 beyond int's range, stays Double.
        double d = v.get<double>();
        if (std::floor(d) == d && d >= std::numeric_limits<int>::min()
            && d <= std::numeric_limits<int>::max())
            return Variant(static_cast<int>(d));
        return Variant(d);
    }
    // Anything else is Null, including a missing v or an array or object.
    return Variant::Null();
}

// Collects the handles released in this context for the next call to pass on.
std::vector<int> BrowserPage::takeReleased(int contextId)
{
    std::vector<int> handles;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [context, handle] : m_released)
        if (context == contextId)
            handles.push_back(handle);
    m_released.clear(); // the others belong to documents that have gone
    return handles;
}

bool BrowserPage::knownComplete(int contextId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.knownComplete(contextId);
}

namespace {

// The step kinds as named in the request the page script reads; AnyItemEquals goes as "any".
const char* kindName(MemberStep::Kind kind)
{
    switch (kind) {
    case MemberStep::Kind::Get:
        return "get";
    case MemberStep::Kind::Call:
        return "call";
    case MemberStep::Kind::Put:
        return "put";
    case MemberStep::Kind::AnyItemEquals:
        return "any";
    }
    return "get";
}

// The object's member that is an object, read in place; an empty object
// when there is none.
const json& member(const json& object, const char* name)
{
    // The static empty object lets a missing or non-object member be returned by reference, so
    // chained calls such as member(member(...)) stay valid.
    static const json none = json::object();
    const auto found = object.find(name);
    return found != object.end() && found->is_object() ? *found : none;
}

MemberStep oneStep(
    const std::string& name, const char* kind, const std::vector<Variant>& args, const Variant& value)
{
    const std::string k(kind);
    MemberStep step;
    // Any kind text other than "put" or "call" becomes Get.
    step.kind = k == "put" ? MemberStep::Kind::Put
        : k == "call"      ? MemberStep::Kind::Call
                           : MemberStep::Kind::Get;
    step.name = name;
    step.args = args;
    step.value = value;
    return step;
}

} // namespace

// Builds the request, calls the page script's RunCall once in the context, maps the script's
// tagged exceptions to HResults, and updates the state from the answer.
MemberChainResult BrowserPage::run(int contextId, const json& root, const std::vector<MemberStep>& steps)
{
    // An empty chain is refused before anything is sent.
    if (steps.empty())
        throw EOleSysError(QStringLiteral("An empty chain of members"), HResult::BadParamCount);
    const MemberStep& last = steps.back();
    const bool lastIsPut = last.kind == MemberStep::Kind::Put;
    // Only the last step counts: a click or submit that is not a put may start a navigation.
    const bool startsNavigation
        = !lastIsPut && (memberIs(last.name, "click") || memberIs(last.name, "submit"));
    // Keys typed next must reach the page, not the address bar: the page
    // tells whether it has the focus, and is brought to the front when not.
    const bool focusing = !lastIsPut && memberIs(last.name, "focus") && !m_options.headless();

    json stepList = json::array();
    for (const MemberStep& step : steps) {
        // Each step becomes k and n, plus a only when it has arguments, v for put and any-item
        // steps, and z when the step ends the chain on null.
        json s = { { "k", kindName(step.kind) }, { "n", step.name } };
        if (!step.args.empty()) {
            json args = json::array();
            for (const Variant& arg : step.args)
                args.push_back(toArgument(arg));
            s["a"] = std::move(args);
        }
        if (step.kind == MemberStep::Kind::Put || step.kind == MemberStep::Kind::AnyItemEquals)
            s["v"] = toArgument(step.value);
        if (step.endsOnNull)
            s["z"] = 1;
        stepList.push_back(std::move(s));
    }
    json request = { { "s", std::move(stepList) } };
    // Handles freed since the last call in this context go along under r.
    std::vector<int> released = takeReleased(contextId);
    if (!released.empty())
        request["r"] = released;
    if (focusing)
        request["f"] = 1;
    // The request goes as one JSON string; invalid UTF-8 is replaced rather than throwing during
    // the dump.
    json params = { { "functionDeclaration", PageScript::RunCall },
        { "arguments",
            json::array({ { { "value", root } },
                { { "value", request.dump(-1, ' ', false, json::error_handler_t::replace) } } }) },
        { "executionContextId", contextId }, { "returnByValue", true }, { "silent", true } };

    // Taken before the call so that navigationBegun can compare it with the loads started since.
    long startedBefore;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        startedBefore = m_state.startedCount();
    }
    json result = send("Runtime.callFunctionOn", params);
    if (result.contains("exceptionDetails")) {
        const json& details = result["exceptionDetails"];
        std::string text = details.contains("exception")
            ? details["exception"].value("description", std::string())
            : details.value("text", std::string());
        auto failed = [&](const char* tag) { return text.find(tag) != std::string::npos; };
        // Example: a description "KiotuUnknownName:foo\n..." gives "Unknown name: foo"; 17 is the
        // tag's length.
        if (failed("KiotuUnknownName:")) {
            const std::string name = text.substr(text.find("KiotuUnknownName:") + 17);
            throw EOleSysError(QStringLiteral("Unknown name: %1")
                                   .arg(QString::fromStdString(name.substr(0, name.find('\n')))),
                HResult::UnknownName);
        }
        if (failed("KiotuNoObject:"))
            throw EOleSysError(
                QStringLiteral("Variant does not reference an automation object"), HResult::NullObject);
        if (failed("KiotuGone:"))
            throw EOleSysError(QStringLiteral("The object's page has gone"), HResult::Disconnected);
        // Any other script error keeps only its first line and is reported as Exception.
        throw EOleSysError(QString::fromStdString(text.substr(0, text.find('\n'))), HResult::Exception);
    }
    // A missing or non-object result.value is read as empty, which toVariant turns into Null.
    const json& answer = member(member(result, "result"), "value");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The answer's r, or "" when absent, is passed to the state together with the context.
        m_state.answered(contextId, answer.value("r", std::string()));
    }
    // z means a step met null and ended the chain: the result is Null with the flag set.
    if (answer.contains("z"))
        return { Variant::Null(), true };
    // A missing f counts as focused. Only a false f brings the page to the front and runs the
    // chain again, without f and without the handles already sent.
    if (focusing && !answer.value("f", true)) {
        bringToFront();
        request.erase("f");
        request.erase("r");
        params["arguments"][1]["value"] = request.dump(-1, ' ', false, json::error_handler_t::replace);
        send("Runtime.callFunctionOn", params);
    }
    if (startsNavigation) {
        // The page reports synchronously whether the click or submit began a
        // navigation; until the browser starts loading, Busy stays true.
        if (answer.value("v", false)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_state.navigationBegun(startedBefore, std::chrono::steady_clock::now());
        }
        // A click or submit always yields Empty, whatever the page returned.
        return { Variant(), false };
    }
    return { toVariant(contextId, answer), false };
}

MemberChainResult BrowserPage::runChain(int contextId, int handle, const std::vector<MemberStep>& steps)
{
    checkUsable();
    // A stale context is refused before anything is sent; runAllChain does the same, rooting at
    // "all" instead of a handle.
    if (!isCurrent(contextId))
        throw EOleSysError(QStringLiteral("The object's page has gone"), HResult::Disconnected);
    return run(contextId, handle, steps);
}

MemberChainResult BrowserPage::runAllChain(int contextId, const std::vector<MemberStep>& steps)
{
    checkUsable();
    if (!isCurrent(contextId))
        throw EOleSysError(QStringLiteral("The object's page has gone"), HResult::Disconnected);
    return run(contextId, "all", steps);
}

MemberChainResult BrowserPage::runDocumentChain(const std::vector<MemberStep>& steps)
{
    // Up to four tries. A Disconnected while the page is still alive marks that document gone and
    // retries in the context currentContext finds next. Any other error, or a fourth Disconnected,
    // is rethrown.
    for (int attempt = 0;; ++attempt) {
        int context = currentContext();
        try {
            checkUsable();
            return run(context, "document", steps);
        } catch (const EOleSysError& e) {
            if (e.ErrorCode() != HResult::Disconnected || attempt >= 3)
                throw;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_state.pageGone())
                throw;
            // The document went away under the call; its event may still
            // be on its way.
            m_state.documentGone(context);
        }
    }
}

Variant BrowserPage::invoke(int contextId, int handle, const std::string& name, const char* kind,
    const std::vector<Variant>& args, const Variant& value)
{
    // One-member forms of the chains; kind is given as text ("put", "call", anything else reads as
    // get).
    return runChain(contextId, handle, { oneStep(name, kind, args, value) }).value;
}

Variant BrowserPage::invokeAll(
    int contextId, const std::string& name, const char* kind, const std::vector<Variant>& args)
{
    return runAllChain(contextId, { oneStep(name, kind, args, Variant()) }).value;
}

Variant BrowserPage::invokeDocument(
    const std::string& name, const char* kind, const std::vector<Variant>& args, const Variant& value)
{
    // Argument-less reads may be answered from what the browser shows, without a call into the
    // page.
    if (std::string(kind) != "put" && args.empty()) {
        if (auto shown = shownNow(name))
            return Variant::FromUtf8(*shown);
    }
    return runDocumentChain({ oneStep(name, kind, args, value) }).value;
}

std::optional<std::string> BrowserPage::shownNow(const std::string& name)
{
    // Returns nothing when the member must be asked of the page itself.
    const bool state = memberIs(name, "readyState");
    if (!state && !memberIs(name, "url") && !memberIs(name, "title"))
        return std::nullopt;
    // A document that has loaded or answered "complete" stays so until it
    // loads again, which the page reports: no round trip for the wait's
    // polls.
    if (state && knownComplete(currentContext()))
        return std::string("complete");
    // While the next document is on its way, a call into the page would
    // wait for it: the browser still shows the one before.
    checkUsable();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only while a document is pending are the state's or the target's values used.
        if (!m_state.documentPending(std::chrono::steady_clock::now()))
            return std::nullopt;
        if (state)
            return m_state.readyState();
        if (memberIs(name, "url"))
            return m_state.url();
    }
    // The title the browser shows for the page (that of its document, or
    // the address for a document without one); the browser answers it.
    try {
        // The title comes from the target info, a browser-level call that needs no session.
        json info = m_connection->call(
            "Target.getTargetInfo", { { "targetId", m_targetId } }, std::string(), m_options.callTimeoutMs);
        return info.value("targetInfo", json::object()).value("title", std::string());
    } catch (const CdpError& e) {
        raise(e);
    }
}

// Queued rather than sent: takeReleased hands these over with the next call in the same context.
void BrowserPage::release(int contextId, int handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state.isCurrent(contextId) && !m_state.closed() && !m_state.pageGone())
        m_released.emplace_back(contextId, handle);
    // else: gone with its document
}

// The dialog is ours, shown from the GUI thread; the browser's own would
// be up on its own. A caller that polls Busy right after the page asked for
// the dialog and then looks for the dialog's window would not find it
// before its next message processing, so the poll brings it up at once and
// waits until the desktop has taken up its window.
void BrowserPage::showPendingChooser()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Only on the application's thread, because the chooser is shown from there.
    if (!app || QThread::currentThread() != app->thread())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_state.chooserPending())
            return;
    }
    showFileChooser();
    // Headless there is no window to wait for.
    if (m_options.headless())
        return;
    const QString title = QString::fromUtf8(FileChooser::Title);
    const auto until = std::chrono::steady_clock::now() + kChooserUpWithin;
    // Polls every 2 ms for at most 2 s, processing events but not user input while the window
    // comes up.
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
        if (!m_state.chooserPending())
            return;
        // Marking the chooser shown under the same lock as the pending check means the queued call
        // and a Busy poll cannot both open it.
        m_state.chooserShown();
        node = m_state.chooserNode();
    }
    std::weak_ptr<BrowserPage> weak = weak_from_this();
    // The callback holds the page weakly; a page that has gone before the choice is made ignores
    // it.
    FileChooser::current().open([weak, node](const QString& path) {
        if (auto self = weak.lock())
            self->fileChosen(node, path);
    });
}

void BrowserPage::fileChosen(int backendNodeId, const QString& path)
{
    // An empty path sets no file; the chooser is marked closed in the state either way.
    if (!path.isEmpty()) {
        try {
            send("DOM.setFileInputFiles",
                { { "files", json::array({ path.toStdString() }) }, { "backendNodeId", backendNodeId } });
        } catch (const EOleSysError&) {
            // the page has gone meanwhile; nothing to set
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.chooserClosed();
}
