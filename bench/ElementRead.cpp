// Driver calls against the bare DevTools protocol on the same page of the
// same headless browser, in one run: each driver operation (ExistsByName,
// GetFormValue, SetFormValue, GetItemAttribute, ClickElement) against one
// bare round trip that does the same work in the page, and the walk of an
// element set (GetElementsByTagName("input"), GetElementCount, each item's
// "value") against one bare round trip per step. The bare side is
// tests/support/BareCdp, a minimal single-thread client of its own. The
// two sides alternate call by call, so that a change of the machine's load
// hits both; single calls are compared by their medians.
// Goals: each operation within 1.2 times one bare round trip; the walk
// within 1.2 times the bare walk and linear in the number of elements.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>

#include "automation/IECtrl.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/BrowserWindow.h"
#include "tests/support/BareCdp.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/RecordingMessageSink.h"

using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

constexpr int Calls = 300;

double millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The bare protocol on the driver's page: functions called on the main
// world's global object, answered by value.
class Bare {
public:
    explicit Bare(BareCdp& cdp)
        : m_cdp(cdp)
    {
    }
    // The global object of the page shown now (after each navigation).
    void attach()
    {
        m_global = m_cdp.call("Runtime.evaluate", { { "expression", "globalThis" } })["result"].value(
            "objectId", "");
    }

    json on(const char* function, const json& argument = nullptr)
    {
        json params = { { "objectId", m_global }, { "functionDeclaration", function },
            { "arguments", json::array({ { { "value", argument } } }) }, { "returnByValue", true } };
        return m_cdp.call("Runtime.callFunctionOn", params)["result"].value("value", json());
    }
    long messages() const { return m_cdp.messagesSent(); }

private:
    BareCdp& m_cdp;
    std::string m_global;
};

struct Side {
    double ms = 0; // per call (the median of single calls) or per walk
    double messages = 0; // per call or per walk
};

// The two sides one call after the other, each call timed alone: the
// median per side, so that a moment of load elsewhere on the machine
// weighs on neither.
std::pair<Side, Side> compare(int calls, const std::function<long()>& driverMessages,
    const std::function<void()>& viaDriver, Bare& bare, const std::function<void()>& viaBare)
{
    std::vector<double> driverTimes, bareTimes;
    long driverSent = 0, bareSent = 0;
    for (int i = 0; i < calls; ++i) {
        const long d0 = driverMessages(), b0 = bare.messages();
        auto t0 = Clock::now();
        viaDriver();
        auto t1 = Clock::now();
        viaBare();
        auto t2 = Clock::now();
        driverTimes.push_back(millis(t1 - t0));
        bareTimes.push_back(millis(t2 - t1));
        driverSent += driverMessages() - d0;
        bareSent += bare.messages() - b0;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return { { median(driverTimes), double(driverSent) / calls },
        { median(bareTimes), double(bareSent) / calls } };
}

// The walk of the page's inputs on both sides, step for step interleaved
// (the driver's operation, then the bare round trip for it); the sum of
// each side's steps.
std::pair<Side, Side> compareWalk(
    IECtrl& driver, const std::function<long()>& driverMessages, Bare& bare, int n)
{
    Clock::duration driverTime {}, bareTime {};
    const long d0 = driverMessages(), b0 = bare.messages();
    int driverRead = 0, bareRead = 0, driverCount = 0, bareCount = 0;
    auto step = [&](const std::function<void()>& viaDriver, const std::function<void()>& viaBare) {
        auto t0 = Clock::now();
        viaDriver();
        auto t1 = Clock::now();
        viaBare();
        auto t2 = Clock::now();
        driverTime += t1 - t0;
        bareTime += t2 - t1;
    };
    step([&] { driver.GetElementsByTagName("input"); },
        [&] { bare.on("function() { this.__walk = document.getElementsByTagName('input'); }"); });
    step([&] { driverCount = driver.GetElementCount(); },
        [&] { bareCount = bare.on("function() { return this.__walk.length; }").get<int>(); });
    for (int i = 0; i < n; ++i)
        step([&] { driverRead += !driver.GetItemAttribute(i, "value").empty(); },
            [&] {
                bareRead += !bare.on("function(i) { return this.__walk.item(i).getAttribute('value'); }", i)
                                 .get<std::string>()
                                 .empty();
            });
    if (driverCount != n || bareCount != n || driverRead != n || bareRead != n) {
        std::fprintf(stderr, "walk read %d (driver) and %d (bare) of %d values\n", driverRead, bareRead, n);
        std::exit(1);
    }
    return { { millis(driverTime), double(driverMessages() - d0) },
        { millis(bareTime), double(bare.messages() - b0) } };
}

void report(const char* what, const Side& driver, const Side& bare, bool& met, double goal = 1.2)
{
    const double ratio = driver.ms / bare.ms;
    met = met && ratio <= goal;
    std::printf("%-28s driver %7.3f ms %5.2f msg | bare %7.3f ms %5.2f msg | ratio %.2f\n", what, driver.ms,
        driver.messages, bare.ms, bare.messages, ratio);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RecordingMessageSink messages;
    BrowserSession session;

    IECtrl driver;
    driver.IE = session.startBrowser();
    driver.GetDocument();
    auto window = std::dynamic_pointer_cast<BrowserWindow>(driver.IE.Object());
    auto driverMessages = [&] { return window->page()->connection()->messagesSent(); };
    BareCdp cdp(session.profileRoot());
    Bare bare(cdp);
    bool met = true;

    std::printf(
        "driver calls vs bare DevTools round trips on the same page (per call; msg = messages sent)\n");
    if (driver.NavigateComplete(session.site().siteUrl("/fixture/inputs?n=2000")) != 0) {
        std::fprintf(stderr, "the page of inputs did not load\n");
        return 1;
    }
    bare.attach();
    const std::string name = "f1999";
    if (driver.GetFormValue(0, name) != "v1999"
        || bare.on("function(n) { return document.forms[0].elements.namedItem(n).value; }", name)
            != "v1999") {
        std::fprintf(stderr, "the two sides read different values\n");
        return 1;
    }
    auto one = [&](const char* what, const std::function<void()>& viaDriver, const char* bareFunction,
                   const json& argument) {
        auto [d, b]
            = compare(Calls, driverMessages, viaDriver, bare, [&] { bare.on(bareFunction, argument); });
        report(what, d, b, met);
    };
    one(
        "ExistsByName", [&] { driver.ExistsByName("f1999"); },
        "function(n) { return document.getElementsByName(n).length > 0; }", name);
    one(
        "GetFormValue (2000 inputs)", [&] { driver.GetFormValue(0, name); },
        "function(n) { return document.forms[0].elements.namedItem(n).value; }", name);
    one(
        "SetFormValue (2000 inputs)", [&] { driver.SetFormValue(0, name, "v1999"); },
        "function(n) { document.forms[0].elements.namedItem(n).value = 'v1999'; }", name);
    driver.GetElementsByTagName("input");
    bare.on("function() { this.__walk = document.getElementsByTagName('input'); }");
    one(
        "GetItemAttribute", [&] { driver.GetItemAttribute(1999, "value"); },
        "function(i) { return this.__walk.item(i).getAttribute('value'); }", 1999);
    driver.GetElementById("noop");
    one(
        "ClickElement", [&] { driver.ClickElement(); },
        "function() { document.getElementById('noop').click(); }", nullptr);

    double walkPerElement[2] = { 0, 0 };
    const int sizes[2] = { 500, 2000 };
    for (int s = 0; s < 2; ++s) {
        const int n = sizes[s];
        if (driver.NavigateComplete(session.site().siteUrl("/fixture/inputs?n=" + std::to_string(n))) != 0) {
            std::fprintf(stderr, "the page of %d inputs did not load\n", n);
            return 1;
        }
        bare.attach();
        auto [d, b] = compareWalk(driver, driverMessages, bare, n);
        walkPerElement[s] = d.ms / n;
        const std::string what = "walk of " + std::to_string(n) + " inputs";
        report(what.c_str(), d, b, met);
    }
    const double linearity = walkPerElement[1] / walkPerElement[0];
    std::printf("walk linearity: per-element cost at 2000 / at 500 = %.2f (1.00 is linear)\n", linearity);
    std::printf("goal (each within 1.2x of bare, the walk linear within 1.2): %s\n",
        met && linearity <= 1.2 ? "met" : "not met");
    return 0;
}
