#pragma once

// The spreadsheet's automation server: "Excel.Application" over LibreOffice
// Calc, reached through UNO.

// The title the application window carries while the server drives it; the
// Excel driver finds the window by it.
inline constexpr const char* SheetApplicationWindowTitle = "Microsoft Excel";

// How the office is started: headless (tests, no window) or with its window
// on the current display.
enum class SheetDisplay {
    Headless,
    Visible,
};

// Registers "Excel.Application" in OleServerRegistry. Each created object
// starts an office of its own (own profile, own pipe) and ends it at Quit
// or when the last reference goes.
void RegisterSheetServer(SheetDisplay display = SheetDisplay::Visible);
