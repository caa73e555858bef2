#pragma once

#include <memory>
#include <string>

#include "platform/ole/Dispatch.h"
#include "platform/win/WinTypes.h"

class BrowserPage;

// The browser object of the legacy automation model (the shell's window
// item and InternetExplorer.Application): Navigate2, Busy, ReadyState,
// Document, LocationURL, LocationName, HWND, FullName, Visible, Quit.
class BrowserWindow : public Dispatch {
public:
    explicit BrowserWindow(std::shared_ptr<BrowserPage> page);

    Variant get(const std::string& name, const std::vector<Variant>& args) override;
    void put(const std::string& name, const std::vector<Variant>& args, const Variant& value) override;
    Variant call(const std::string& name, const std::vector<Variant>& args) override;

    HWND windowHandle();
    const std::shared_ptr<BrowserPage>& page() const { return m_page; }

private:
    std::shared_ptr<BrowserPage> m_page;
    DispatchPtr m_document;
    HWND m_hwnd = 0;
    bool m_visible = true;
};
