#pragma once

#include <string>

// Replaces a file as one whole: the new contents go to a temporary file in
// the folder of the file's real place (a symbolic link is followed to its
// target and stays a link), take the old file's mode, reach the disk and
// are then renamed over the old file. A failure at any step leaves the old
// file as it was. A file that exists but may not be written (read-only) is
// not replaced: renaming over it would change a file its owner protected.
//
// Either hand over the bytes (write), or let someone else fill tempPath()
// (an office storing a workbook), then commit().
class FileReplacement {
public:
    explicit FileReplacement(const std::string& path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Makes the temporary file; false (with error()) when the target cannot
    // be replaced.
    bool open();
    // The temporary file (after open()).
    const std::string& tempPath() const { return m_temp; }
    // The file that commit() replaces: path, or the target of its link.
    const std::string& targetPath() const { return m_target; }
    // The new file takes the old one's modification time (for a program
    // that holds the file open and takes any other time for someone else's
    // change).
    void keepModificationTime() { m_keepTime = true; }
    bool write(const std::string& bytes);
    // Gives the temporary file the old mode, syncs it and renames it over
    // the target.
    bool commit();
    const std::string& error() const { return m_error; }

    // open + write + commit; error text (with the path) on failure.
    static bool Replace(const std::string& path, const std::string& bytes, std::string& error);

private:
    bool fail(const std::string& what, int code);

    std::string m_path;
    std::string m_target;
    std::string m_temp;
    std::string m_error;
    int m_fd = -1;
    bool m_committed = false;
    bool m_keepTime = false;
};
