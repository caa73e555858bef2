#pragma once

#include <QString>

#include "platform/sheet/SheetOffice.h"

// What the seller does in the office itself, through the office's own
// dispatch (as its menus and keys do), not through our driver.
class OfficeUser {
public:
    // The document's file path, or "" for the one document that has no
    // file yet.
    static void Save(SheetOffice& office, const QString& document);
    static void SaveAs(SheetOffice& office, const QString& document, const QString& newPath);
    // The seller's choice in the office's options not to be asked, at each
    // save, whether to keep a format other than the office's own.
    static void KeepFormatsWithoutAsking(SheetOffice& office);
};
