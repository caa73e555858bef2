#pragma once

#include <chrono>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

// What the browser has told of one page over its DevTools session: the
// isolated world of the document shown now and whether that document is
// known to be complete, whether a navigation runs or is about to, whether
// the page asks for its file dialog, and whether the page or the whole
// connection has gone. Fed with the protocol's events in the order they
// came and with the page's own answers; it makes no calls. A plain value:
// its owner serialises the access.
class PageState {
public:
    using Clock = std::chrono::steady_clock;

    // What an event asks of the owner beyond the state's change.
    enum class Effect {
        None, // not an event of this page: nothing changed
        Changed, // waiters may look again
        ChooserOpened, // the page asks for its file dialog
        DialogOpened, // the page opened a script dialog, which would block every call
    };

    // A navigation asked for (or reported by the page) that has not started
    // loading within this time did not happen (cancelled by the page).
    static constexpr auto ExpectNavigationFor = std::chrono::seconds(3);

    explicit PageState(std::string worldName);

    // The page's target, its session and its main frame, as they are
    // learnt while attaching; a page's main frame has the target's id
    // until the frame tree tells otherwise.
    void setTarget(const std::string& targetId);
    void setSession(const std::string& sessionId);
    void setMainFrame(const std::string& frameId);
    const std::string& mainFrame() const { return m_mainFrameId; }
    // The address of the main frame's document when attaching.
    void setShownUrl(const std::string& url);

    Effect apply(const std::string& method, const nlohmann::json& params, const std::string& sessionId,
        Clock::time_point now);

    // -- what the program itself did and learnt

    // The document shown when attaching has not answered "complete".
    void setLoading() { m_loading = true; }
    // Our world, set up by the program in the document shown now, unless
    // the browser has reported one meanwhile; the world to use.
    int adoptWorld(int contextId);
    // A navigation was asked for.
    void expectNavigation(Clock::time_point now);
    // A click or submit reported that it began a navigation, asked while
    // the page had started `startedBefore` loads.
    void navigationBegun(long startedBefore, Clock::time_point now);
    // The page answered a call in this context with its readyState.
    void answered(int contextId, const std::string& readyState);
    // A call found the document of this context gone before its event came.
    void documentGone(int contextId);
    // Our file dialog for the page's request is up, or has closed.
    void chooserShown() { m_chooserShown = true; }
    void chooserClosed();

    // -- what the browser shows now

    bool closed() const { return m_closed; }
    bool pageGone() const { return m_pageGone; }
    // True while a navigation runs or is about to, and while the file
    // dialog is open.
    bool busy(Clock::time_point now) const;
    long startedCount() const { return m_startedCount; }
    int context() const { return m_context; }
    bool isCurrent(int contextId) const { return contextId != 0 && contextId == m_context; }
    // The document of this context is shown and has loaded or answered
    // "complete" (it stays so until it begins loading again, which the
    // page reports).
    bool knownComplete(int contextId) const;
    // The page asked for its file dialog and ours is not up yet.
    bool chooserPending() const { return m_chooserOpen && !m_chooserShown; }
    int chooserNode() const { return m_chooserNode; }
    // A navigation of the main frame is about to start or runs and its new
    // document is not there yet: calls into the page wait until it is,
    // while the browser still shows the document before.
    bool documentPending(Clock::time_point now) const;
    // The address of the document shown now.
    const std::string& url() const { return m_url; }
    // The readyState the document shown now last gave ("loading" when it
    // has given none).
    std::string readyState() const;

private:
    Effect applyPageEvent(const std::string& method, const nlohmann::json& params, Clock::time_point now);

    std::string m_worldName;
    std::string m_targetId;
    std::string m_sessionId;
    std::string m_mainFrameId;
    int m_context = 0; // the world of the document shown now; 0 while none
    int m_completeContext = 0; // m_context once its document has answered "complete"
    std::pair<int, std::string> m_answered; // the last readyState answered, with its context
    bool m_loading = false; // main frame between started and stopped loading
    bool m_loadingBeforeDocument = false; // ... and its new document not yet committed
    std::string m_url; // of the main frame's document
    bool m_expecting = false; // a navigation asked for or reported, not yet loading
    Clock::time_point m_expectingSince;
    long m_startedCount = 0;
    bool m_chooserOpen = false; // the page asked for a file dialog, not yet closed
    bool m_chooserShown = false; // our dialog for it is up
    int m_chooserNode = 0; // the file input it is for
    bool m_pageGone = false;
    bool m_closed = false;
};
