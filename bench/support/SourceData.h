#pragma once

#include <string>

class ScopedDataFolder;

// A file of the source tree: under KIOTU_SOURCE_DIR, else under the
// working folder.
std::string sourceFile(const std::string& relative);

// Copies the source tree's data/<name> into the data folder. False, with
// the reason on stderr, when the source tree has no such file.
bool copySourceData(const ScopedDataFolder& folder, const std::string& name);
