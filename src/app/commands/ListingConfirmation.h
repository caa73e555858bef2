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
// written into the workbook row that the listing's upload used and saved
// at once. The pressing alone is also the last step of a relisting form's
// fill.
//
// Once the agree button was pressed the listing may exist on the site,
// whatever fails afterwards: it is never stepped back, and a failure tells
// the seller what to note or to check.
class ListingConfirmation {
public:
    // The bar window's own steps these commands use.
    // HandleBrowserFailure gives ReconnectedBrowser for a browser gone (told,
    // attached or started again with its log-in) and ShownBrowserError for
    // another error (shown with its text).
    class Bar : public BarSteps, public ListingStepBack {
    public:
        // The bar to the front, then Excel taken out of cell-edit mode (the
        // seller told first).
        virtual void FixExcelEditMode() = 0;
        virtual void ShowPreview(const AnsiString& path) = 0;
        // The uploader's next picture (0 without an uploader).
        virtual int NextPictureIndex() = 0;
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

    // "yyyy/mm/dd hh:nn:ss".
    static AnsiString ListingTimeText(const QDateTime& time);

    // True while the uploader's last pictures, or the workbook's last
    // listed row, are those of the listing whose agree button was pressed
    // last: nothing has been uploaded (or stepped back) since.
    bool LastPicturesAgreed() const;
    bool LastRowAgreed() const;

    // The clock the write-back's time is taken from; tests set their own.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    static constexpr const char* AgreeText = "利用規約とガイドラインに同意して出品する";
    static constexpr const char* ItemLinkText = "このオークションの商品ページを見る";
    static constexpr int ReconnectedBrowser = 1;
    static constexpr int ShownBrowserError = 2;
    static constexpr int TimeColumn = 3;
    static constexpr int AddressColumn = 18;

private:
    // Identifier, time and address into the listed row, then the workbook
    // saved; on a failure the seller is told what to note.
    void writeBack(const AnsiString& id, const AnsiString& address);
    // A write-back cell, retried while Excel rejects the call because the
    // seller is editing a cell; false after any other failure. asText: the
    // text stays text (never a formula, a number or a date).
    bool writeCell(int row, int col, const AnsiString& text, bool asText);
    void tellWriteBackFailed(
        bool saving, int row, const AnsiString& id, const AnsiString& time, const AnsiString& address);
    // The browser failed after the agree press: told as any browser
    // failure, and the listing said to be possibly made.
    void browserLostAfterAgree(const std::exception& error);
    // The agree was pressed and the page after it was not seen: the
    // listing may exist, and the seller checks before listing it again.
    void tellMaybeListed();

    Members m;
    Bar& m_bar;
    // The listing whose agree button was pressed last: CurrentRow and the
    // uploader's next picture at the press, and how many presses so far.
    int m_agreedRow = -1;
    int m_agreedPicture = -1;
    int m_agreePresses = 0;
};
