#pragma once

#include <memory>

#include "platform/sheet/SheetAppState.h"
#include "platform/sheet/SheetObject.h"

class SheetWorkbook;

// The application object (Excel's Application): Visible, Workbooks,
// Application, Sheets, ActiveSheet, ActiveWorkbook, ActiveCell,
// DisplayAlerts, EditDirectlyInCell, WindowState, Quit.
class SheetApplication : public SheetObject {
public:
    explicit SheetApplication(std::shared_ptr<SheetAppState> state);

protected:
    bool tryGet(const std::string& name, const std::vector<Variant>& args, Variant& result) override;
    bool tryPut(const std::string& name, const std::vector<Variant>& args, const Variant& value) override;
    bool tryCall(const std::string& name, const std::vector<Variant>& args, Variant& result) override;

private:
    std::shared_ptr<SheetWorkbook> activeWorkbook() const;
    void quit();

    std::shared_ptr<SheetAppState> m_state;
};
