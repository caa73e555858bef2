/*
 * Builds member-access steps and runs them from a root value, each step acting on the previous
 * result. RunMemberChain hands the whole list to the root object's MemberChain when it implements
 * one. Otherwise RunMemberChainStepByStep performs the accesses one at a time through Variant,
 * stopping early with a null result when a step marked endsOnNull gives null.
 */
#include "platform/ole/MemberChain.h"

#include <utility>

MemberStep MemberStep::get(std::string name, std::vector<Variant> args, bool endsOnNull)
{
    return { Kind::Get, std::move(name), std::move(args), Variant(), endsOnNull };
}

MemberStep MemberStep::call(std::string name, std::vector<Variant> args, bool endsOnNull)
{
    return { Kind::Call, std::move(name), std::move(args), Variant(), endsOnNull };
}

MemberStep MemberStep::put(std::string name, Variant value)
{
    // A put built here takes no arguments and never ends the chain on null.
    return { Kind::Put, std::move(name), {}, std::move(value), false };
}

MemberStep MemberStep::anyItemEquals(std::string name, std::vector<Variant> args, Variant value)
{
    return { Kind::AnyItemEquals, std::move(name), std::move(args), std::move(value), false };
}

namespace {

bool anyItemEquals(const Variant& list, const MemberStep& step)
{
    const int count = list.OlePropertyGet("length").ToInt();
    // One call per item, from item(0) to item(length-1); a length of 0 or below gives false.
    for (int i = 0; i < count; ++i) {
        Variant v = list.OleFunction("item", i).callWith(step.name, step.args);
        // Values are compared as their ToAnsi text; a null item never matches.
        if (!v.IsNull() && v.ToAnsi() == step.value.ToAnsi())
            return true;
    }
    return false;
}

} // namespace

MemberChainResult RunMemberChainStepByStep(const Variant& root, const std::vector<MemberStep>& steps)
{
    Variant current = root;
    for (const MemberStep& step : steps) {
        switch (step.kind) {
        case MemberStep::Kind::Get:
            current = current.getWith(step.name, step.args);
            break;
        case MemberStep::Kind::Call:
            current = current.callWith(step.name, step.args);
            break;
        case MemberStep::Kind::Put:
            current.putWith(step.name, step.args, step.value);
            // A put leaves an empty result, so any step after it acts on an empty Variant.
            current = Variant();
            break;
        case MemberStep::Kind::AnyItemEquals:
            current = Variant(anyItemEquals(current, step));
            break;
        }
        if (step.endsOnNull && current.IsNull())
            return { Variant::Null(), true };
    }
    return { current, false };
}

MemberChainResult RunMemberChain(const Variant& root, const std::vector<MemberStep>& steps)
{
    if (root.IsObject())
        if (auto* chain = dynamic_cast<MemberChain*>(root.Object().get()))
            return chain->runChain(steps);
    return RunMemberChainStepByStep(root, steps);
}
