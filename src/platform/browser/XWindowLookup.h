#pragma once

#include "platform/win/WinTypes.h"

// Finds the top-level X window of a process on $DISPLAY: the window
// manager's client whose _NET_WM_PID is that process id. 0 when there is no
// display or no such window within timeoutMs.
HWND FindTopLevelWindowOfProcess(int pid, int timeoutMs);
