/*
 * Uploads a folder's JPEG pictures to the site's listing pages, up to three per listing.
 * LoadFolder lists and sorts the pictures, reads the folder's first text file into Text, and
 * resets NextIndex and the upload history. Each UploadNext opens the picture page and sends the
 * pictures from NextIndex. Each picture goes through the browser's file dialog, driven by
 * keystrokes and the clipboard. Only pictures the page then shows move NextIndex on; those go to
 * the done subfolder. History records how far each upload moved NextIndex, so StepBack can move
 * one listing's pictures back and undo the advance.
 */
#include "app/commands/TUploadPic.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "automation/IECtrl.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StringList.h"
#include "platform/win/Clipboard.h"
#include "platform/win/MessagePump.h"
#include "platform/win/Windows.h"

// Appended to a picture's folder part, which already ends in "/", so the trailing "/" lets the
// file name follow directly.
const char* const DoneFolderName = "zzz.zzz/";
// Indexed by slot 0 to 2, which is why every upload caps the pictures per listing at three.
const char* const UploadInputNames[3] = { "ImageFile1", "ImageFile2", "ImageFile3" };

namespace {

constexpr const char* FileDialogTitle = "アップロードするファイルの選択";
// sendSlot gives up on the 62nd check that finds the browser not busy, after 61 waits of 50 ms,
// about three seconds.
constexpr int BusyPolls = 62;
constexpr int PasteTries = 27;
constexpr int ClipboardBufferChars = 259;

QString native(const AnsiString& path)
{
    return Cp932::toUnicode(path);
}

void message(const char* utf8)
{
    ShowMessage(QString::fromUtf8(utf8));
}

// A message followed by the pictures it is about, one per line.
void message(const char* utf8, const std::vector<AnsiString>& paths)
{
    QString text = QString::fromUtf8(utf8) + QStringLiteral("\n");
    for (const AnsiString& path : paths)
        text += QStringLiteral("\n") + native(path);
    ShowMessage(text);
}

// The names of the folder's ordinary files that match pattern (case
// ignored), in the order the directory yields them; hidden files (dot
// files), folders and special files are left out.
QStringList matchingFiles(const QString& folder, const QString& pattern)
{
    QStringList names;
    QDirIterator it(folder, { pattern }, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        names.push_back(it.fileName());
    }
    return names;
}

// The folder part of a path, with its trailing separator, and the name.
void splitPath(const AnsiString& path, AnsiString& folder, AnsiString& name)
{
    const std::size_t slash = path.rfind('/');
    // With no "/" the folder is empty and the whole path is the name; "a/b/c.jpg" gives "a/b/" and
    // "c.jpg".
    folder = slash == AnsiString::npos ? AnsiString() : path.substr(0, slash + 1);
    name = slash == AnsiString::npos ? path : path.substr(slash + 1);
}

} // namespace

TUploadPic::TUploadPic(IECtrl* browser)
    : Browser(browser)
    , Files(new TStringList)
    , History(nullptr)
    , HistoryAllocated(0)
    , HistoryDepth(0)
    , PerListing(0)
    , NextIndex(0)
    , BrowserWnd(0)
    , SendKey(nullptr)
    , TextFile(nullptr)
    , HasText(0)
    , Text {}
{
}

TUploadPic::~TUploadPic()
{
    if (HistoryAllocated)
        delete[] History;
    delete Files;
}

// NextIndex is left as it is; the next LoadFolder sets it to 0.
void TUploadPic::Reset()
{
    Folder.clear();
    Files->Clear();
    m_usable.clear();
    if (HistoryAllocated) {
        delete[] History;
        History = nullptr;
        HistoryAllocated = 0;
        HistoryDepth = 0;
    }
}

int TUploadPic::LoadFolder(AnsiString& first)
{
    if (Folder.empty()) {
        message("ディレクトリがセットされていません。");
        return -1;
    }
    // Folder itself loses one trailing "/", so "pics/" becomes "pics" and each file path gets
    // exactly one separator.
    if (Folder.back() == '/')
        Folder.pop_back();
    const QString folder = native(Folder);
    QStringList names = matchingFiles(folder, QStringLiteral("*.jpg"));
    if (names.isEmpty()) {
        message("JPEGファイルがありません。");
        return -1;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names the collator finds equal, such as "A.jpg" and "a.jpg", fall back to plain comparison,
    // so the order never depends on the directory.
    std::sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });

    Files->Clear();
    m_usable.clear();
    for (const QString& name : names) {
        const AnsiString bytes = Cp932::fromUnicode(name);
        Files->Add(Folder + "/" + bytes);
        // A name that does not come back unchanged from the 8-bit code page would give a path to
        // another file or to none, so it is marked unusable and HasPictures and UploadByDialog
        // refuse it.
        m_usable.push_back(Cp932::toUnicode(bytes) == name);
    }
    NextIndex = 0;
    // The list is known to be non-empty here, so element 0 exists.
    first = (*Files)[0];
    if (HistoryAllocated)
        delete[] History;
    // Holds one entry per successful upload, the number of pictures it moved NextIndex on.
    History = new int[Files->Count()];
    HistoryAllocated = 1;
    HistoryDepth = 0;

    const QStringList texts = matchingFiles(folder, QStringLiteral("*.txt"));
    HasText = 0;
    // Only the first .txt in directory order is read, with no sorting. With no text file, HasText
    // stays 0 and Text keeps whatever an earlier load put there.
    if (!texts.isEmpty())
        readTemplate(Folder + "/" + Cp932::fromUnicode(texts.front()));
    return 0;
}

void TUploadPic::readTemplate(const AnsiString& path)
{
    // At most one byte less than the buffer is read, so the cleared last byte keeps Text
    // NUL-terminated.
    std::memset(Text, 0, sizeof Text);
    TextFile = std::fopen(QFile::encodeName(native(path)).constData(), "rb");
    if (!TextFile)
        return;
    std::fread(Text, 1, sizeof Text - 1, TextFile);
    HasText = 1;
    std::fclose(TextFile);
    TextFile = nullptr;
}

// Covers pictures NextIndex to NextIndex+count-1 and stops at the list's end. It stops at the
// first unreadable, empty or non-JPEG file, after naming it.
int TUploadPic::checkPictures(int count)
{
    for (int i = NextIndex; i < NextIndex + count && i < Files->Count(); ++i) {
        QFile file(native((*Files)[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            message("次の画像を読み込めないため、送信しません。", { (*Files)[i] });
            return -1;
        }
        if (file.size() == 0) {
            message("次の画像は空のファイル（0バイト）のため、送信しません。", { (*Files)[i] });
            return -1;
        }
        // Every JPEG file starts with its start-of-image marker.
        if (!file.read(3).startsWith("\xFF\xD8\xFF")) {
            message("次のファイルはJPEG画像ではないため、送信しません。", { (*Files)[i] });
            return -1;
        }
    }
    return 0;
}

int TUploadPic::UploadNext(AnsiString& next)
{
    if (checkPictures(std::min(PerListing, 3)) == -1)
        return -1;
    if (Browser->GetElementsByTagName("INPUT") < 0) {
        message("LINKを取得できません。");
        return -1;
    }
    const int n = Browser->GetElementCount();
    if (n < 0) {
        message("INPUTタグの数が取得できません。");
        return -1;
    }
    const AnsiString entryCaption = Cp932::fromUtf8("画像登録画面へ");
    int entry = -1;
    // The first INPUT whose value is the entry button's caption is clicked to reach the picture
    // page.
    for (int i = 0; i < n && entry < 0; ++i)
        if (Browser->GetItemAttribute(i, "value") == entryCaption)
            entry = i;
    if (entry < 0) {
        message("ページが切り替わりません");
        return -1;
    }
    Browser->SelectItem(entry);
    ProcessMessages();
    SetForegroundWindow(BrowserWnd);
    Browser->ClickElement();

    // The difference from before is what History records and what StepBack later undoes.
    const int before = NextIndex;
    if (UploadByDialog() == -1)
        return -1;
    History[HistoryDepth] = NextIndex - before;
    ++HistoryDepth;
    // next is "" once every picture has been sent.
    next = NextIndex < Files->Count() ? (*Files)[NextIndex] : AnsiString();

    if (Browser->SubmitForm(1, 0) == -1) {
        message("送信エラーです");
        return -1;
    }
    // Unlike the dialog upload's own wait, any non-zero result counts as failure here.
    if (Browser->WaitBusy(20) != 0) {
        message("ページが切り替わりません");
        return -1;
    }
    return 0;
}

int TUploadPic::UploadByDialog()
{
    int sent = 0;
    // The break stops after the folder's last picture, so at the end fewer than PerListing go.
    // With 2 left and PerListing 3, slots 0 and 1 are sent and sent is 2.
    for (int slot = 0; slot < PerListing && slot < 3; ++slot) {
        const int index = NextIndex + slot;
        if (index >= Files->Count() || !m_usable[index])
            return -1; // the caller has checked the pictures with HasPictures
        if (sendSlot(slot, (*Files)[index]) == -1)
            return -1;
        ++sent;
        if (index == Files->Count() - 1)
            break;
    }
    Sleep(100);
    ProcessMessages();
    if (Browser->SubmitForm(0, 0) < 0) {
        message("送信エラーです。");
        return -1;
    }
    if (Browser->WaitBusy(120) < 0) {
        message("アップロードのタイムアウトです。");
        return -1;
    }
    // Only what the site stored counts as sent: a picture it refused (too
    // large, unreadable) stays the next one, in the picture folder.
    std::vector<AnsiString> refused;
    // The page numbers its slots from 1, hence slot+1.
    for (int slot = 0; slot < sent; ++slot)
        if (!pageShowsPicture(slot + 1))
            refused.push_back((*Files)[NextIndex + slot]);
    if (!refused.empty()) {
        message("次の画像をサイトが受け付けませんでした（大きすぎるか、読み込めない画像です）。\n"
                "画像は送信済みにしていません。",
            refused);
        return -1;
    }
    // A refusal above returns before this line, so the whole group stays next and is sent again as
    // a group.
    NextIndex += sent;
    std::vector<AnsiString> stayed;
    // Walks from the last sent picture back and inserts at the front, so stayed lists the pictures
    // in folder order. A failed move does not undo the advance.
    for (int i = NextIndex - 1; i >= NextIndex - sent; --i)
        if (!MoveUploadedFile((*Files)[i], 0))
            stayed.insert(stayed.begin(), (*Files)[i]);
    if (!stayed.empty())
        message("次の画像は送信しましたが、「zzz.zzz」フォルダへ移動できませんでした。\n"
                "画像フォルダに残っているため、フォルダを選び直すと再び送信されます。\n"
                "移動するか削除して下さい。",
            stayed);
    return 0;
}

bool TUploadPic::pageShowsPicture(int slot)
{
    // The picture page shows each stored picture as a thumbnail whose
    // address names its slot.
    if (Browser->GetElementsByTagName("IMG") != 0)
        return false;
    const int n = Browser->GetElementCount();
    const AnsiString mark = "slot=" + std::to_string(slot);
    for (int i = 0; i < n; ++i) {
        const AnsiString src = Browser->GetItemAttribute(i, "src");
        const std::size_t at = src.find(mark);
        // The next character must not be a digit, so "slot=1" does not match "slot=12".
        if (at != AnsiString::npos
            && (at + mark.size() == src.size()
                || !std::isdigit(static_cast<unsigned char>(src[at + mark.size()]))))
            return true;
    }
    return false;
}

int TUploadPic::sendSlot(int slot, const AnsiString& path)
{
    const char* input = UploadInputNames[slot];
    SetForegroundWindow(BrowserWnd);
    Browser->SetImeMode(0, input, false);
    Browser->FocusFormItem(0, input);
    Sleep(100);
    // Tab reaches the file input's browse button, space presses it: the
    // browser shows its file dialog and reports itself busy meanwhile.
    SetForegroundWindow(BrowserWnd);
    SendKey->SendKeys("{TAB}", true);
    Sleep(100);
    SetForegroundWindow(BrowserWnd);
    SendKey->SendKeys(" ", true);
    Sleep(200);
    for (int poll = 1; !Browser->IsBusy(); ++poll) {
        if (poll == BusyPolls)
            return -1;
        Sleep(50);
    }

    const HWND dialog = FindWindowByTitle(QString::fromUtf8(FileDialogTitle));
    if (dialog == 0) {
        message("ファイルアップロードのダイヤログボックスが表示されていません。");
        return -1;
    }
    // The path is pasted and Enter pressed; then the file-name field is
    // copied back. A dialog that took the file has closed, the copy does
    // not reach it and the clipboard keeps the path; one that did not
    // take it has emptied its field, and the copy empties the clipboard.
    const QString nativePath = native(path);
    for (int attempt = 0; attempt < PasteTries; ++attempt) {
        SetClipboardText(nativePath);
        SetForegroundWindow(dialog);
        Sleep(200);
        SendKey->SendKeys("^v{ENTER}", true);
        Sleep(50);
        SetForegroundWindow(dialog);
        SendKey->SendKeys("%N^c", true);
        // A non-empty clipboard after the copy means the dialog took the file, as explained above.
        if (!GetClipboardText().left(ClipboardBufferChars).isEmpty())
            return 0;
    }
    message("アップロードのタイムアウトです。");
    return -1;
}

char* TUploadPic::GetText()
{
    return Text;
}

// Returns 1, not -1, when nothing is left to undo. With NextIndex 6 and a last entry of 3,
// NextIndex becomes 3 and pictures 3, 4 and 5 move back. Failed moves are ignored.
int TUploadPic::StepBack(AnsiString& first)
{
    if (HistoryDepth == 0) {
        message("これ以上戻せません");
        return 1;
    }
    const int k = History[HistoryDepth - 1];
    NextIndex -= k;
    for (int i = NextIndex; i < NextIndex + k; ++i)
        MoveUploadedFile((*Files)[i], 1);
    first = (*Files)[NextIndex];
    --HistoryDepth;
    message("１出品分戻しました");
    return 0;
}

// Mode 0 creates the done folder when needed and moves the picture in; it fails when a file of
// that name is already there. Mode 1 moves it back only if it is in the done folder. Every other
// case reports true.
bool TUploadPic::MoveUploadedFile(AnsiString path, int mode)
{
    AnsiString folder, name;
    splitPath(path, folder, name);
    const QString done = native(folder + DoneFolderName);
    const QString moved = native(folder + DoneFolderName + name);
    const QString original = native(path);
    // QFile::rename never replaces an existing file.
    if (mode == 0) {
        if (!QFileInfo(done).isDir() && !QDir().mkdir(done))
            return false;
        return QFile::rename(original, moved);
    }
    if (mode == 1 && QFileInfo::exists(moved))
        return QFile::rename(moved, original);
    return true;
}

bool TUploadPic::HasPictures(int n)
{
    // n of 0 always passes; otherwise each of the next n pictures must be usable and still exist.
    if (Files->Count() - NextIndex < n)
        return false;
    for (int i = NextIndex; i < NextIndex + n; ++i)
        if (!m_usable[i] || !QFileInfo::exists(native((*Files)[i])))
            return false;
    return true;
}

AnsiString TUploadPic::GetFileName(int i)
{
    if (i < 0)
        return AnsiString();
    // "END" marks an index past the list; a negative index gives "".
    if (i > Files->Count() - 1)
        return "END";
    return (*Files)[i];
}
