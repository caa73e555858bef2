#pragma once

#include "platform/ole/ServerFacts.h"

#include <functional>
#include <memory>

#include "platform/sheet/SheetOffice.h"

// The spreadsheet's automation server: "Excel.Application" over LibreOffice
// Calc, reached through UNO.

// The application window carries SheetApplicationWindowTitle while the
// server drives it; the Excel driver finds the window by it.

struct SheetServerOptions {
    SheetOffice::Options office;
    // Where each new application object gets its office; empty: a new
    // office is started for it (as every new Excel.Application starts an
    // application of its own).
    std::function<std::shared_ptr<SheetOffice>()> officeSource;
};

// Registers "Excel.Application" in OleServerRegistry.
void RegisterSheetServer(const SheetServerOptions& options = {});
