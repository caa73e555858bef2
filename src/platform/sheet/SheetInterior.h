#pragma once

#include "platform/sheet/SheetRange.h"

// The background of a range (Excel's Interior): ColorIndex from the
// standard 56-colour palette (-4142: no colour) and Color (0xBBGGRR).
class SheetInterior : public SheetObject {
public:
    SheetInterior(std::shared_ptr<SheetOffice> office, css::uno::Reference<css::sheet::XSpreadsheet> sheet,
        SheetRange::Place place);

    // The palette's colour (0xRRGGBB) of an index from 1 to 56; -1 otherwise.
    static sal_Int32 paletteColor(int index);
    // The index of the palette colour nearest to an 0xRRGGBB colour.
    static int paletteIndex(sal_Int32 rgb);

protected:
    bool tryGet(const std::string& name, const std::vector<Variant>& args, Variant& result) override;
    bool tryPut(const std::string& name, const std::vector<Variant>& args, const Variant& value) override;

private:
    css::uno::Reference<css::sheet::XSpreadsheet> m_sheet;
    SheetRange::Place m_place;
};
