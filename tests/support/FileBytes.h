#pragma once

#include <string>

// A file's bytes as they are ("" for a file that cannot be read), and a
// file written with exactly these bytes.
std::string readAll(const std::string& path);
void writeAll(const std::string& path, const std::string& bytes);
