#pragma once

#include "app/commands/BarSteps.h"
#include "automation/IECtrl.h"
#include "automation/TExcel.h"
#include "platform/vcl/AnsiString.h"
#include "platform/win/WinTypes.h"

class QDate;
class TStringList;

// The title collection of the bar: the auctions of one of the seller's
// three lists (current, ended with a winner, ended without a winner) are
// read page by page from the browser into a new workbook saved in the
// documents folder under the date and the list's name, which then is the
// bar's workbook. For the list with a winner the two price cells of each
// row are collected as well.
class TitleCollection {
public:
    // The bar window's own steps the collection uses.
    class Bar : public BarSteps {
    public:
        // The bar's window to the foreground.
        virtual void BringBarToFront() = 0;
        virtual void EnableCloseExcel() = 0;
        // The shell's special folder into path (a buffer of at least 260
        // bytes, left as it is when the folder cannot be had).
        virtual bool GetSpecialFolder(int csidl, char* path) = 0;
    };

    // The bar's members the collection reads and sets.
    struct Members {
        TExcel& Excel;
        int& ExcelOpen;
        IECtrl& Browser;
        HWND& BrowserWnd;
        TStringList*& SystemValues;
        // The row counter of the collection book.
        int& CurrentRow;
    };

    TitleCollection(Members members, Bar& bar);

    // The collection of the list chosen by the radio group's index (0
    // current, 1 with a winner, 2 without a winner).
    void ShuppinCollectionClick(int listIndex);

    // An item link: "." + the auction domain + "/jp/auction/" starts at
    // byte 20 of the address or earlier.
    static bool IsItemLink(const AnsiString& href);
    // The auction ID of a row's link (ItemAddress::AuctionId).
    static AnsiString AuctionId(const AnsiString& href);
    // The first price: cut at the first " 円", which takes the 100 bytes
    // from there with it.
    static AnsiString CutPrice(const AnsiString& text);
    // The book's path: folder, the date as yyyymmdd and the label.
    static AnsiString BookPath(const AnsiString& folder, const QDate& date, const AnsiString& label);

    static constexpr int MaxPathBytes = 259;
    static constexpr int PriceParentLevels = 10;
    static constexpr int PriceChildSteps = 4;
    static constexpr int PageSeconds = 10;

private:
    struct List;
    // The item links of the current element set into rows from
    // CurrentRow; gives whether any row was written.
    bool collectPage(int page, bool withPrices);
    // Columns F and G for the link `index` of the current element set.
    void collectPrices(int index);
    // The text of the first text node found within `steps` first-child
    // steps from node; false when there is none.
    bool firstText(Variant node, AnsiString& text);
    // Step 4 of the command up to the start: an open workbook saved and
    // closed in the Excel started before, or restart set when a new Excel
    // is needed; false ends the command (the office answers but cannot
    // save the open workbook, which stays open).
    bool reuseExcel(bool& restart);
    // A new Excel started; false ends the command (the driver told why).
    bool startExcel();
    // The book's path, or "" after telling why it cannot be saved.
    AnsiString bookPath(const AnsiString& label);
    // Saves the book again with the rows; false after telling the seller.
    bool saveRows(const AnsiString& path);
    bool officeGone() const;

    Members m;
    Bar& m_bar;
};
