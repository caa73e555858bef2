#pragma once

#include <string>

// Makes a new folder "<stem>-XXXXXX" in the temporary folder ($TMPDIR, else
// /tmp), so that a test run given a temporary folder of its own finds what
// its sessions left there. Throws std::runtime_error when it cannot.
std::string MakeTempFolder(const std::string& stem);
