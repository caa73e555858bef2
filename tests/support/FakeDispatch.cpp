/*
 * Keeps three tables keyed by lowercased name (values, handlers and failures), which get, call and
 * put consult. Each call is appended to log and logArgs together, so their entries line up by
 * index.
 */
#include "tests/support/FakeDispatch.h"

#include <algorithm>
#include <cctype>

#include "platform/ole/OleError.h"

std::string FakeDispatch::key(const std::string& name)
{
    std::string k = name;
    // Lowercasing the name makes "Busy" and "busy" the same member, while the log keeps the
    // spelling that was used.
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
    return k;
}

FakeDispatch& FakeDispatch::set(const std::string& name, const Variant& value)
{
    m_values[key(name)] = value;
    return *this;
}

FakeDispatch& FakeDispatch::on(const std::string& name, Handler handler)
{
    m_handlers[key(name)] = std::move(handler);
    return *this;
}

FakeDispatch& FakeDispatch::fail(const std::string& name, HRESULT code)
{
    m_failures[key(name)] = code;
    return *this;
}

FakeDispatch& FakeDispatch::unfail(const std::string& name)
{
    m_failures.erase(key(name));
    return *this;
}

Variant FakeDispatch::answer(const char* verb, const std::string& name, const std::vector<Variant>& args)
{
    log.push_back(std::string(verb) + " " + name);
    logArgs.push_back(args);
    auto k = key(name);
    // A failure wins over a handler, and a handler wins over a stored value; a name found in none
    // of the tables raises HResult::UnknownName.
    auto f = m_failures.find(k);
    if (f != m_failures.end())
        throw EOleSysError(QStringLiteral("fake failure of %1").arg(QString::fromStdString(name)), f->second);
    auto h = m_handlers.find(k);
    if (h != m_handlers.end())
        return h->second(args);
    auto v = m_values.find(k);
    if (v != m_values.end())
        return v->second;
    throw EOleSysError(
        QStringLiteral("Unknown name: %1").arg(QString::fromStdString(name)), HResult::UnknownName);
}

Variant FakeDispatch::get(const std::string& name, const std::vector<Variant>& args)
{
    return answer("get", name, args);
}

void FakeDispatch::put(const std::string& name, const std::vector<Variant>& args, const Variant& value)
{
    log.push_back("put " + name);
    std::vector<Variant> all = args;
    all.push_back(value);
    // The value is appended after the index arguments, so a put's logArgs entry ends with it.
    logArgs.push_back(all);
    auto k = key(name);
    auto f = m_failures.find(k);
    if (f != m_failures.end())
        throw EOleSysError(QStringLiteral("fake failure of %1").arg(QString::fromStdString(name)), f->second);
    // put never consults the handlers. The value is stored, yet a handler for the same name still
    // answers later gets. A put that fails stores nothing.
    m_values[k] = value;
}

Variant FakeDispatch::call(const std::string& name, const std::vector<Variant>& args)
{
    return answer("call", name, args);
}

Variant FakeDispatch::value(const std::string& name) const
{
    auto v = m_values.find(key(name));
    // Reads the table without logging anything; a name that was never set gives an empty Variant.
    return v == m_values.end() ? Variant() : v->second;
}

int FakeDispatch::count(const std::string& entry) const
{
    // Entries must match exactly, case included, so "get busy" does not count a logged "get Busy".
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}
