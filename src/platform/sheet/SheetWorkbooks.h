#pragma once

#include "platform/sheet/SheetAppState.h"
#include "platform/sheet/SheetObject.h"

// The application's workbooks (Excel's Workbooks): Open(path), Add(),
// Count, item(number). Workbooks open into the application window while it
// shows no workbook, else into a window of their own.
class SheetWorkbooks : public SheetObject {
public:
    explicit SheetWorkbooks(std::shared_ptr<SheetAppState> state);

protected:
    bool tryGet(const std::string& name, const std::vector<Variant>& args, Variant& result) override;
    bool tryCall(const std::string& name, const std::vector<Variant>& args, Variant& result) override;

private:
    // url: a file URL, or the factory URL of a new workbook.
    Variant open(const rtl::OUString& url, const QString& path, bool readOnly);

    std::shared_ptr<SheetAppState> m_state;
};
