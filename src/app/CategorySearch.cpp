#include "app/CategorySearch.h"

#include <cstdlib>
#include <cstring>

#include "platform/vcl/Cp932.h"

CategorySearch::CategorySearch(const std::string& path)
    : m_file(std::fopen(path.c_str(), "rb"))
{
}

long CategorySearch::SkipLines(int lines)
{
    Seek(0);
    AnsiString discarded;
    int skipped = 0;
    while (skipped < lines && ReadLine(discarded))
        ++skipped;
    return Position();
}

void CategorySearch::Seek(long offset)
{
    if (m_file)
        std::fseek(m_file.get(), offset, SEEK_SET);
}

long CategorySearch::Position() const
{
    return m_file ? std::ftell(m_file.get()) : -1;
}

bool CategorySearch::ReadLine(AnsiString& line)
{
    line.clear();
    if (!m_file)
        return false;
    // Whole lines are read, however long and whatever bytes they hold, so
    // that the line count always matches the tree's node indices.
    char* buffer = nullptr;
    std::size_t capacity = 0;
    ssize_t n = getline(&buffer, &capacity, m_file.get());
    if (n >= 0)
        line.assign(buffer, static_cast<std::size_t>(n));
    std::free(buffer);
    if (n < 0)
        return false;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

std::size_t CategorySearch::FindInText(const AnsiString& text, const AnsiString& keyword)
{
    if (keyword.empty())
        return AnsiString::npos;
    // Most lines do not hold the bytes at all; a line that does is walked
    // character by character from its start up to each candidate.
    std::size_t candidate = text.find(keyword);
    std::size_t i = 0; // the first byte of the current character
    while (candidate != AnsiString::npos) {
        while (i < candidate)
            i += Cp932::isLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        if (i == candidate)
            return i;
        // the candidate begins at a trail byte
        candidate = text.find(keyword, i);
    }
    return AnsiString::npos;
}
