#pragma once

#include <memory>
#include <vector>

#include "platform/browser/BrowserOptions.h"
#include "platform/ole/Dispatch.h"

class CdpConnection;
struct DevToolsEndpoint;

// The shell's automation object: "Windows" lists the windows of the Kiotu
// browsers running now, oldest first (each found by its profile folder's
// DevToolsActivePort; a file behind which no browser answers the protocol
// is left out).
class ShellApplication : public Dispatch {
public:
    explicit ShellApplication(BrowserOptions options);

    Variant get(const std::string& name, const std::vector<Variant>& args) override;
    void put(const std::string& name, const std::vector<Variant>& args, const Variant& value) override;
    Variant call(const std::string& name, const std::vector<Variant>& args) override;

private:
    BrowserOptions m_options;
};

// The window collection: "Count" and "item"(k), as found when it was made.
class ShellWindows : public Dispatch {
public:
    explicit ShellWindows(const BrowserOptions& options);

    Variant get(const std::string& name, const std::vector<Variant>& args) override;
    void put(const std::string& name, const std::vector<Variant>& args, const Variant& value) override;
    Variant call(const std::string& name, const std::vector<Variant>& args) override;

private:
    struct Running {
        std::shared_ptr<CdpConnection> connection;
        int pid = 0;
    };
    BrowserOptions m_options;
    std::vector<Running> m_running;
};
