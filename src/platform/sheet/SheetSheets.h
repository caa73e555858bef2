#pragma once

#include "platform/sheet/SheetDocument.h"
#include "platform/sheet/SheetObject.h"

// The worksheets of a workbook (Excel's Sheets): item(number or name), Count.
class SheetSheets : public SheetObject {
public:
    SheetSheets(std::shared_ptr<SheetOffice> office, std::shared_ptr<SheetDocument> document);

protected:
    bool tryGet(const std::string& name, const std::vector<Variant>& args, Variant& result) override;

private:
    std::shared_ptr<SheetDocument> m_document;
};
