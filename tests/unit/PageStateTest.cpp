// The page state replayed from event sequences as the browser sends them
// (taken from a real browser's traces, trimmed to the fields read), mixed
// with the program's own steps.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/browser/PageScript.h"
#include "platform/browser/PageState.h"

namespace {

using nlohmann::json;
using Clock = PageState::Clock;

// World name given to PageState; a context counts only if it has this name and belongs to the main
// frame.
const char* const World = "kiotu-world";
// Page target and main frame id at the start.
const char* const Target = "T1";
// The page's session; events of another session such as "S2" are ignored.
const char* const Session = "S1";

// One line of a sequence: a protocol event of the page's session (or of
// the browser's, with session ""), or a program step named "program.*".
struct Step {
    std::string method;
    json params = json::object();
    std::string session = Session;
    // replay turns this into the step's time, T0 plus these milliseconds.
    int atMs = 0; // since the sequence began
};

// The state read back after a sequence. A context of 0 means none is known, complete is
// knownComplete of that context, busy is asked at the case's askAtMs, gone is pageGone and closed
// is closed.
struct Expected {
    int context;
    bool complete; // knownComplete(context)
    bool busy;
    bool gone = false;
    bool closed = false;
};

// An executionContextCreated event with the frame id in auxData; by default our world in the main
// frame.
Step world(int id, const std::string& frame = Target, const std::string& name = World)
{
    return { "Runtime.executionContextCreated",
        { { "context", { { "id", id }, { "name", name }, { "auxData", { { "frameId", frame } } } } } } };
}

// The main frame's own world, with an empty name, which PageState does not take as its context.
Step mainWorld(int id)
{
    return world(id, Target, "");
}

Step frame(const char* method, const std::string& frame = Target)
{
    return { method, { { "frameId", frame } } };
}

// frameNavigated with a fixed URL. A parent id makes it a child frame's event; without one, that
// frame becomes the main frame and its id is followed from then on.
Step navigated(const std::string& frame = Target, const char* parent = nullptr)
{
    json f = { { "id", frame }, { "url", "http://auctions.kiotu.test/jp" } };
    if (parent)
        f["parentId"] = parent;
    return { "Page.frameNavigated", { { "frame", f } } };
}

Step destroyed(int id)
{
    return { "Runtime.executionContextDestroyed", { { "executionContextId", id } } };
}

// A call of the page's navigate binding from a context; in the cases, "loading" stands for
// document.open and "" for a navigation away.
Step binding(int context, const char* payload)
{
    return { "Runtime.bindingCalled",
        { { "name", PageScript::NavigateBinding }, { "executionContextId", context },
            { "payload", payload } } };
}

// The program's own readyState answer for a context, passed to answered instead of apply.
Step answered(int context, const char* readyState)
{
    return { "program.answered", { { "context", context }, { "r", readyState } } };
}

Step at(int ms, Step step)
{
    step.atMs = ms;
    return step;
}

// A navigation of the main frame from the document of `from` to one whose
// world is `to`, up to its load event.
std::vector<Step> navigation(int from, int to)
{
    // Our world's id is one above the main world's, so navigation(4, 8) destroys 3 and 4, creates
    // 7 as the main world and 8 as ours, then ends with the load event and the stopped load.
    return { frame("Page.frameStartedLoading"), destroyed(from - 1), destroyed(from),
        { "Runtime.executionContextsCleared" }, navigated(), mainWorld(to - 1), world(to),
        { "Page.domContentEventFired", { { "timestamp", 1.0 } } },
        { "Page.loadEventFired", { { "timestamp", 1.1 } } }, frame("Page.frameStoppedLoading") };
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every step time and every busy or pending query is T0 plus milliseconds.
const Clock::time_point T0 = Clock::time_point() + std::chrono::hours(1);

void replay(PageState& state, const std::vector<Step>& steps)
{
    // Steps named program.* call the matching PageState method directly; all others go to apply
    // with their session and time. A clickBegan step without startedBefore passes 0.
    for (const Step& step : steps) {
        const Clock::time_point now = T0 + std::chrono::milliseconds(step.atMs);
        if (step.method == "program.answered")
            state.answered(step.params["context"], step.params["r"]);
        else if (step.method == "program.navigate")
            state.expectNavigation(now);
        else if (step.method == "program.clickBegan")
            state.navigationBegun(step.params.value("startedBefore", 0L), now);
        else if (step.method == "program.documentGone")
            state.documentGone(step.params["context"]);
        else
            state.apply(step.method, step.params, step.session, now);
    }
}

TEST(PageStateTest, EventSequencesGiveTheStateShownNow)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int askAtMs;
        Expected expected;
    };
    // Our world 4 answered complete: the state most cases start from.
    const std::vector<Step> shown = { world(4), answered(4, "complete") };
    const std::vector<Step> toNext = navigation(4, 8);
    // After program.navigate at 0 ms, busy holds at 2999 ms and ends at 3000 ms. A navigation
    // report at 100 ms is still busy at 3099 ms, so that window counts from the report. The
    // "before the load event" case drops the last two steps of toNext, loadEventFired and
    // frameStoppedLoading.
    const Case cases[] = {
        { "our world of the main frame", { mainWorld(3), world(4) }, 0, { 4, false, false } },
        { "another world or a child frame's is not ours",
            { world(4), world(5, Target, "other"), world(6, "F2") }, 0, { 4, false, false } },
        { "answered complete", shown, 0, { 4, true, false } },
        { "answered interactive", { world(4), answered(4, "interactive") }, 0, { 4, false, false } },
        { "an answer of a document gone says nothing of the new one",
            { world(4), destroyed(4), world(6), answered(4, "complete") }, 0, { 6, false, false } },
        { "document.open makes it load again", shown + std::vector<Step> { binding(4, "loading") }, 0,
            { 4, false, false } },
        { "a binding call of a gone world is not heard",
            { world(4), world(6), answered(6, "complete"), binding(4, "loading") }, 0, { 6, true, false } },
        { "a navigation: busy from its start until the main frame stops loading",
            shown + std::vector<Step> { frame("Page.frameStartedLoading"), destroyed(4) }, 0,
            { 0, false, true } },
        { "a child frame's loading is not the page's",
            shown + std::vector<Step> { frame("Page.frameStartedLoading", "F2") }, 0, { 4, true, false } },
        { "a whole navigation: the next document is complete from its load event", shown + toNext, 0,
            { 8, true, false } },
        { "a navigation before the load event", shown + std::vector<Step>(toNext.begin(), toNext.end() - 2),
            0, { 8, false, true } },
        { "document.open after the load", shown + toNext + std::vector<Step> { binding(8, "loading") }, 0,
            { 8, false, false } },
        { "a load event without our world (the browser's error page)",
            { { "Runtime.executionContextsCleared" }, navigated(), mainWorld(3),
                { "Page.loadEventFired", { { "timestamp", 1.1 } } }, world(4) },
            0, { 4, false, false } },
        { "the main frame's new id is followed",
            { navigated("F9"), world(4, "F9"), frame("Page.frameStartedLoading", "F9") }, 0,
            { 4, false, true } },
        { "a child frame's navigation keeps the main frame",
            { navigated("F2", Target), world(4), frame("Page.frameStartedLoading") }, 0, { 4, false, true } },
        { "the program's world found by a call's failure is gone",
            shown + std::vector<Step> { { "program.documentGone", { { "context", 4 } } } }, 0,
            { 0, false, false } },
        { "navigation asked: busy until it starts loading",
            shown + std::vector<Step> { { "program.navigate" } }, 2999, { 4, true, true } },
        { "navigation asked that never starts: idle after 3 s",
            shown + std::vector<Step> { { "program.navigate" } }, 3000, { 4, true, false } },
        { "the page reports a navigation away", shown + std::vector<Step> { at(100, binding(4, "")) }, 3099,
            { 4, true, true } },
        { "a navigation reported while loading is that load",
            { world(4), frame("Page.frameStartedLoading"), binding(4, ""),
                frame("Page.frameStoppedLoading") },
            0, { 4, false, false } },
        { "a click that began a navigation, before the load started",
            shown + std::vector<Step> { { "program.clickBegan", { { "startedBefore", 0 } } } }, 0,
            { 4, true, true } },
        { "a click whose navigation has already started and stopped",
            shown
                + std::vector<Step> { frame("Page.frameStartedLoading"), frame("Page.frameStoppedLoading"),
                    { "program.clickBegan", { { "startedBefore", 0 } } } },
            0, { 4, true, false } },
        { "another session's events are not this page's",
            { world(4), { "Page.frameStartedLoading", { { "frameId", Target } }, "S2" } }, 0,
            { 4, false, false } },
        { "the page's session detached",
            { world(4), { "Target.detachedFromTarget", { { "sessionId", Session } }, "" } }, 0,
            { 4, false, false, true } },
        { "another session detached",
            { world(4), { "Target.detachedFromTarget", { { "sessionId", "S2" } }, "" } }, 0,
            { 4, false, false, false } },
        { "the page's target destroyed",
            { world(4), { "Target.targetDestroyed", { { "targetId", Target } }, "" } }, 0,
            { 4, false, false, true } },
        { "another target destroyed",
            { world(4), { "Target.targetDestroyed", { { "targetId", "T2" } }, "" } }, 0,
            { 4, false, false, false } },
        { "the page crashed", { world(4), { "Inspector.targetCrashed" } }, 0, { 4, false, false, true } },
        { "the connection closed", { world(4), { "Kiotu.connectionClosed", json::object(), "" } }, 0,
            { 4, false, false, false, true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh state per case, with target and session set before any event, since events are
        // filtered by both.
        PageState state(World);
        state.setTarget(Target);
        state.setSession(Session);
        replay(state, c.steps);
        EXPECT_EQ(state.context(), c.expected.context);
        // knownComplete is asked for whatever context the state holds after the replay.
        EXPECT_EQ(state.knownComplete(state.context()), c.expected.complete);
        EXPECT_EQ(state.busy(T0 + std::chrono::milliseconds(c.askAtMs)), c.expected.busy);
        EXPECT_EQ(state.pageGone(), c.expected.gone);
        EXPECT_EQ(state.closed(), c.expected.closed);
    }
}

TEST(PageStateTest, WhatTheBrowserShowsWhileTheNextDocumentIsOnItsWay)
{
    const std::string first = "http://auctions.kiotu.test/jp/show/preview";
    PageState state(World);
    state.setTarget(Target);
    state.setSession(Session);
    state.setShownUrl(first);
    auto pendingAt = [&](int ms) { return state.documentPending(T0 + std::chrono::milliseconds(ms)); };
    replay(state, { world(4), answered(4, "complete") });
    EXPECT_FALSE(pendingAt(0));

    // The agree button sends the form; its answer is slow.
    replay(state, { binding(4, ""), frame("Page.frameStartedLoading") });
    // While a load runs, pending has no time limit, and url and readyState still describe the
    // document before.
    EXPECT_TRUE(pendingAt(60000)) << "pending for as long as the load runs";
    EXPECT_EQ(state.url(), first);
    EXPECT_EQ(state.readyState(), "complete");

    // The next document is committed: calls reach it again.
    json committed = { { "id", Target }, { "url", "http://auctions.kiotu.test/jp/config/submit" },
        { "urlFragment", "#top" } };
    // The new document counts as committed once frameNavigated and our new world arrive. url joins
    // url and urlFragment, and readyState is "loading" until an answer for context 8 comes.
    replay(state,
        { destroyed(4), { "Runtime.executionContextsCleared" },
            { "Page.frameNavigated", { { "frame", committed } } }, world(8) });
    EXPECT_FALSE(pendingAt(0));
    EXPECT_EQ(state.url(), "http://auctions.kiotu.test/jp/config/submit#top");
    EXPECT_EQ(state.readyState(), "loading");
    replay(state, { answered(8, "interactive") });
    EXPECT_EQ(state.readyState(), "interactive");
    // A same-document navigation replaces the whole url.
    replay(
        state, { { "Page.navigatedWithinDocument", { { "frameId", Target }, { "url", "http://a/b#c" } } } });
    EXPECT_EQ(state.url(), "http://a/b#c");

    // A navigation asked for that never starts is pending only for a while;
    // one that made no document (an empty answer) ends with its load.
    replay(state, { { "program.navigate" } });
    EXPECT_TRUE(pendingAt(2999));
    EXPECT_FALSE(pendingAt(3000));
    // A load that starts and stops without a new document ends the pending state.
    replay(state, { frame("Page.frameStartedLoading"), frame("Page.frameStoppedLoading") });
    EXPECT_FALSE(pendingAt(0));
}

TEST(PageStateTest, EventsTellTheOwnerWhatToDo)
{
    PageState state(World);
    state.setTarget(Target);
    state.setSession(Session);
    const Clock::time_point now = T0;
    // Events of session "S2", and methods PageState does not handle, change nothing.
    EXPECT_EQ(state.apply("Page.frameStartedLoading", { { "frameId", Target } }, "S2", now),
        PageState::Effect::None);
    EXPECT_EQ(
        state.apply("Network.requestWillBeSent", json::object(), Session, now), PageState::Effect::None);
    EXPECT_EQ(state.apply("Page.javascriptDialogOpening", json::object(), Session, now),
        PageState::Effect::DialogOpened);

    // The file dialog the page asks for: busy until ours has closed.
    EXPECT_EQ(state.apply("Page.fileChooserOpened", { { "backendNodeId", 42 } }, Session, now),
        PageState::Effect::ChooserOpened);
    // The chooser stays pending until chooserShown, and the state stays busy until chooserClosed.
    EXPECT_TRUE(state.chooserPending());
    EXPECT_EQ(state.chooserNode(), 42);
    EXPECT_TRUE(state.busy(now));
    // Asked again while it is open: the same dialog.
    EXPECT_EQ(state.apply("Page.fileChooserOpened", { { "backendNodeId", 43 } }, Session, now),
        PageState::Effect::Changed);
    // A second opening while the first was pending reported Changed and kept node 42.
    state.chooserShown();
    EXPECT_FALSE(state.chooserPending());
    EXPECT_EQ(state.chooserNode(), 42);
    EXPECT_TRUE(state.busy(now));
    state.chooserClosed();
    EXPECT_FALSE(state.busy(now));
}

TEST(PageStateTest, AWorldSetUpByTheProgramYieldsToOneReported)
{
    PageState state(World);
    state.setTarget(Target);
    state.setSession(Session);
    // With no context reported, adoptWorld takes the id it is given.
    EXPECT_EQ(state.adoptWorld(7), 7);
    state.apply("Runtime.executionContextsCleared", json::object(), Session, T0);
    replay(state, { world(9) });
    // After world 9 has been reported, adoptWorld keeps 9 and ignores 11.
    EXPECT_EQ(state.adoptWorld(11), 9);
}

} // namespace
