#pragma once

#include "platform/sheet/SheetRange.h"

// The hyperlinks of a worksheet (Excel's Hyperlinks): Add(anchor, address
// [, subAddress, screenTip, textToDisplay]) makes the anchor's first cell a
// link (a URL field in the cell, which workbook files keep as a real
// hyperlink).
class SheetHyperlinks : public SheetObject {
public:
    SheetHyperlinks(std::shared_ptr<SheetOffice> office, std::shared_ptr<SheetDocument> document);

protected:
    bool tryCall(const std::string& name, const std::vector<Variant>& args, Variant& result) override;

private:
    std::shared_ptr<SheetDocument> m_document;
};
