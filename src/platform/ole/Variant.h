#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "platform/ole/Dispatch.h"
#include "platform/vcl/AnsiString.h"

// The class library's OLE variant: empty, null, a plain value or an
// automation object. Member access on anything but an object raises
// EOleSysError, as a call on an unassigned variant does.
class Variant {
public:
    enum class Kind {
        Empty,
        Null,
        Bool,
        Int,
        Double,
        Text,
        Object,
    };

    Variant() = default;
    Variant(bool value);
    Variant(int value);
    Variant(double value);
    Variant(const QString& text);
    Variant(DispatchPtr object);

    static Variant Null();
    // Texts of the program (CP932 bytes) and UTF-8 texts.
    static Variant FromAnsi(const AnsiString& text);
    static Variant FromUtf8(const std::string& text);

    Kind kind() const { return m_kind; }
    bool IsEmpty() const { return m_kind == Kind::Empty; }
    bool IsNull() const { return m_kind == Kind::Null; }
    bool IsObject() const { return m_kind == Kind::Object; }

    // Conversions as the class library makes them: empty reads as 0/false/"",
    // a text is parsed as a number; null and unparsable texts raise
    // EVariantTypeCastError.
    bool ToBool() const;
    int ToInt() const;
    double ToDouble() const;
    QString ToString() const;
    AnsiString ToAnsi() const;
    std::string ToUtf8() const;

    // The object; raises EOleSysError when this holds none.
    DispatchPtr Object() const;

    // Late-bound access by member name with positional arguments.
    template <typename... Args> Variant OlePropertyGet(const std::string& name, Args&&... args) const
    {
        return getWith(name, { Variant(std::forward<Args>(args))... });
    }
    // The last argument is the value put.
    template <typename... Args> void OlePropertySet(const std::string& name, Args&&... args) const
    {
        std::vector<Variant> all { Variant(std::forward<Args>(args))... };
        Variant value = all.back();
        all.pop_back();
        putWith(name, all, value);
    }
    template <typename... Args> Variant OleFunction(const std::string& name, Args&&... args) const
    {
        return callWith(name, { Variant(std::forward<Args>(args))... });
    }
    template <typename... Args> void OleProcedure(const std::string& name, Args&&... args) const
    {
        callWith(name, { Variant(std::forward<Args>(args))... });
    }

    Variant getWith(const std::string& name, const std::vector<Variant>& args) const;
    void putWith(const std::string& name, const std::vector<Variant>& args, const Variant& value) const;
    Variant callWith(const std::string& name, const std::vector<Variant>& args) const;

    // Comparison by value as the class library's variant compare: numbers
    // with numbers, texts with texts (a text against a number is converted),
    // objects by identity, empty equals 0 and "".
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    Kind m_kind = Kind::Empty;
    bool m_bool = false;
    int m_int = 0;
    double m_double = 0.0;
    QString m_text;
    DispatchPtr m_object;
};
