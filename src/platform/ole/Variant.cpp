#include "platform/ole/Variant.h"

#include <cmath>

#include "platform/ole/OleError.h"
#include "platform/vcl/Cp932.h"

Variant::Variant(bool value)
    : m_kind(Kind::Bool)
    , m_bool(value)
{
}
Variant::Variant(int value)
    : m_kind(Kind::Int)
    , m_int(value)
{
}
Variant::Variant(double value)
    : m_kind(Kind::Double)
    , m_double(value)
{
}
Variant::Variant(const QString& text)
    : m_kind(Kind::Text)
    , m_text(text)
{
}
// A null DispatchPtr makes a Null variant, not an Object one, so IsObject() is true only when a
// live object is held.
Variant::Variant(DispatchPtr object)
    : m_kind(object ? Kind::Object : Kind::Null)
    , m_object(std::move(object))
{
}

Variant Variant::Null()
{
    Variant v;
    v.m_kind = Kind::Null;
    return v;
}

Variant Variant::FromAnsi(const AnsiString& text)
{
    return Variant(Cp932::toUnicode(text));
}

Variant Variant::FromUtf8(const std::string& text)
{
    return Variant(QString::fromStdString(text));
}

bool Variant::ToBool() const
{
    switch (m_kind) {
    case Kind::Empty:
        return false;
    case Kind::Bool:
        return m_bool;
    case Kind::Int:
        return m_int != 0;
    case Kind::Double:
        return m_double != 0.0;
    // A text is first matched against true or false in any case after trimming, so " TRUE " gives
    // true; any other text is read as a number, so "0" is false, "2" is true and "abc" raises.
    case Kind::Text: {
        QString t = m_text.trimmed();
        if (t.compare("true", Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare("false", Qt::CaseInsensitive) == 0)
            return false;
        return ToDouble() != 0.0;
    }
    default:
        throw EVariantTypeCastError("Could not convert variant to Boolean");
    }
}

double Variant::ToDouble() const
{
    switch (m_kind) {
    case Kind::Empty:
        return 0.0;
    case Kind::Bool:
        return m_bool ? -1.0 : 0.0; // the class library's True is -1
    case Kind::Int:
        return m_int;
    case Kind::Double:
        return m_double;
    case Kind::Text: {
        bool ok = false;
        // Surrounding blanks are trimmed before parsing, so " 3.5 " reads as 3.5; an empty text
        // does not parse and raises rather than reading as 0.
        double d = m_text.trimmed().toDouble(&ok);
        if (!ok)
            throw EVariantTypeCastError("Could not convert variant of type (String) into type (Double)");
        return d;
    }
    default:
        throw EVariantTypeCastError("Could not convert variant to a number");
    }
}

int Variant::ToInt() const
{
    // An Int is returned unchanged; every other kind is rounded with lround, halves away from
    // zero: 2.5 gives 3, -2.5 gives -3, a true Bool gives -1.
    if (m_kind == Kind::Int)
        return m_int;
    return static_cast<int>(std::lround(ToDouble()));
}

QString Variant::ToString() const
{
    switch (m_kind) {
    case Kind::Empty:
        return QString();
    case Kind::Bool:
        return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Int:
        return QString::number(m_int);
    case Kind::Double:
        // Up to 15 significant digits in the shorter of fixed or exponent form: 0.1 gives "0.1",
        // 1e20 gives "1e+20".
        return QString::number(m_double, 'g', 15);
    case Kind::Text:
        return m_text;
    default:
        throw EVariantTypeCastError("Could not convert variant to String");
    }
}

AnsiString Variant::ToAnsi() const
{
    return Cp932::fromUnicode(ToString());
}

std::string Variant::ToUtf8() const
{
    return ToString().toStdString();
}

DispatchPtr Variant::Object() const
{
    if (m_kind != Kind::Object || !m_object)
        throw EOleSysError(
            QStringLiteral("Variant does not reference an automation object"), HResult::NullObject);
    return m_object;
}

Variant Variant::getWith(const std::string& name, const std::vector<Variant>& args) const
{
    return Object()->get(name, args);
}

void Variant::putWith(const std::string& name, const std::vector<Variant>& args, const Variant& value) const
{
    Object()->put(name, args, value);
}

Variant Variant::callWith(const std::string& name, const std::vector<Variant>& args) const
{
    return Object()->call(name, args);
}

bool Variant::operator==(const Variant& other) const
{
    // An object equals only another Object variant holding the very same pointer.
    if (m_kind == Kind::Object || other.m_kind == Kind::Object)
        return m_kind == other.m_kind && m_object == other.m_object;
    // Null equals only Null, never empty, 0 or "".
    if (m_kind == Kind::Null || other.m_kind == Kind::Null)
        return m_kind == other.m_kind;
    if (m_kind == Kind::Text && other.m_kind == Kind::Text)
        return m_text == other.m_text;
    if (m_kind == Kind::Empty && other.m_kind == Kind::Text)
        return other.m_text.isEmpty();
    if (other.m_kind == Kind::Empty && m_kind == Kind::Text)
        return m_text.isEmpty();
    try {
        return ToDouble() == other.ToDouble();
    } catch (const EVariantTypeCastError&) {
        return false;
    }
}
