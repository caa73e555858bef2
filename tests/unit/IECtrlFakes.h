#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "automation/IECtrl.h"
#include "tests/support/FakeDispatch.h"

// Small fake pages for the browser driver's unit tests: a browser whose
// "busy" answers from a script, a document, collections and elements.

using FakePtr = std::shared_ptr<FakeDispatch>;

inline Variant V(const FakePtr& fake)
{
    return Variant(DispatchPtr(fake));
}

// A DOM collection (or the shell's window list): "length" / "Count" and
// "item"(i), null past the end.
inline FakePtr FakeCollection(const std::vector<Variant>& items)
{
    auto list = FakeDispatch::make();
    list->set("length", static_cast<int>(items.size())).set("Count", static_cast<int>(items.size()));
    list->on("item", [items](const std::vector<Variant>& args) {
        const int i = args.at(0).ToInt();
        return i >= 0 && i < static_cast<int>(items.size()) ? items[i] : Variant::Null();
    });
    return list;
}

// An element whose getAttribute answers from `attributes` (null for others).
inline FakePtr FakeElement(const std::map<std::string, Variant>& attributes = {})
{
    auto element = FakeDispatch::make();
    element->on("getAttribute", [attributes](const std::vector<Variant>& args) {
        auto a = attributes.find(args.at(0).ToUtf8());
        return a == attributes.end() ? Variant::Null() : a->second;
    });
    return element;
}

// The driver attached to a fake browser and document. The browser is busy
// for the first `busyPolls` reads of "busy" (-1: always), then idle.
struct FakeBrowser {
    FakePtr ie = FakeDispatch::make();
    FakePtr doc = FakeDispatch::make();
    IECtrl driver;
    int busyPolls = 0;
    int polls = 0;

    FakeBrowser()
    {
        ie->on("busy", [this](const std::vector<Variant>&) {
            ++polls;
            return Variant(busyPolls < 0 || polls <= busyPolls);
        });
        ie->set("Navigate2", Variant());
        doc->set("ReadyState", Variant(QStringLiteral("complete")));
        driver.IE = V(ie);
        driver.Document = V(doc);
    }
};
