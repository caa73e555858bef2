#pragma once

// What the drivers know of the servers behind the automation seam, shared
// with the backends that serve them so that the two never differ.

// The browser program the browser's server starts; the driver attaches only
// to windows whose program path ends in its file name.
inline constexpr const char* BrowserProgramPath = "/usr/lib/chromium/chromium";

// The title of the spreadsheet application's own window.
inline constexpr const char* SheetApplicationWindowTitle = "Microsoft Excel";
