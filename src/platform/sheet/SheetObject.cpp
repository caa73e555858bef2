/*
 * Routes late-bound reads, writes and calls to the tryGet, tryPut and tryCall hooks that
 * subclasses override, and raises an unknown-name error when no hook answers. A read tries the
 * property hook before the method hook, and a call tries them the other way round, so the first
 * hook to answer wins.
 */
#include "platform/sheet/SheetObject.h"

namespace {

[[noreturn]] void unknownName(const std::string& name)
{
    throw EOleSysError(
        QStringLiteral("Unknown name: %1").arg(QString::fromStdString(name)), HResult::UnknownName);
}

} // namespace

Variant SheetObject::get(const std::string& name, const std::vector<Variant>& args)
{
    Variant result;
    if (tryGet(name, args, result) || tryCall(name, args, result))
        return result;
    unknownName(name);
}

void SheetObject::put(const std::string& name, const std::vector<Variant>& args, const Variant& value)
{
    // Writes have no fallback to the method hook.
    if (!tryPut(name, args, value))
        unknownName(name);
}

Variant SheetObject::call(const std::string& name, const std::vector<Variant>& args)
{
    // A method without arguments may be read like a property and the
    // other way round, as late binding allows.
    Variant result;
    if (tryCall(name, args, result) || tryGet(name, args, result))
        return result;
    unknownName(name);
}

bool SheetObject::tryGet(const std::string&, const std::vector<Variant>&, Variant&)
{
    // The base answers nothing, so a subclass overrides only the hooks it serves.
    return false;
}

bool SheetObject::tryPut(const std::string&, const std::vector<Variant>&, const Variant&)
{
    return false;
}

bool SheetObject::tryCall(const std::string&, const std::vector<Variant>&, Variant&)
{
    return false;
}

void SheetObject::requireArgs(const std::string& name, const std::vector<Variant>& args, std::size_t count)
{
    // Only too few arguments fail: count 1 with two arguments passes.
    if (args.size() < count)
        throw EOleSysError(
            QStringLiteral("%1 wants %2 argument(s)").arg(QString::fromStdString(name)).arg(count),
            HResult::BadParamCount);
}

void SheetObject::fail(const QString& message, HRESULT code)
{
    throw EOleSysError(message, code);
}
