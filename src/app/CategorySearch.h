#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/vcl/AnsiString.h"

// category.txt opened for a search: reads it line by line from a file
// position, and tests lines for a keyword on CP932 character boundaries.
class CategorySearch {
public:
    explicit CategorySearch(const std::string& path);

    bool IsOpen() const { return m_file != nullptr; }

    // Reads and discards `lines` lines from the start of the file and gives
    // the file position then (the start of the next line).
    long SkipLines(int lines);
    void Seek(long offset);
    long Position() const;

    // Reads the next line (its line end removed); false at the end.
    bool ReadLine(AnsiString& line);

    // Byte position of the first occurrence of keyword in text that begins
    // at the first byte of a character (never at the trail byte of a
    // double-byte character), or npos. An empty keyword is never found.
    static std::size_t FindInText(const AnsiString& text, const AnsiString& keyword);

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> m_file;
};
