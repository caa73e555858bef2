/*
 * Gives the legacy browser object's late-bound members on top of one BrowserPage, matching each
 * member name with memberIs. Members that read local state first call checkUsable so a closed page
 * raises its automation error, and members that go to the page rely on the page's own checks. The
 * document proxy is built once in the constructor and returned for every Document read. The window
 * handle is looked up on first use and cached. Get forwards Navigate, Navigate2 and Quit to call,
 * and call hands every other name back to get.
 */
#include "platform/browser/BrowserWindow.h"

#include "platform/browser/BrowserPage.h"
#include "platform/browser/DocumentProxy.h"
#include "platform/browser/XWindowLookup.h"
#include "platform/ole/OleError.h"
#include "platform/ole/Variant.h"

namespace {

// Headless browsers have no window; their handle is a made-up non-zero
// value that the window calls treat as a window that is not there.
HWND headlessHandle(int pid)
{
    // Keeps the low 24 bits of the pid under a fixed high pattern, so the value is never zero: pid
    // 4660 (0x1234) gives 0x7E001234.
    return 0x7E000000UL | (static_cast<unsigned long>(pid) & 0xFFFFFFUL);
}

// The legacy browser's READYSTATE values.
int readyStateNumber(const std::string& state)
{
    if (state == "complete")
        return 4;
    if (state == "interactive")
        return 3;
    // Any other state, such as "loading", counts as 1.
    return 1;
}

[[noreturn]] void unknownName(const std::string& name)
{
    throw EOleSysError(
        QStringLiteral("Unknown name: %1").arg(QString::fromStdString(name)), HResult::UnknownName);
}

} // namespace

BrowserWindow::BrowserWindow(std::shared_ptr<BrowserPage> page)
    : m_page(std::move(page))
    , m_document(std::make_shared<DocumentProxy>(m_page))
{
}

HWND BrowserWindow::windowHandle()
{
    // Once set, the handle is never looked up again. A visible browser whose window is not found
    // also gets the made-up value, and that value stays cached.
    if (m_hwnd == 0) {
        if (!m_page->options().headless())
            m_hwnd = FindTopLevelWindowOfProcess(m_page->pid(), 5000);
        if (m_hwnd == 0)
            m_hwnd = headlessHandle(m_page->pid());
    }
    return m_hwnd;
}

Variant BrowserWindow::get(const std::string& name, const std::vector<Variant>& args)
{
    if (memberIs(name, "Busy"))
        return Variant(m_page->busy());
    if (memberIs(name, "Document")) {
        m_page->checkUsable();
        return Variant(m_document);
    }
    if (memberIs(name, "ReadyState")) {
        // While a navigation runs, the answer is 1 without asking the document.
        if (m_page->busy())
            return Variant(1);
        return Variant(readyStateNumber(m_page->invokeDocument("readyState", "get", {}).ToUtf8()));
    }
    if (memberIs(name, "LocationURL"))
        return Variant::FromUtf8(m_page->locationUrl());
    if (memberIs(name, "LocationName"))
        return m_page->invokeDocument("title", "get", {});
    if (memberIs(name, "HWND")) {
        m_page->checkUsable();
        return Variant(static_cast<int>(windowHandle()));
    }
    if (memberIs(name, "FullName")) {
        m_page->checkUsable();
        return Variant::FromUtf8(m_page->options().chromiumPath);
    }
    if (memberIs(name, "Name"))
        return Variant(QStringLiteral("Chromium"));
    if (memberIs(name, "Visible")) {
        m_page->checkUsable();
        return Variant(m_visible);
    }
    // Names not listed here, Refresh among them, can only be reached through call, which then
    // calls get, where they raise UnknownName.
    if (memberIs(name, "Navigate2") || memberIs(name, "Navigate") || memberIs(name, "Quit"))
        return call(name, args);
    unknownName(name);
}

void BrowserWindow::put(const std::string& name, const std::vector<Variant>&, const Variant& value)
{
    if (memberIs(name, "Visible")) {
        // The window is shown from its start; headless it has none.
        m_page->checkUsable();
        // The value is only kept so that a later read of Visible returns it.
        m_visible = value.ToBool();
        return;
    }
    unknownName(name);
}

Variant BrowserWindow::call(const std::string& name, const std::vector<Variant>& args)
{
    if (memberIs(name, "Navigate2") || memberIs(name, "Navigate")) {
        if (args.empty())
            throw EOleSysError(QStringLiteral("Navigate2 needs an address"), HResult::BadParamCount);
        // Only the first argument, the address, is used; any further Navigate2 arguments are
        // ignored.
        m_page->navigate(args.front().ToUtf8());
        return Variant();
    }
    if (memberIs(name, "Quit")) {
        m_page->checkUsable();
        m_page->quit();
        return Variant();
    }
    if (memberIs(name, "Refresh")) {
        // Refresh navigates again to the address the page reports now.
        m_page->navigate(m_page->locationUrl());
        return Variant();
    }
    return get(name, args);
}
