#pragma once

#include "app/commands/BarSteps.h"
#include "app/commands/ListingStepBack.h"
#include "automation/TExcel.h"
#include "platform/vcl/AnsiString.h"
#include "platform/win/WinTypes.h"

class IECtrl;
class TShuppinFields;

// The listing fill area of the bar: the item set, which fills the open
// listing form from the item workbook's row (adding bank and payment rows
// first), and the fill of a relisting form, each with the prices the bar's
// controls give and the closing slot of the time sway.
class ListingFill {
public:
    // The prices of a listing as the bar's controls give them.
    struct Prices {
        int source = 0; // 0: the bar's preset rows, 1: the workbook
        AnsiString start; // of the chosen preset row ("" for none)
        AnsiString buy;
        bool buyIsStart = false; // "即決" checked: buy-now at the start price
    };
    // The relisting price panel.
    struct RelistPrices {
        bool panel = false; // the panel is open
        int source = 0; // 0: the panel's prices, 1: the listing's own
        AnsiString start;
        AnsiString buy;
        bool buyIsStart = false;
    };

    class Bar : public BarSteps, public ListingStepBack {
    public:
        // The slot of this listing (moves the time sway on).
        virtual void NextClosingSlot(int& date, int& hour) = 0;
        // Both a closing date and a closing hour are chosen.
        virtual bool ClosingChosen() = 0;
        virtual void SideButtonClick() = 0;
        virtual Prices ListingPrices() = 0;
        virtual RelistPrices RelistingPrices() = 0;
        // 0: the form is sent at once, 1: the seller sends it.
        virtual int SendSelection() = 0;
        // Presses the confirmation page's agree button: 0 pressed, -1 not;
        // after a browser failure the last listing is stepped back unless
        // stepBackOnFailure is false.
        virtual int ConfirmListing(bool stepBackOnFailure) = 0;
    };

    struct Members {
        IECtrl& Browser;
        HWND& BrowserWnd;
        TShuppinFields*& ShuppinFields;
        int& PriceColumn;
        int& CurrentRow;
        int& StartRow;
        const int& ViewState;
        const TExcel& Excel;
        const int& ExcelOpen;
    };

    ListingFill(Members members, Bar& bar);

    void SetShuppinClick();
    // 0 listing, 1 relisting: 0 done, -1 stopped (the seller was told).
    int FillListingForm(int mode);
    // Presses the add-row button `id` up to count times; the presses made.
    int AddFormBlocks(const char* id, int count);

private:
    void itemSet();
    void itemSetBrowserFailure();
    bool writePrices(int mode, int form);

    Members m;
    Bar& m_bar;
};
