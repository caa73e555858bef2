#pragma once

#include <functional>

#include "platform/ole/HResult.h"

// The automation error code the call raises (EOleSysError), or 0 when it
// raises none.
HRESULT codeOf(const std::function<void()>& call);
