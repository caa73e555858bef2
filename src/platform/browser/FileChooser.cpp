/*
 * Keeps one process-wide pointer to an installed chooser. current() falls back to a chooser that
 * cancels every request at once by calling done with an empty string.
 */
#include "platform/browser/FileChooser.h"

const char* const FileChooser::Title = "アップロードするファイルの選択";

namespace {

// Not owned. An installed chooser must outlive its installation or be reset to nullptr first.
FileChooser* g_installed = nullptr;

class CancelledChooser : public FileChooser {
public:
    void open(std::function<void(const QString& path)> done) override { done(QString()); }
};

} // namespace

FileChooser& FileChooser::current()
{
    if (g_installed)
        return *g_installed;
    static CancelledChooser cancelled;
    return cancelled;
}

void FileChooser::setCurrent(FileChooser* chooser)
{
    g_installed = chooser;
}

FileChooser* FileChooser::installed()
{
    return g_installed;
}
