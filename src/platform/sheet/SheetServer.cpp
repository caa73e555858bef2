#include "platform/sheet/SheetServer.h"

#include "platform/ole/OleError.h"
#include "platform/ole/OleServerRegistry.h"

void RegisterSheetServer(SheetDisplay)
{
    OleServerRegistry::instance().registerServer("Excel.Application", []() -> Variant {
        throw EOleSysError(QStringLiteral("The spreadsheet server is not available"), HResult::NotRunning);
    });
}
