/*
 * Keeps lines of text and treats any line holding '=' as name=value; Values and SetValue both find
 * their line through IndexOfName, so all three agree on which line a name means.
 */
#include "platform/vcl/StringList.h"

#include "platform/vcl/Cp932.h"

int TStringList::IndexOfName(const AnsiString& name) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        auto eq = m_lines[i].find('=');
        if (eq == std::string::npos)
            continue;
        // Only the part before the first '=' is compared, and its length is checked first; the
        // first matching line wins.
        if (eq == name.size() && Cp932::sameIgnoringCase(m_lines[i].substr(0, eq), name))
            return static_cast<int>(i);
    }
    return -1;
}

AnsiString TStringList::Values(const AnsiString& name) const
{
    int i = IndexOfName(name);
    return i < 0 ? AnsiString() : m_lines[i].substr(m_lines[i].find('=') + 1);
}

void TStringList::SetValue(const AnsiString& name, const AnsiString& value)
{
    int i = IndexOfName(name);
    if (i < 0)
        m_lines.push_back(name + "=" + value);
    else
        m_lines[i] = name + "=" + value;
}
