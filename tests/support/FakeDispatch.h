#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ole/Dispatch.h"
#include "platform/ole/HResult.h"
#include "platform/ole/Variant.h"

// A fake automation object: a table of answers and a log of calls.
// - property values answer get and are replaced by put;
// - handlers answer get or call with computed values;
// - a member made to fail raises EOleSysError with the given code;
// - an unknown member raises like an unknown name.
// Member names compare without regard to case; the log keeps them as called
// ("get Name", "put Name", "call Name").
class FakeDispatch : public Dispatch {
public:
    using Handler = std::function<Variant(const std::vector<Variant>&)>;

    static std::shared_ptr<FakeDispatch> make() { return std::make_shared<FakeDispatch>(); }

    FakeDispatch& set(const std::string& name, const Variant& value);
    FakeDispatch& on(const std::string& name, Handler handler);
    FakeDispatch& fail(const std::string& name, HRESULT code);
    FakeDispatch& unfail(const std::string& name);

    Variant get(const std::string& name, const std::vector<Variant>& args) override;
    void put(const std::string& name, const std::vector<Variant>& args, const Variant& value) override;
    Variant call(const std::string& name, const std::vector<Variant>& args) override;

    Variant value(const std::string& name) const;
    int count(const std::string& entry) const; // times "get busy" etc. was logged

    std::vector<std::string> log;
    std::vector<std::vector<Variant>> logArgs;

private:
    static std::string key(const std::string& name);
    Variant answer(const char* verb, const std::string& name, const std::vector<Variant>& args);

    std::map<std::string, Variant> m_values;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, HRESULT> m_failures;
};
