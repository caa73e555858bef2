// The upload area's place in the bar: the picture open dialog, the title
// dialog, the preview form of the preview library, and the handlers, which
// forward to PictureUpload.

#include "app/TMain.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>

#include "app/AreaMembers.h"
#include "app/TMainSteps.h"
#include "app/TTitleEdit1.h"
#include "app/commands/ItemWorkbook.h"
#include "app/commands/PictureUpload.h"
#include "libs/tolmex/ZQ.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/FileDialog.h"
#include "platform/vcl/IniFile.h"

namespace {

// The preview form of the preview library.
class TolmexPreview : public PictureUpload::PreviewForm {
public:
    // Each method forwards to the matching ZQ_ function of the preview library with no checks of
    // its own.
    void CreateForm() override { ZQ_CreateForm(); }
    int GetFormHeight() override { return ZQ_GetFormHeight(); }
    void MoveForm(int x, int y) override { ZQ_MoveForm(x, y); }
    void ShowForm() override { ZQ_ShowForm(); }
    // c_str hands over the path's CP932 bytes as they are; the slot number is passed through
    // unchanged.
    void SetPictureName(int slot, const AnsiString& path) override { ZQ_SetPictureName(slot, path.c_str()); }
    void DrawPicture() override { ZQ_DrawPicture(); }
    void CloseForm() override { ZQ_CloseForm(); }
};

} // namespace

class TMainUploadBar : public TMainSteps<PictureUpload::Bar> {
public:
    using TMainSteps::TMainSteps;

    int SelectStartRow() override { return m_main.SelectStartRow(); }
    void FindPriceColumn() override { m_main.FindPriceColumn(); }
    bool ReadExcelCell(int row, int col, AnsiString& text) override
    {
        // Returns TMain::ReadExcelCell's own result, which fills text.
        return m_main.ReadExcelCell(row, col, text);
    }
    // queryKeyboardModifiers reads the keyboard as it is now, not as it was at the last event, so
    // Shift counts while it is held at the moment of the call.
    bool ShiftHeld() override { return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; }
    bool ChoosePicture(const QString& filter, AnsiString& file) override
    {
        return m_main.ExecuteOpenDialog2(filter, file);
    }
    // The folder is held as CP932 bytes, while QDir wants Unicode, hence the conversion.
    void SetCurrentFolder(const AnsiString& folder) override { QDir::setCurrent(Cp932::toUnicode(folder)); }
    void ShowPreview(const AnsiString& path) override { m_main.ShowPreview(path); }
    // TrackBar1's range is 0 to 3 (buildUploadPanel), so this is never more than 3.
    int PicturesPerListing() override { return m_main.TrackBar1->value(); }
    void StayOnTop() override
    {
        // Already on top: nothing to do, and the window is not hidden and shown again.
        if (m_main.windowFlags() & Qt::WindowStaysOnTopHint)
            return;
        // Changing window flags hides a shown widget in Qt, so show() must follow or the bar would
        // vanish.
        m_main.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        m_main.show();
    }
    int EditTitle(AnsiString& title, int limit) override { return m_main.ExecuteTitleEdit(title, limit); }
    void ShowNextTitle(const AnsiString& title) override
    {
        m_main.NextTitleLabel->setText(Cp932::toUnicode(title));
    }
    // frameGeometry is in screen coordinates, taken from the bar window itself.
    QRect BarRect() override { return m_main.frameGeometry(); }
    // Both offsets are relative to their parents, so the sum is measured from MainPanel's left
    // edge: 160 + 150 = 310 with the built layout, MainPanel itself starting 40 pixels into the
    // bar.
    int ThumbnailLeft() override { return m_main.UploadPanel->x() + m_main.Image1->x(); }
    // The preview form object is a member of this bar, so it lasts as long as TMainUploadBar does.
    PictureUpload::PreviewForm& Preview() override { return m_preview; }

private:
    TolmexPreview m_preview;
};

PictureUpload::Members PictureUploadMembers(TMain& main)
{
    // Braced initialisation fills PictureUpload::Members in the order of its declared fields, so
    // this list must follow that order.
    return { main.Browser, main.Excel, main.UploadPic, main.ShuppinFields, main.ExcelOpen,
        main.StartRowChosen, main.PriceColumn, main.CurrentRow, main.TitleColumn, main.LastTitle,
        main.LastDescription, main.PreviewFile, main.BrowserWnd, main.ExeFolder };
}

PictureUpload& TMain::pictureUpload()
{
    if (!m_pictureUpload) {
        auto bar = std::make_shared<TMainUploadBar>(*this);
        // Built on first use and kept in m_uploadBar, since PictureUpload only holds a reference
        // to it.
        m_uploadBar = bar;
        m_pictureUpload = std::make_shared<PictureUpload>(PictureUploadMembers(*this), *bar);
    }
    return *m_pictureUpload;
}

void TMain::ConnectUploadCommands()
{
    connect(UploadButton, &QPushButton::clicked, this, [this] { UploadButtonClick(UploadButton); });
    connect(UploadClear, &QPushButton::clicked, this, [this] { UploadClearClick(UploadClear); });
    connect(PreviousUpload, &QPushButton::clicked, this, [this] { PreviousUploadClick(PreviousUpload); });
    // The filter sends Image1's presses and releases to Image1MouseDown and Image1MouseUp in
    // eventFilter, which swallows them.
    Image1->installEventFilter(this);
}

// The picture dialog opens where the pictures are: in the folder of the
// picture chosen last (kept in System.ini), else in the data folder's
// "pictures" folder when there is one.
bool TMain::ExecuteOpenDialog2(const QString& filter, AnsiString& file)
{
    AnsiString folder;
    try {
        // An empty default means no folder was kept.
        folder = TIniFile(SystemIniPath).ReadString("SYSTEM", "PICTURE_DIR", "");
    } catch (...) {
        folder.clear(); // an unreadable file: no folder kept
    }
    // A kept folder that no longer exists falls back too: the data folder's pictures folder with a
    // trailing slash if it exists, else an empty folder, leaving the start place to FileDialog.
    if (folder.empty() || !QFileInfo(Cp932::toUnicode(folder)).isDir())
        folder = QFileInfo(Cp932::toUnicode(DataFolder + "pictures")).isDir() ? DataFolder + "pictures/" : "";
    // A cancelled dialog returns before anything is written to System.ini.
    if (!FileDialog::current().chooseOpenFile(folder, filter, file))
        return false;
    try {
        TIniFile ini(SystemIniPath);
        const AnsiString chosen = ItemWorkbook::FileFolder(file);
        // Written only when the folder differs from the stored one, so picking from the same
        // folder again leaves the file untouched; an empty folder is never stored.
        if (!chosen.empty() && chosen != ini.ReadString("SYSTEM", "PICTURE_DIR", ""))
            ini.WriteString("SYSTEM", "PICTURE_DIR", chosen);
    } catch (...) {
        // not kept; nothing to tell
    }
    return true;
}

int TMain::ExecuteTitleEdit(AnsiString& title, int limit)
{
    TTitleEdit1 dialog(parentWidget());
    dialog.Title = title;
    dialog.Limit = limit;
    // exec runs the dialog modally and returns its result code, which the caller gets unchanged.
    const int result = dialog.exec();
    // Only OK copies the edited title back; any other result leaves the caller's title as it came.
    if (result == TTitleEdit1::mrOk)
        title = dialog.Title;
    return result;
}

void TMain::ShowJpeg(QLabel* image, const AnsiString& path, Qt::AspectRatioMode mode)
{
    // Read as JPEG whatever the name says; anything else gives a blank.
    const QImage picture = path.empty() ? QImage() : QImageReader(Cp932::toUnicode(path), "jpeg").read();
    // An empty path, a missing file and a file that is not JPEG all end here alike.
    if (picture.isNull()) {
        image->clear();
        return;
    }
    // Scaled to the label's size with the given mode: with KeepAspectRatio a 900×600 picture in
    // the 90×90 Image1 becomes 90×60.
    image->setPixmap(QPixmap::fromImage(picture.scaled(image->size(), mode, Qt::SmoothTransformation)));
}

void TMain::UploadButtonClick(TObject*)
{
    pictureUpload().UploadButtonClick();
}

void TMain::BuildDescription(AnsiString& description)
{
    pictureUpload().BuildDescription(description);
}

void TMain::UploadClearClick(TObject*)
{
    pictureUpload().UploadClearClick();
}

void TMain::PreviousUploadClick(TObject*)
{
    pictureUpload().PreviousUploadClick();
}

void TMain::Image1MouseDown(TObject*)
{
    // Reached from eventFilter when Image1 is pressed; the release goes to Image1MouseUp the same
    // way.
    pictureUpload().Image1MouseDown();
}

void TMain::Image1MouseUp(TObject*)
{
    pictureUpload().Image1MouseUp();
}
