#include "platform/sheet/SheetServer.h"

#include <vector>

#include "platform/ole/OleServerRegistry.h"
#include "platform/sheet/SheetApplication.h"

namespace {

// The offices this server started that may still run. Before a new one
// starts, those that no longer answer (stopped, hung) are ended by their
// id: nothing of theirs is worth waiting for, and they hold a profile.
class StartedOffices {
public:
    std::shared_ptr<SheetOffice> start(const SheetOffice::Options& options)
    {
        std::vector<std::weak_ptr<SheetOffice>> kept;
        for (const auto& started : m_offices) {
            auto office = started.lock();
            if (!office || !office->running())
                continue;
            if (!office->answering()) {
                office->kill();
                continue;
            }
            kept.push_back(office);
        }
        auto office = SheetOffice::start(options);
        kept.push_back(office);
        m_offices = std::move(kept);
        return office;
    }

private:
    std::vector<std::weak_ptr<SheetOffice>> m_offices;
};

} // namespace

void RegisterSheetServer(const SheetServerOptions& options)
{
    auto started = std::make_shared<StartedOffices>();
    OleServerRegistry::instance().registerServer("Excel.Application", [options, started]() -> Variant {
        auto state = std::make_shared<SheetAppState>();
        state->office = options.officeSource ? options.officeSource() : started->start(options.office);
        return Variant(DispatchPtr(std::make_shared<SheetApplication>(state)));
    });
}
