/*
 * Uploads the next pictures of the chosen folder to the open listing page, then fills the page's
 * title, description and prices from the workbook's current row. UploadButtonClick makes its
 * checks in order (workbook attached, start row, listing page, Shift rewrite, pictures already on
 * the page) before it disables the bar and runs uploadLocked. uploadLocked sends the pictures
 * through TUploadPic, writes the row or the folder's text, and moves the pointer mark on to the
 * item set step. The commands share the bar's state through the Members references: CurrentRow,
 * LastTitle and LastDescription, PreviewFile and the uploader's NextIndex. The other handlers
 * choose or reset the picture folder, step one listing's pictures back, and show the next pictures
 * in the outside preview form while the thumbnail is pressed.
 */
#include "app/commands/PictureUpload.h"

#include <exception>

#include "app/commands/BrowserFailure.h"
#include "app/commands/ItemWorkbook.h"
#include "app/commands/TShuppinFields.h"
#include "app/commands/TUploadPic.h"
#include "automation/IECtrl.h"
#include "automation/TExcel.h"
#include "platform/ole/ErrorText.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StringList.h"
#include "platform/win/MessagePump.h"
#include "platform/win/Windows.h"

namespace {

void message(const char* utf8)
{
    ShowMessage(QString::fromUtf8(utf8));
}

// A cell's text without retry or message; a cell that cannot be read
// gives empty text.
AnsiString cellText(TExcel& excel, int row, int col)
{
    try {
        return excel.ReadCell(row, col).ToAnsi();
    } catch (...) {
        return AnsiString();
    }
}

} // namespace

PictureUpload::PictureUpload(Members members, Bar& bar)
    : m(members)
    , m_bar(bar)
{
}

// ---- the upload command ----------------------------------------------------

void PictureUpload::UploadButtonClick()
{
    if (ItemWorkbook::WorkbookDetached(m.Excel, m.ExcelOpen)) {
        // A listing made now would have no title, description or prices.
        ShowMessage(QString::fromUtf8(ItemWorkbook::AttachWorkbookText));
        return;
    }
    // While no start row has been chosen for the open workbook, the seller picks one first; a
    // cancelled choice (-1) ends the command before anything is sent, and the price column is
    // looked up only once a row has been picked.
    if (m.ExcelOpen == 1 && m.StartRowChosen == 0) {
        if (m_bar.SelectStartRow() == -1)
            return;
        m_bar.FindPriceColumn();
    }
    if (!onListingPage())
        return;
    // With Shift held nothing is uploaded: the last title and description this area wrote are put
    // into the form again.
    if (m_bar.ShiftHeld()) {
        rewriteLast();
        return;
    }
    if (pagePictures() != 0)
        return;

    // The controls stay disabled while the upload runs and are given back after the try block,
    // including after an error has been shown.
    m_bar.EnableControls(false);
    try {
        uploadLocked();
    } catch (const std::exception& error) {
        // An automation error a named-element call let through: shown as
        // the class library shows such errors, and the bar is given back.
        ShowUncaughtError(&error);
    }
    m_bar.EnableControls(true);
}

bool PictureUpload::onListingPage()
{
    TShuppinFields& fields = *m.ShuppinFields;
    const AnsiString startName = fields.GetFieldName(fields.StartPriceIndex);
    // The start price field marks a listing page; ErrorCode 0 means the lookup worked and the
    // field is simply absent, while any other code is a browser failure.
    if (m.Browser.ExistsByName(startName.c_str()))
        return true;
    if (m.Browser.ErrorCode == 0) {
        message("出品ページに移動してから行って下さい。");
        return false;
    }
    // After a reported failure the busy view is set back; in either case the pointer mark returns
    // to the category step, from which the seller starts again.
    if (m_bar.HandleBrowserFailure() == BrowserFailure::Reported)
        m_bar.SetBusyView(1);
    m_bar.MovePointerMark(BarSteps::Mark::Category);
    return false;
}

void PictureUpload::rewriteLast()
{
    const TShuppinFields& fields = *m.ShuppinFields;
    // Only a remembered, non-empty value is written; a failed title write ends the rewrite before
    // the description is tried.
    if (!m.LastTitle.empty() && m.Browser.SetFormValue(0, fields.TitleName, m.LastTitle) != 0) {
        message("商品名のセットに失敗しました");
        return;
    }
    if (!m.LastDescription.empty()
        && m.Browser.SetFormValue(0, fields.DescriptionName, m.LastDescription) != 0)
        message("商品説明のセットに失敗しました");
}

int PictureUpload::pagePictures()
{
    m.Browser.GetElementsByTagName("input"); // a failure shows in the count
    const int n = m.Browser.GetElementCount();
    if (n <= 0) {
        message("アップロード状況の確認に失敗しました。");
        return -1;
    }
    const AnsiString edit = Cp932::fromUtf8("画像の編集");
    // The first input whose value is the edit-pictures caption decides: if it is disabled the page
    // has no pictures yet (0); if it is enabled, pictures are already on it (1).
    for (int i = 0; i < n; ++i) {
        if (m.Browser.GetItemAttribute(i, "value") != edit)
            continue;
        if (m.Browser.GetItemFlag(i, "disabled"))
            return 0;
        message("既にアップロードされています。\n"
                "アップロードされている画像の登録を解除し、\n"
                "必要であれば、Kiotuの[画像を１出品分戻す]ボタンをクリックして下さい。");
        return 1;
    }
    return 0;
}

bool PictureUpload::uploadLocked()
{
    TUploadPic& pictures = *m.UploadPic;
    // An empty Folder means no folder has been chosen yet, so the dialog opens first; with a
    // folder, NextIndex equal to the file count means every picture has been used.
    if (pictures.Folder.empty()) {
        if (!chooseFolder())
            return false;
    } else if (pictures.NextIndex == pictures.Files->Count()) {
        message("これ以上画像がありません。");
        return false;
    }
    const int n = m_bar.PicturesPerListing();
    if (!pictures.HasPictures(n)) {
        message("画像が指定枚数に足りません。");
        return false;
    }

    // The busy view is 0 while the pictures are sent and 1 afterwards, whatever the result;
    // PerListing is set before UploadNext, and PreviewFile is cleared before it is handed over.
    m_bar.StayOnTop();
    m_bar.SetBusyView(0);
    m.PreviewFile.clear();
    pictures.PerListing = n;
    const int sent = pictures.UploadNext(m.PreviewFile);
    m_bar.SetBusyView(1);
    ProcessMessages();
    if (sent == -1) {
        message("画像のアップロードに失敗しました。");
        return false;
    }
    // The thumbnail keeps the pictures just sent until the listing is
    // finished.
    ProcessMessages();

    // With a workbook open, the row supplies the title, description and prices; without one, only
    // the folder's text becomes the description, and only when it has any. The pointer mark moves
    // on only when every write succeeded.
    if (m.ExcelOpen == 1) {
        if (!writeRow())
            return false;
    } else if (pictures.HasText == 1) {
        const AnsiString text = pictures.GetText();
        if (!writeValue(m.ShuppinFields->DescriptionName, text, "商品説明のセットに失敗しました。"))
            return false;
        m.LastDescription = text;
    }
    m_bar.MovePointerMark(BarSteps::Mark::ItemSet);
    return true;
}

bool PictureUpload::chooseFolder()
{
    TUploadPic& pictures = *m.UploadPic;
    AnsiString file;
    if (!m_bar.ChoosePicture(QString::fromUtf8(PictureFilter), file))
        return false;
    // The folder is taken from the chosen file, and the current folder is then set back to the
    // program's folder; a load result of -1 ends the command.
    pictures.Folder = ItemWorkbook::FileFolder(file);
    m_bar.SetCurrentFolder(m.ExeFolder);
    if (pictures.LoadFolder(m.PreviewFile) == -1)
        return false;
    m_bar.ShowPreview(m.PreviewFile);
    // The uploader gets the browser's window handle only after its folder has loaded.
    pictures.BrowserWnd = m.BrowserWnd;
    ProcessMessages();
    return true;
}

bool PictureUpload::writeValue(const AnsiString& name, const AnsiString& value, const char* failure)
{
    if (m.Browser.SetFormValue(0, name, value) == 0)
        return true;
    message(failure);
    return false;
}

bool PictureUpload::writeRow()
{
    TShuppinFields& fields = *m.ShuppinFields;
    AnsiString title;
    if (!m_bar.ReadExcelCell(m.CurrentRow, m.TitleColumn, title))
        return false;
    // A title longer than TitleLimit (60) by size() goes to the title dialog; only OK (1) replaces
    // it, so a cancelled dialog leaves the long title to be written unchanged.
    if (title.size() > static_cast<std::size_t>(TitleLimit)) {
        AnsiString corrected = title;
        if (m_bar.EditTitle(corrected, TitleLimit) == 1)
            title = corrected;
    }
    Sleep(100);
    m.Browser.WaitComplete(2); // the title is written whatever the page's state
    if (!writeValue(fields.TitleName, title, "商品名のセットに失敗しました。"))
        return false;
    // The row is coloured as used only once its title has reached the page, and LastTitle is kept
    // for the Shift rewrite.
    m.Excel.SetBackgroundColor(m.CurrentRow, UsedRowColour);
    m.LastTitle = title;

    if (m.UploadPic->HasText == 1) {
        AnsiString description;
        BuildDescription(description);
        if (!writeValue(fields.DescriptionName, description, "商品説明のセットに失敗しました。"))
            return false;
        m.LastDescription = description;
    }

    // PriceColumn -1 means no price column was found; otherwise the start price is read from that
    // column and the buy price from the next one (e.g. columns 5 and 6). An empty cell leaves the
    // page's field as it is.
    if (m.PriceColumn != -1) {
        AnsiString price;
        if (!m_bar.ReadExcelCell(m.CurrentRow, m.PriceColumn, price))
            return false;
        if (!price.empty()
            && !writeValue(
                fields.GetFieldName(fields.StartPriceIndex), price, "開始価格のセットに失敗しました。"))
            return false;
        if (!m_bar.ReadExcelCell(m.CurrentRow, m.PriceColumn + 1, price))
            return false;
        if (!price.empty()
            && !writeValue(
                fields.GetFieldName(fields.BuyPriceIndex), price, "即決価格のセットに失敗しました。"))
            return false;
    }

    // CurrentRow advances only after every write has succeeded, so a row that failed part-way is
    // used again by the next upload; the next title is shown without retry.
    ++m.CurrentRow;
    m_bar.ShowNextTitle(cellText(m.Excel, m.CurrentRow, m.TitleColumn));
    return true;
}

void PictureUpload::BuildDescription(AnsiString& description)
{
    description = m.UploadPic->GetText();
    // Offset 2 means the first "%%" takes the cell two columns right of the title: with the title
    // in column 2, the markers are filled from columns 4, 5, 6 and so on.
    int offset = 2;
    // Every search starts at the beginning again: a cell's own "%%" is
    // filled by the next cell.
    for (;;) {
        const std::size_t at = description.find("%%");
        if (at == AnsiString::npos)
            return;
        description.erase(at, 2);
        const AnsiString cell = cellText(m.Excel, m.CurrentRow, m.TitleColumn + offset);
        // An empty cell stops the filling: its own "%%" has already been erased, and any later
        // markers stay in the text.
        if (cell.empty())
            return;
        description.insert(at, cell);
        ++offset;
    }
}

// ---- the picture folder ----------------------------------------------------

void PictureUpload::UploadClearClick()
{
    TUploadPic& pictures = *m.UploadPic;
    AnsiString file;
    if (!m_bar.ChoosePicture(QString::fromUtf8(PictureFilter), file))
        return;
    // The uploader is reset before the new folder loads; the preview and the window handle are set
    // only when the load gives 0.
    pictures.Reset();
    pictures.Folder = ItemWorkbook::FileFolder(file);
    m_bar.SetCurrentFolder(m.ExeFolder);
    if (pictures.LoadFolder(m.PreviewFile) == 0) {
        m_bar.ShowPreview(m.PreviewFile);
        pictures.BrowserWnd = m.BrowserWnd;
    }
}

void PictureUpload::PreviousUploadClick()
{
    AnsiString first;
    // The thumbnail shows the path StepBack gives, and only when it succeeds (0).
    if (m.UploadPic->StepBack(first) == 0)
        m_bar.ShowPreview(first);
}

// ---- the preview of the next pictures ---------------------------------------

void PictureUpload::Image1MouseDown()
{
    TUploadPic& pictures = *m.UploadPic;
    if (pictures.Folder.empty())
        return;
    PreviewForm& form = m_bar.Preview();
    form.CreateForm();
    const int height = form.GetFormHeight();
    const QRect bar = m_bar.BarRect();
    // Above the bar, or below it when there is no room above.
    const int y = bar.top() < height ? bar.top() + bar.height() : bar.top() - height;
    const int x = bar.left() + m_bar.ThumbnailLeft() - 50;
    form.MoveForm(x, y);
    form.ShowForm();
    ProcessMessages();
    // Slots are filled from NextIndex on; the "END" path is still passed to its slot before the
    // loop stops, so the form sees where the pictures end.
    for (int slot = 0; slot < PreviewSlots; ++slot) {
        const AnsiString path = pictures.GetFileName(pictures.NextIndex + slot);
        form.SetPictureName(slot, path);
        if (path == "END")
            break;
    }
    form.DrawPicture();
}

void PictureUpload::Image1MouseUp()
{
    m_bar.Preview().CloseForm();
}
