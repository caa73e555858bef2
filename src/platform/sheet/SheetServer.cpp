#include "platform/sheet/SheetServer.h"

#include "platform/ole/OleServerRegistry.h"
#include "platform/sheet/SheetApplication.h"

void RegisterSheetServer(const SheetServerOptions& options)
{
    OleServerRegistry::instance().registerServer("Excel.Application", [options]() -> Variant {
        auto state = std::make_shared<SheetAppState>();
        state->office = options.officeSource ? options.officeSource() : SheetOffice::start(options.office);
        return Variant(DispatchPtr(std::make_shared<SheetApplication>(state)));
    });
}
