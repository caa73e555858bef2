#pragma once

#include <functional>

#include <QDateTime>

#include "app/commands/BarSteps.h"
#include "app/commands/ListingStepBack.h"
#include "automation/IECtrl.h"
#include "automation/TExcel.h"
#include "platform/vcl/AnsiString.h"

// The last step of a listing: on the site's confirmation page the
// agree-and-list button is pressed, the completion page's item link is
// read, and the new auction's identifier, the time and the item address are
// written into the workbook row that the listing's upload used. The
// pressing alone is also the last step of a relisting form's fill.
class ListingConfirmation {
public:
    // The bar window's own steps these commands use.
    // HandleBrowserFailure gives ReconnectedBrowser for a browser gone (told,
    // attached or started again with its log-in) and ShownBrowserError for
    // another error (shown with its text).
    class Bar : public BarSteps, public ListingStepBack {
    public:
        // A cell write with the busy retry and its messages.
        virtual bool WriteExcelCell(int row, int col, const AnsiString& text) = 0;
        virtual void ShowPreview(const AnsiString& path) = 0;
    };

    // The bar's members these commands read and set.
    struct Members {
        IECtrl& Browser;
        TExcel& Excel;
        int& ExcelOpen;
        int& CurrentRow;
        int& StartRow;
        int& IdColumn;
        AnsiString& PreviewFile;
    };

    // After a browser failure on the confirmation page: the last listing's
    // pictures and row are stepped back (the exhibit), or left alone (a
    // relisting, whose page is not that listing's).
    enum class AfterFailure { StepBack, KeepListing };

    ListingConfirmation(Members members, Bar& bar);

    void ExhibitClick();
    // 0: the agree button was pressed; -1: not.
    int ConfirmListing(AfterFailure after = AfterFailure::StepBack);
    // The auction identifier from the completion page ("" when not found);
    // address: the item page's address ("" when not read).
    AnsiString ReadListedAuction(AnsiString& address);

    // The part of address after its last "/" (all of it without one).
    static AnsiString AuctionIdOf(const AnsiString& address);
    // "yyyy/mm/dd hh:nn:ss".
    static AnsiString ListingTimeText(const QDateTime& time);

    // The clock the write-back's time is taken from; tests set their own.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    static constexpr const char* AgreeText = "利用規約とガイドラインに同意して出品する";
    static constexpr const char* ItemLinkText = "このオークションの商品ページを見る";
    static constexpr int ReconnectedBrowser = 1;
    static constexpr int ShownBrowserError = 2;
    static constexpr int TimeColumn = 3;
    static constexpr int AddressColumn = 18;

private:
    // false: the identifier's cell could not be written.
    bool writeBack();

    Members m;
    Bar& m_bar;
};
