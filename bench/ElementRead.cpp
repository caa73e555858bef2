// One element read (GetFormValue) and one element-set walk
// (GetElementsByTagName("input") and each item's "value") through the
// browser driver, against the same steps as bare DevTools protocol calls on
// the same page of the same headless browser, in one run. The bare side
// makes one protocol call per step of the driver's chain (document, form
// list, form, element, value; list, item, attribute), so the ratio is the
// driver's own cost on top of the protocol. Blocks of the two alternate so
// that a change of the machine's load hits both.
// Goals: the driver at most 1.5 times the bare calls; the walk linear in
// the number of elements.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <QApplication>

#include "automation/IECtrl.h"
#include "tests/support/BareCdp.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/RecordingMessageSink.h"

using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

constexpr int Reads = 200;
constexpr int Block = 20;

double millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The bare protocol on the driver's page: remote objects held by id.
class Bare {
public:
    explicit Bare(BareCdp& cdp)
        : m_cdp(cdp)
    {
    }

    std::string document()
    {
        return m_cdp
            .call("Runtime.evaluate", { { "expression", "document" }, { "objectGroup", "bench" } })["result"]
            .value("objectId", std::string());
    }
    // this.<body> on the object with one argument, as an object or a value.
    json on(const std::string& object, const char* body, const json& argument, bool byValue = false)
    {
        json params = { { "objectId", object },
            { "functionDeclaration", std::string("function(a){return ") + body + ";}" },
            { "arguments", json::array({ { { "value", argument } } }) }, { "returnByValue", byValue },
            { "objectGroup", "bench" } };
        return m_cdp.call("Runtime.callFunctionOn", params)["result"];
    }
    std::string object(const std::string& of, const char* body, const json& argument)
    {
        return on(of, body, argument).value("objectId", std::string());
    }
    void release() { m_cdp.call("Runtime.releaseObjectGroup", { { "objectGroup", "bench" } }); }

private:
    BareCdp& m_cdp;
};

std::string bareFormValue(Bare& bare, const std::string& name)
{
    const std::string doc = bare.document();
    const std::string forms = bare.object(doc, "this.getElementsByTagName(a)", "form");
    const std::string form = bare.object(forms, "this.item(a)", 0);
    const std::string element = bare.object(form, "this.elements.namedItem(a)", name);
    return bare.on(element, "this.value", nullptr, true).value("value", std::string());
}

int bareWalk(Bare& bare)
{
    const std::string inputs = bare.object(bare.document(), "this.getElementsByTagName(a)", "input");
    const int n = bare.on(inputs, "this.length", nullptr, true).value("value", 0);
    int read = 0;
    for (int i = 0; i < n; ++i) {
        const std::string item = bare.object(inputs, "this.item(a)", i);
        read += !bare.on(item, "this.getAttribute(a)", "value", true).value("value", std::string()).empty();
    }
    bare.release();
    return read;
}

int driverWalk(IECtrl& driver)
{
    driver.GetElementsByTagName("input");
    const int n = driver.GetElementCount();
    int read = 0;
    for (int i = 0; i < n; ++i)
        read += !driver.GetItemAttribute(i, "value").empty();
    return read;
}

// Milliseconds per call of each, alternating blocks.
std::pair<double, double> compare(
    int calls, int block, const std::function<void()>& viaDriver, const std::function<void()>& viaBare)
{
    Clock::duration driverTime {}, bareTime {};
    for (int done = 0; done < calls; done += block) {
        auto t0 = Clock::now();
        for (int i = 0; i < block; ++i)
            viaDriver();
        auto t1 = Clock::now();
        for (int i = 0; i < block; ++i)
            viaBare();
        auto t2 = Clock::now();
        driverTime += t1 - t0;
        bareTime += t2 - t1;
    }
    return { millis(driverTime) / calls, millis(bareTime) / calls };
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
    BareCdp cdp(session.profileRoot());
    Bare bare(cdp);

    std::printf("element read and element-set walk, driver vs bare DevTools calls (ms)\n");
    double walkPerElement[2] = { 0, 0 };
    const int sizes[2] = { 500, 2000 };
    for (int s = 0; s < 2; ++s) {
        const int n = sizes[s];
        if (driver.NavigateComplete(session.site().siteUrl("/fixture/inputs?n=" + std::to_string(n))) != 0) {
            std::fprintf(stderr, "the page of %d inputs did not load\n", n);
            return 1;
        }
        if (n == 2000) {
            const std::string name = "f1999";
            if (driver.GetFormValue(0, name) != "v1999" || bareFormValue(bare, name) != "v1999") {
                std::fprintf(stderr, "the two sides read different values\n");
                return 1;
            }
            auto [d, b] = compare(
                Reads, Block, [&] { driver.GetFormValue(0, name); }, [&] { bareFormValue(bare, name); });
            bare.release();
            std::printf("GetFormValue (%d inputs):  driver %.3f  bare %.3f  ratio %.2f\n", n, d, b, d / b);
        }
        int driverRead = 0, bareRead = 0;
        auto [d, b] = compare(
            2, 1, [&] { driverRead = driverWalk(driver); }, [&] { bareRead = bareWalk(bare); });
        if (driverRead != n || bareRead != n) {
            std::fprintf(
                stderr, "walk read %d (driver) and %d (bare) of %d values\n", driverRead, bareRead, n);
            return 1;
        }
        walkPerElement[s] = d / n;
        std::printf(
            "walk of %4d inputs:        driver %.1f  bare %.1f  ratio %.2f  (driver %.3f ms per element)\n",
            n, d, b, d / b, d / n);
    }
    std::printf("walk linearity: per-element cost at 2000 / at 500 = %.2f (1.00 is linear)\n",
        walkPerElement[1] / walkPerElement[0]);
    return 0;
}
