#pragma once

#include <memory>
#include <string>
#include <vector>

class Variant;

// An automation object reached by member name (late binding). Member names
// compare without regard to ASCII case; use memberIs() to match them.
// Failures raise EOleSysError with the code the platform would give.
class Dispatch {
public:
    virtual ~Dispatch() = default;

    virtual Variant get(const std::string& name, const std::vector<Variant>& args) = 0;
    virtual void put(const std::string& name, const std::vector<Variant>& args, const Variant& value) = 0;
    virtual Variant call(const std::string& name, const std::vector<Variant>& args) = 0;

    // Case-insensitive ASCII comparison of member names.
    static bool memberIs(const std::string& name, const char* member);
};

using DispatchPtr = std::shared_ptr<Dispatch>;
