#pragma once

#include <string>
#include <vector>

#include "platform/vcl/AnsiString.h"

// The recent categories of ctg_history.txt: one entry per line, newest
// first, CP932 bytes kept exactly as read, CR LF line ends.
class CategoryHistory {
public:
    // Entries the program itself keeps; a longer file is never shortened.
    static constexpr int MaxEntries = 25;

    enum class ReadResult {
        Ok,
        Missing,
        Unreadable,
    };

    static ReadResult Read(const std::string& path, std::vector<AnsiString>& lines);

    // Writes the lines to a temporary file beside path and renames it over
    // path, so a failed write leaves the old file whole. False on failure,
    // with the reason in error.
    static bool Write(const std::string& path, const std::vector<AnsiString>& lines, std::string& error);

    // Puts entry at the top: an equal line moves there; otherwise, when the
    // list holds exactly MaxEntries lines, the last is dropped first.
    static void Add(std::vector<AnsiString>& lines, const AnsiString& entry);
    static void MoveToTop(std::vector<AnsiString>& lines, int index);
};
