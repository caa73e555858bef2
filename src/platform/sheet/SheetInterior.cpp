/*
 * Serves Color and ColorIndex on a range's interior by reading and writing the cells' background
 * through the office. A background of none travels as -1 between background(), setBackground() and
 * the put path; Color values are converted between the automation byte order and the office's
 * 0xRRGGBB by swapRedBlue, and ColorIndex maps through the 56-entry palette, exactly on put and to
 * the nearest entry on get. Every office access runs in a lambda given to uno().call with copies
 * of the sheet and place.
 */
#include "platform/sheet/SheetInterior.h"

#include <climits>

#include <com/sun/star/beans/XPropertySet.hpp>

using namespace css;

namespace {

constexpr int NoColour = -4142;
constexpr int AutomaticColour = -4105;

// The standard palette, index 1 first.
constexpr sal_Int32 Palette[56] = {
    0x000000,
    0xFFFFFF,
    0xFF0000,
    0x00FF00,
    0x0000FF,
    0xFFFF00,
    0xFF00FF,
    0x00FFFF,
    0x800000,
    0x008000,
    0x000080,
    0x808000,
    0x800080,
    0x008080,
    0xC0C0C0,
    0x808080,
    0x9999FF,
    0x993366,
    0xFFFFCC,
    0xCCFFFF,
    0x660066,
    0xFF8080,
    0x0066CC,
    0xCCCCFF,
    0x000080,
    0xFF00FF,
    0xFFFF00,
    0x00FFFF,
    0x800080,
    0x800000,
    0x008080,
    0x0000FF,
    0x00CCFF,
    0xCCFFFF,
    0xCCFFCC,
    0xFFFF99,
    0x99CCFF,
    0xFF99CC,
    0xCC99FF,
    0xFFCC99,
    0x3366FF,
    0x33CCCC,
    0x99CC00,
    0xFFCC00,
    0xFF9900,
    0xFF6600,
    0x666699,
    0x969696,
    0x003366,
    0x339966,
    0x003300,
    0x333300,
    0x993300,
    0x993366,
    0x333399,
    0x333333,
};

sal_Int32 swapRedBlue(sal_Int32 colour)
{
    // Swaps the lowest and third bytes and drops the top one: 0x123456 becomes 0x563412, and
    // swapping twice gives back the low 24 bits.
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

void setBackground(
    const uno::Reference<sheet::XSpreadsheet>& sheet, const SheetRange::Place& place, sal_Int32 rgb)
{
    uno::Reference<beans::XPropertySet> properties(SheetRange::resolve(sheet, place), uno::UNO_QUERY_THROW);
    // A negative value makes the background transparent and leaves CellBackColor as it was.
    if (rgb < 0)
        properties->setPropertyValue("IsCellBackgroundTransparent", uno::Any(true));
    else
        properties->setPropertyValue("CellBackColor", uno::Any(rgb));
}

// The background as 0xRRGGBB, -1 for none.
sal_Int32 background(const uno::Reference<sheet::XSpreadsheet>& sheet, const SheetRange::Place& place)
{
    uno::Reference<beans::XPropertySet> properties(SheetRange::resolve(sheet, place), uno::UNO_QUERY_THROW);
    bool transparent = false;
    properties->getPropertyValue("IsCellBackgroundTransparent") >>= transparent;
    sal_Int32 rgb = -1;
    properties->getPropertyValue("CellBackColor") >>= rgb;
    // Transparency wins over CellBackColor; when CellBackColor cannot be read as an integer, rgb
    // stays -1.
    return transparent ? -1 : rgb;
}

} // namespace

SheetInterior::SheetInterior(
    std::shared_ptr<SheetOffice> office, uno::Reference<sheet::XSpreadsheet> sheet, SheetRange::Place place)
    : SheetObject(std::move(office))
    , m_sheet(std::move(sheet))
    , m_place(std::move(place))
{
}

sal_Int32 SheetInterior::paletteColor(int index)
{
    // Indexes outside 1..56 give -1, the same value that means no colour, so tryPut checks for it
    // before using the result.
    return index >= 1 && index <= 56 ? Palette[index - 1] : -1;
}

int SheetInterior::paletteIndex(sal_Int32 rgb)
{
    // Nearest by squared distance over red, green and blue; the strict comparison keeps the lower
    // index on a tie, and the first entry always replaces LONG_MAX.
    int best = 1;
    long bestDistance = LONG_MAX;
    for (int i = 0; i < 56; ++i) {
        long dr = ((rgb >> 16) & 0xFF) - ((Palette[i] >> 16) & 0xFF);
        long dg = ((rgb >> 8) & 0xFF) - ((Palette[i] >> 8) & 0xFF);
        long db = (rgb & 0xFF) - (Palette[i] & 0xFF);
        long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i + 1;
        }
    }
    return best;
}

bool SheetInterior::tryGet(const std::string& name, const std::vector<Variant>&, Variant& result)
{
    auto sheet = m_sheet;
    auto place = m_place;
    if (memberIs(name, "ColorIndex")) {
        result = uno().call([sheet, place] {
            sal_Int32 rgb = background(sheet, place);
            // No background reads as NoColour; a colour outside the palette reads as its nearest
            // index, so setting Color and reading ColorIndex need not round-trip.
            return Variant(rgb < 0 ? NoColour : paletteIndex(rgb));
        });
        return true;
    }
    if (memberIs(name, "Color")) {
        result = uno().call([sheet, place] {
            sal_Int32 rgb = background(sheet, place);
            // No background reads as 0xFFFFFF, which is the same in either byte order.
            return Variant(static_cast<int>(swapRedBlue(rgb < 0 ? 0xFFFFFF : rgb)));
        });
        return true;
    }
    return false;
}

bool SheetInterior::tryPut(const std::string& name, const std::vector<Variant>&, const Variant& value)
{
    // Stays -1 for NoColour and AutomaticColour, which makes the background transparent.
    sal_Int32 rgb = -1;
    if (memberIs(name, "ColorIndex")) {
        int index = value.ToInt();
        if (index != NoColour && index != AutomaticColour) {
            rgb = paletteColor(index);
            // Any other index outside 1..56 raises instead of being clamped.
            if (rgb < 0)
                fail(QStringLiteral("Unable to set the ColorIndex property to %1").arg(index));
        }
    } else if (memberIs(name, "Color")) {
        // Only the low 24 bits are kept, so a negative Color is masked rather than clearing the
        // background; 0x0000FF goes to the office as 0xFF0000.
        rgb = swapRedBlue(value.ToInt() & 0xFFFFFF);
    } else {
        return false;
    }
    auto sheet = m_sheet;
    auto place = m_place;
    // Runs also when rgb is -1, to make the range transparent.
    uno().call([sheet, place, rgb] {
        setBackground(sheet, place, rgb);
        return Variant();
    });
    return true;
}
