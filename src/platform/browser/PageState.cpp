/*
 * Folds the DevTools events of one page, and what the program learns from its own calls, into
 * flags that tell whether calls into the page must wait. apply filters by session: events with no
 * session can only mark the page gone, events of other sessions are dropped, and this page's
 * events go to applyPageEvent. That method tracks the main frame's world context, its loading
 * span, its address, the file chooser and a navigation the page reports. busy and documentPending
 * add an expected navigation that lapses after ExpectNavigationFor. readyState and knownComplete
 * trust a load event or an answer only for the current context, so a new document's world starts
 * as "loading".
 */
#include "platform/browser/PageState.h"

#include "platform/browser/PageScript.h"

using nlohmann::json;

PageState::PageState(std::string worldName)
    : m_worldName(std::move(worldName))
{
}

void PageState::setTarget(const std::string& targetId)
{
    m_targetId = targetId;
    // Until setMainFrame or a top-level Page.frameNavigated says otherwise, frame events carrying
    // the target's id count as the main frame's.
    m_mainFrameId = targetId;
}

void PageState::setSession(const std::string& sessionId)
{
    m_sessionId = sessionId;
}

void PageState::setMainFrame(const std::string& frameId)
{
    m_mainFrameId = frameId;
}

void PageState::setShownUrl(const std::string& url)
{
    m_url = url;
}

PageState::Effect PageState::apply(
    const std::string& method, const json& params, const std::string& sessionId, Clock::time_point now)
{
    // Checked before the session filter, so the connection's end counts whatever session it
    // carries.
    if (method == "Kiotu.connectionClosed") {
        m_closed = true;
        return Effect::Changed;
    }
    if (sessionId.empty()) {
        // The browser's own events: only the end of this page's target or
        // session matters here.
        if ((method == "Target.detachedFromTarget" && params.value("sessionId", std::string()) == m_sessionId)
            || (method == "Target.targetDestroyed"
                && params.value("targetId", std::string()) == m_targetId)) {
            m_pageGone = true;
            return Effect::Changed;
        }
        return Effect::None;
    }
    // Events of another session on the same connection change nothing here.
    if (sessionId != m_sessionId)
        return Effect::None;
    return applyPageEvent(method, params, now);
}

PageState::Effect PageState::applyPageEvent(
    const std::string& method, const json& params, Clock::time_point now)
{
    if (method == "Runtime.executionContextCreated") {
        const json context = params.value("context", json::object());
        const json auxData = context.value("auxData", json::object());
        // Only our named world in the main frame is taken: the page's own world and the worlds of
        // child frames are announced too and skipped.
        if (context.value("name", std::string()) == m_worldName
            && auxData.value("frameId", std::string()) == m_mainFrameId)
            m_context = context.value("id", 0);
    } else if (method == "Runtime.executionContextDestroyed") {
        // Only the end of the current world clears it. m_completeContext may keep the old id, but
        // knownComplete also requires isCurrent, so it no longer counts.
        if (params.value("executionContextId", -1) == m_context)
            m_context = 0;
    } else if (method == "Runtime.executionContextsCleared") {
        m_context = 0;
    } else if (method == "Page.frameStartedLoading") {
        if (params.value("frameId", std::string()) == m_mainFrameId) {
            m_loading = true;
            m_loadingBeforeDocument = true;
            // Loading itself now keeps busy true, so the expectation is settled. m_startedCount
            // lets navigationBegun tell whether a load began after it sampled the count.
            m_expecting = false;
            ++m_startedCount;
        }
    } else if (method == "Page.frameStoppedLoading") {
        if (params.value("frameId", std::string()) == m_mainFrameId) {
            m_loading = false;
            m_loadingBeforeDocument = false; // also a navigation that made no document
        }
    } else if (method == "Page.loadEventFired") {
        // The main frame's document shown now has loaded: its readyState
        // is "complete", so the wait's first look needs no page call.
        if (m_context != 0)
            m_completeContext = m_context;
    } else if (method == "Page.frameNavigated") {
        // A new document of a frame is committed.
        const json frame = params.value("frame", json::object());
        // Only the top frame lacks parentId, so commits in child frames leave the address and main
        // frame id alone. url and urlFragment are joined to give the full address.
        if (!frame.contains("parentId")) {
            m_mainFrameId = frame.value("id", m_mainFrameId);
            m_url = frame.value("url", std::string()) + frame.value("urlFragment", std::string());
            // The new document exists, so documentPending stops waiting even while this load goes
            // on.
            m_loadingBeforeDocument = false;
        }
    } else if (method == "Page.navigatedWithinDocument") {
        if (params.value("frameId", std::string()) == m_mainFrameId)
            m_url = params.value("url", m_url);
    } else if (method == "Runtime.bindingCalled") {
        // Our world's script reports what the document does.
        if (params.value("name", std::string()) != PageScript::NavigateBinding
            || params.value("executionContextId", -1) != m_context)
            return Effect::None;
        if (params.value("payload", std::string()) == "loading") {
            m_completeContext = 0; // document.open: loading again
        } else if (!m_loading) {
            m_expecting = true; // a navigation away has begun
            m_expectingSince = now;
        }
    } else if (method == "Page.fileChooserOpened") {
        // A second request while one is open is reported only as a change, so the owner raises one
        // dialog per open chooser until chooserClosed.
        if (m_chooserOpen)
            return Effect::Changed;
        m_chooserOpen = true;
        m_chooserShown = false;
        m_chooserNode = params.value("backendNodeId", 0);
        return Effect::ChooserOpened;
    } else if (method == "Inspector.detached" || method == "Inspector.targetCrashed") {
        m_pageGone = true;
    } else if (method == "Page.javascriptDialogOpening") {
        // Left unrecorded in the state: the owner must deal with the dialog itself.
        return Effect::DialogOpened;
    } else {
        return Effect::None;
    }
    return Effect::Changed;
}

int PageState::adoptWorld(int contextId)
{
    // The first one known wins: a world the browser has already announced is kept, and the caller
    // gets whichever id is in use.
    if (m_context == 0)
        m_context = contextId;
    return m_context;
}

void PageState::expectNavigation(Clock::time_point now)
{
    m_expecting = true;
    m_expectingSince = now;
}

// For example, the caller samples startedCount() as 4 and then clicks. If frameStartedLoading has
// since made it 5, or a load runs now, nothing needs to be expected.
void PageState::navigationBegun(long startedBefore, Clock::time_point now)
{
    // Until the browser starts loading, the page counts as busy; a load
    // that started meanwhile already does.
    if (m_startedCount == startedBefore && !m_loading)
        expectNavigation(now);
}

void PageState::answered(int contextId, const std::string& readyState)
{
    // A late answer from a document no longer shown must not mark the new one.
    if (contextId != m_context)
        return;
    // Any state other than "complete", such as "interactive", clears completeness for this
    // context.
    m_completeContext = readyState == "complete" ? contextId : 0;
    m_answered = { contextId, readyState };
}

void PageState::documentGone(int contextId)
{
    // Lets calls stop using a world whose document has gone before executionContextDestroyed
    // arrives.
    if (m_context == contextId)
        m_context = 0;
}

void PageState::chooserClosed()
{
    m_chooserOpen = false;
    m_chooserShown = false;
}

bool PageState::busy(Clock::time_point now) const
{
    if (m_loading || m_chooserOpen)
        return true;
    // With a navigation expected at t and no load started, busy turns false at t+3s, as if the
    // page had cancelled it.
    return m_expecting && now - m_expectingSince < ExpectNavigationFor;
}

bool PageState::documentPending(Clock::time_point now) const
{
    // Unlike busy, this ignores an open chooser and a load whose new document is already
    // committed.
    if (m_loadingBeforeDocument)
        return true;
    return m_expecting && now - m_expectingSince < ExpectNavigationFor;
}

std::string PageState::readyState() const
{
    if (knownComplete(m_context))
        return "complete";
    // An earlier answer is used only if it came from the current world and was not "complete".
    // Otherwise, including when there is no world, the result is "loading".
    if (m_context != 0 && m_answered.first == m_context && m_answered.second != "complete")
        return m_answered.second;
    return "loading";
}

bool PageState::knownComplete(int contextId) const
{
    return isCurrent(contextId) && contextId == m_completeContext;
}
