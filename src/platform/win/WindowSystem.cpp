#include "platform/win/WindowSystem.h"

#include <memory>

#include "platform/win/X11WindowSystem.h"

namespace {

WindowSystem* g_installed = nullptr;

// The X11 backend on $DISPLAY, opened at first use for the life of the
// process; without a display it knows no windows.
WindowSystem& defaultSystem()
{
    static X11WindowSystem system;
    return system;
}

}  // namespace

WindowSystem& WindowSystem::current()
{
    return g_installed ? *g_installed : defaultSystem();
}

void WindowSystem::setCurrent(WindowSystem* system)
{
    g_installed = system;
}
