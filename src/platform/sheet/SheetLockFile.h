#pragma once

#include <QString>

// The lock file an office keeps beside a document it has open for editing
// (".~lock.<name>#" in the document's folder, naming the office's user and
// profile). A document locked by another office is opened read-only; the
// lock left by one of this program's offices that has ended since (killed)
// is stale and goes, with the temporary files of its unfinished save.
namespace SheetLockFile {

QString pathFor(const QString& document);

// True when a live office, or one of someone else's, holds the document.
// First the stale locks that this program's ended offices left in the
// document's folder are removed, and with them the temporary files
// ("lu*.tmp") of their unfinished saves.
bool heldByAnother(const QString& document);

} // namespace SheetLockFile
