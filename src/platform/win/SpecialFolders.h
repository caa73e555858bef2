#pragma once

#include "platform/vcl/AnsiString.h"

// The shell's special folders the program asks for.
constexpr int CSIDL_PERSONAL = 0x05; // My Documents: the XDG documents folder
constexpr int CSIDL_APPDATA = 0x1A; // $XDG_CONFIG_HOME, else ~/.config

// The folder's path without a trailing '/', in the file system's encoding
// (the bytes file calls take). False for other folders, or when the home
// folder is not known.
bool SHGetSpecialFolderPath(int csidl, AnsiString& path);
