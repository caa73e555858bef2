#include "platform/win/WindowSystem.h"

#include "platform/win/X11WindowSystem.h"

namespace {

WindowSystem* g_installed = nullptr;
// The X11 backend on $DISPLAY, opened at first use; without a display it
// knows no windows. Not closed at exit: by then the display may be gone,
// and Xlib ends a program whose connection has lost its server.
X11WindowSystem* g_default = nullptr;

} // namespace

WindowSystem& WindowSystem::current()
{
    if (g_installed)
        return *g_installed;
    if (!g_default)
        g_default = new X11WindowSystem();
    return *g_default;
}

void WindowSystem::setCurrent(WindowSystem* system)
{
    g_installed = system;
}

WindowSystem* WindowSystem::installed()
{
    return g_installed;
}

void WindowSystem::closeDefault()
{
    delete g_default;
    g_default = nullptr;
}
