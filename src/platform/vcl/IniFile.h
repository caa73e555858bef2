#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "platform/vcl/AnsiString.h"

// An ini file with the Windows profile semantics the program relies on
// (the class library's TIniFile):
// - a missing file, section or key reads as the default;
// - section and key names compare without regard to ASCII case;
// - the first of duplicate keys wins; lines starting with ';' are comments;
// - a write changes only the line of its key (or appends it), leaving every
//   other line of the file as it was, and is stored at once, atomically.
// The file is parsed once and kept while it is unchanged on disk, so that
// reading many keys costs one pass over it. Anything but a regular file (a
// FIFO, a folder) reads as empty at once and is never waited on.
// The file's bytes are CP932; names and values are handed over as
// CP932 bytes (AnsiString) or converted from/to Unicode (QString).
class TIniFile {
public:
    explicit TIniFile(const std::string& path);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return m_path; }
    bool FileExists() const;
    // A regular file that can be opened for reading.
    bool Readable() const;

    AnsiString ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const;
    int ReadInteger(const AnsiString& section, const AnsiString& key, int def) const;
    QString ReadUnicode(const AnsiString& section, const AnsiString& key, const QString& def) const;
    bool SectionExists(const AnsiString& section) const;
    bool ValueExists(const AnsiString& section, const AnsiString& key) const;
    // The "name=value" lines of a section, in file order (duplicates kept).
    std::vector<AnsiString> ReadSectionValues(const AnsiString& section) const;
    // The key names of a section, in file order.
    std::vector<AnsiString> ReadSection(const AnsiString& section) const;

    // Writes raise std::runtime_error (with the path) when the file cannot
    // be written; the file is then left as it was.
    void WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value);
    void WriteInteger(const AnsiString& section, const AnsiString& key, int value);
    void DeleteKey(const AnsiString& section, const AnsiString& key);
    void EraseSection(const AnsiString& section);

private:
    struct Parsed;
    // The file as it is on disk now, parsed when it changed.
    const Parsed& parsed() const;
    void storeLines(const Parsed& file, const std::vector<std::string>& lines);
    // The line of key in section, or npos.
    std::size_t keyLineIndex(const Parsed& file, const AnsiString& section, const AnsiString& key) const;

    std::string m_path;
    mutable std::unique_ptr<Parsed> m_parsed;
};
