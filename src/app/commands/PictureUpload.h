#pragma once

#include <QRect>
#include <QString>

#include "app/commands/BarSteps.h"
#include "platform/vcl/AnsiString.h"
#include "platform/win/WinTypes.h"

class IECtrl;
class TExcel;
class TShuppinFields;
class TUploadPic;

// The upload area of the bar: the upload command, which sends the next
// pictures of the picture folder through the listing page's picture page
// and then writes the workbook row's title, description and prices into
// the page; choosing another picture folder; stepping one listing's
// pictures back; and the preview of the next pictures while the thumbnail
// is pressed.
class PictureUpload {
public:
    // The outside preview form: up to four pictures side by side, the path
    // "END" marking the end of the slots.
    class PreviewForm {
    public:
        virtual ~PreviewForm() = default;
        virtual void CreateForm() = 0;
        virtual int GetFormHeight() = 0;
        virtual void MoveForm(int x, int y) = 0;
        virtual void ShowForm() = 0;
        virtual void SetPictureName(int slot, const AnsiString& path) = 0;
        virtual void DrawPicture() = 0;
        virtual void CloseForm() = 0;
    };

    // The bar window's own steps these commands use.
    class Bar : public BarSteps {
    public:
        // The workbook's start row and price column (the workbook area's).
        virtual int SelectStartRow() = 0;
        virtual void FindPriceColumn() = 0;
        // A cell read with the busy retry; false after its message.
        virtual bool ReadExcelCell(int row, int col, AnsiString& text) = 0;
        virtual bool ShiftHeld() = 0;
        // The open dialog for a picture: false when cancelled.
        virtual bool ChoosePicture(const QString& filter, AnsiString& file) = 0;
        virtual void SetCurrentFolder(const AnsiString& folder) = 0;
        virtual void ShowPreview(const AnsiString& path) = 0;
        // The track bar's position: the pictures per listing.
        virtual int PicturesPerListing() = 0;
        // The bar stays above every other window from now on.
        virtual void StayOnTop() = 0;
        // The title dialog, shown modally with title and limit; gives its
        // modal result (1: OK, when title holds the corrected title).
        virtual int EditTitle(AnsiString& title, int limit) = 0;
        virtual void ShowNextTitle(const AnsiString& title) = 0;
        // The bar's window on the screen and the thumbnail's left edge in it.
        virtual QRect BarRect() = 0;
        virtual int ThumbnailLeft() = 0;
        virtual PreviewForm& Preview() = 0;
    };

    // The bar's members these commands read and set.
    struct Members {
        IECtrl& Browser;
        TExcel& Excel;
        TUploadPic*& UploadPic;
        TShuppinFields*& ShuppinFields;
        int& ExcelOpen;
        int& StartRowChosen;
        int& PriceColumn;
        int& CurrentRow;
        int& TitleColumn;
        AnsiString& LastTitle;
        AnsiString& LastDescription;
        AnsiString& PreviewFile;
        HWND& BrowserWnd;
        const AnsiString& ExeFolder;
    };

    PictureUpload(Members members, Bar& bar);

    void UploadButtonClick();
    // The description of CurrentRow: the folder's template with each "%%"
    // filled from the row's cells, from column D on.
    void BuildDescription(AnsiString& description);
    void UploadClearClick();
    void PreviousUploadClick();
    void Image1MouseDown();
    void Image1MouseUp();

    static constexpr const char* PictureFilter = "JPEG files (*.jpg)|*.JPG";
    static constexpr int TitleLimit = 60;
    static constexpr int UsedRowColour = 35;
    static constexpr int PreviewSlots = 4;

private:
    // The command from the busy lock on: false when it ended early (the
    // seller was told).
    bool uploadLocked();
    bool chooseFolder();
    bool writeRow();
    bool writeValue(const AnsiString& name, const AnsiString& value, const char* failure);
    // The start of the command: true when the page is a listing page.
    bool onListingPage();
    void rewriteLast();
    // 1: the page has pictures already (the seller was told), -1: its
    // inputs could not be counted (told), 0: none.
    int pagePictures();

    Members m;
    Bar& m_bar;
};
