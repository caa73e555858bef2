#pragma once

#include <string>
#include <vector>

#include "platform/vcl/AnsiString.h"

// The class library's string list as the program uses it: lines, and
// name=value lookup where names compare without regard to ASCII case.
class TStringList {
public:
    int Count() const { return static_cast<int>(m_lines.size()); }
    const AnsiString& operator[](int index) const { return m_lines.at(index); }
    void Add(const AnsiString& line) { m_lines.push_back(line); }
    void Clear() { m_lines.clear(); }
    const std::vector<AnsiString>& Lines() const { return m_lines; }

    // Value of the first line "name=...", "" when there is none.
    AnsiString Values(const AnsiString& name) const;
    // Sets the value of the first line "name=...", or appends one.
    void SetValue(const AnsiString& name, const AnsiString& value);
    int IndexOfName(const AnsiString& name) const;

private:
    std::vector<AnsiString> m_lines;
};
