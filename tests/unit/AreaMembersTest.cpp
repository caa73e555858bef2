// The wiring of the bar's areas: every reference an area works on is the
// bar's member of the same name. The members are filled by position, so
// two references of one type in each other's place would compile.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QTimer>

#include "app/AreaMembers.h"
#include "app/TMain.h"

namespace {

// One reference of an area and the bar member it must be bound to.
struct Binding {
    const char* name;
    // Taking the address of a reference yields the address of the object it is bound to, so this
    // is what the area really uses.
    const void* reference;
    // The address of the bar's member of the same name. It equals reference only when the factory
    // bound the area to that very member.
    const void* member;
};

// The reference `name` of `members` and the bar's member of that name.
#define BINDING(members, name)                                                                               \
    Binding                                                                                                  \
    {                                                                                                        \
#name, &(members).name, &main.name                                                                   \
    }

// The bindings of one area; `size` is its members struct's, which holds
// one reference for each binding listed when none is left out.
struct Area {
    // Passed to SCOPED_TRACE so that a failure names its area.
    const char* name;
    // The check below counts each reference field as sizeof(void*) with no padding. So
    // AccountLogin's six bindings require its Members to be 6 * sizeof(void*) bytes.
    std::size_t size;
    // Builds the area's Members from the live TMain through the real factory, then pairs each
    // field with main's member.
    std::function<std::vector<Binding>(TMain&)> bindings;
};

} // namespace

// One table drives every area. A swapped argument in any factory shows up as two address
// mismatches, and a forgotten field shows up as a size mismatch.
TEST(AreaMembers, EachReferenceIsTheBarMemberOfItsName)
{
    // The form tables are set up before TMain is built and freed after the loop. The test uses
    // only EXPECT checks, which never return early, so the free is always reached.
    InitMainFormTables();
    TMain main;
    // Stopped so that Timer1 cannot fire while the test runs.
    main.Timer1->stop();

    const Area areas[] = {
        { "AccountLogin", sizeof(AccountLogin::Members),
            [](TMain& main) {
                // Copying Members keeps its references bound to main's members, so the addresses
                // taken here stay valid after the lambda returns.
                const AccountLogin::Members m = AccountLoginMembers(main);
                return std::vector<Binding> { BINDING(m, Browser), BINDING(m, BrowserAttached),
                    BINDING(m, BrowserWnd), BINDING(m, SystemValues), BINDING(m, SystemIniPath),
                    BINDING(m, DataFolder) };
            } },
        { "CategoryNavigation", sizeof(CategoryNavigation::Members),
            [](TMain& main) {
                const CategoryNavigation::Members m = CategoryNavigationMembers(main);
                // Timer2 is written out by hand because the area refers to the timer object
                // itself. Its address is therefore compared with the pointer value main.Timer2,
                // not with the address of that pointer member.
                return std::vector<Binding> { BINDING(m, Browser), BINDING(m, BrowserWnd),
                    BINDING(m, SystemValues), BINDING(m, LastCategory), BINDING(m, SendKey),
                    Binding { "Timer2", &m.Timer2, main.Timer2 } };
            } },
        { "ClosingLists", sizeof(ClosingLists::Members),
            [](TMain& main) {
                const ClosingLists::Members m = ClosingListsMembers(main);
                // Timer3 is likewise compared with the object that main.Timer3 points to.
                return std::vector<Binding> { BINDING(m, Slots), BINDING(m, ClosingDateCount),
                    BINDING(m, SwayState), Binding { "Timer3", &m.Timer3, main.Timer3 } };
            } },
        { "ItemWorkbook", sizeof(ItemWorkbook::Members),
            [](TMain& main) {
                const ItemWorkbook::Members m = ItemWorkbookMembers(main);
                // Thirteen bindings, so ItemWorkbook's Members must be 13 * sizeof(void*) bytes.
                return std::vector<Binding> { BINDING(m, Excel), BINDING(m, ExcelOpen),
                    BINDING(m, CurrentRow), BINDING(m, StartRow), BINDING(m, TitleColumn),
                    BINDING(m, IdColumn), BINDING(m, PriceColumn), BINDING(m, StartRowChosen),
                    BINDING(m, LastTitle), BINDING(m, SavedCloseExcelEnabled), BINDING(m, SystemIniPath),
                    BINDING(m, ExeFolder), BINDING(m, SendKey) };
            } },
        { "ListingConfirmation", sizeof(ListingConfirmation::Members),
            [](TMain& main) {
                const ListingConfirmation::Members m = ListingConfirmationMembers(main);
                return std::vector<Binding> { BINDING(m, Browser), BINDING(m, Excel), BINDING(m, ExcelOpen),
                    BINDING(m, CurrentRow), BINDING(m, StartRow), BINDING(m, IdColumn),
                    BINDING(m, PreviewFile) };
            } },
        { "ListingFill", sizeof(ListingFill::Members),
            [](TMain& main) {
                const ListingFill::Members m = ListingFillMembers(main);
                return std::vector<Binding> { BINDING(m, Browser), BINDING(m, BrowserWnd),
                    BINDING(m, ShuppinFields), BINDING(m, PriceColumn), BINDING(m, CurrentRow),
                    BINDING(m, StartRow), BINDING(m, ViewState), BINDING(m, Excel), BINDING(m, ExcelOpen) };
            } },
        { "PictureUpload", sizeof(PictureUpload::Members),
            [](TMain& main) {
                const PictureUpload::Members m = PictureUploadMembers(main);
                // Fourteen bindings, the longest list. Order here need not follow the struct; only
                // the count and each address matter.
                return std::vector<Binding> { BINDING(m, Browser), BINDING(m, Excel), BINDING(m, UploadPic),
                    BINDING(m, ShuppinFields), BINDING(m, ExcelOpen), BINDING(m, StartRowChosen),
                    BINDING(m, PriceColumn), BINDING(m, CurrentRow), BINDING(m, TitleColumn),
                    BINDING(m, LastTitle), BINDING(m, LastDescription), BINDING(m, PreviewFile),
                    BINDING(m, BrowserWnd), BINDING(m, ExeFolder) };
            } },
        { "Relisting", sizeof(Relisting::Members),
            [](TMain& main) {
                const Relisting::Members m = RelistingMembers(main);
                return std::vector<Binding> { BINDING(m, Browser), BINDING(m, ViewState),
                    BINDING(m, SystemValues), BINDING(m, DoneIDs), BINDING(m, DoneCount),
                    BINDING(m, StopBulk) };
            } },
        { "TitleCollection", sizeof(TitleCollection::Members),
            [](TMain& main) {
                const TitleCollection::Members m = TitleCollectionMembers(main);
                return std::vector<Binding> { BINDING(m, Excel), BINDING(m, ExcelOpen), BINDING(m, Browser),
                    BINDING(m, BrowserWnd), BINDING(m, SystemValues), BINDING(m, CurrentRow) };
            } },
    };
    for (const Area& area : areas) {
        SCOPED_TRACE(area.name);
        const std::vector<Binding> bindings = area.bindings(main);
        // Catches a field added to a Members struct but left out of this table. For example, seven
        // pointer-sized fields against six bindings give 56 against 48 bytes on a 64-bit build.
        EXPECT_EQ(area.size, bindings.size() * sizeof(void*)) << "a reference is left out of the list";
        // Two references of one type swapped in a factory still compile, but they fail here under
        // both names.
        for (const Binding& b : bindings)
            EXPECT_EQ(b.reference, b.member) << b.name << " is bound to another member";
    }
    FreeMainFormTables();
}
