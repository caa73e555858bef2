#pragma once

#include <string>
#include <vector>

#include "platform/ole/Variant.h"

// One member access of a chain: each step acts on the result of the one
// before it.
struct MemberStep {
    enum class Kind {
        Get, // OlePropertyGet(name, args...)
        Call, // OleFunction(name, args...)
        Put, // OlePropertySet(name, args..., value); the result is empty
        AnyItemEquals, // true when some item(i) of the list, for i below its
                       // "length", gives value from OleFunction(name, args...)
    };
    Kind kind = Kind::Get;
    std::string name;
    std::vector<Variant> args;
    Variant value;
    bool endsOnNull = false; // a null result ends the chain there

    static MemberStep get(std::string name, std::vector<Variant> args = {}, bool endsOnNull = false);
    static MemberStep call(std::string name, std::vector<Variant> args = {}, bool endsOnNull = false);
    static MemberStep put(std::string name, Variant value);
    static MemberStep anyItemEquals(std::string name, std::vector<Variant> args, Variant value);
};

struct MemberChainResult {
    Variant value; // the last step's result
    bool endedAtNull = false; // a step marked endsOnNull gave null
};

// An automation object that runs a whole chain of member accesses at once
// (a server for which each access is a round trip offers it). It gives
// what the steps made one by one give, errors included.
class MemberChain {
public:
    virtual ~MemberChain() = default;
    virtual MemberChainResult runChain(const std::vector<MemberStep>& steps) = 0;
};

// Runs the steps from root: through its MemberChain when it has one, else
// one access after the other.
MemberChainResult RunMemberChain(const Variant& root, const std::vector<MemberStep>& steps);
MemberChainResult RunMemberChainStepByStep(const Variant& root, const std::vector<MemberStep>& steps);
