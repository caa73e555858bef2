#pragma once

#include <cstdio>
#include <vector>

#include "platform/vcl/AnsiString.h"
#include "platform/win/WinTypes.h"

class IECtrl;
class TSendKeyKio;
class TStringList;

// The seller's picture folder and the sending of its pictures.
//
// The folder holds the JPEG pictures of every item to be listed, in the
// order of use (their names' order, case-insensitive), and optionally a
// description template (a "*.txt", its first 9999 bytes). Each listing
// uses the next PerListing pictures: they are sent through the site's
// picture page by opening the browser's file dialog for each picture slot
// with key strokes and pasting the picture's path into it, and then moved
// into the folder's done folder "zzz.zzz/", so that no picture is sent
// twice. The history of how many pictures each listing used lets the
// listings be stepped back, newest first, moving their pictures out of the
// done folder again.
//
// Paths are the program's 8-bit texts with "/" as separator; they are
// converted only where the file system is reached.
class TUploadPic {
public:
    explicit TUploadPic(IECtrl* browser);
    ~TUploadPic();
    TUploadPic(const TUploadPic&) = delete;
    TUploadPic& operator=(const TUploadPic&) = delete;

    // Forgets the folder, its pictures and the history (NextIndex stays
    // until the next load).
    void Reset();
    // Lists the pictures of Folder and reads its template; first: the first
    // picture. 0, or -1 after its message.
    int LoadFolder(AnsiString& first);
    // Sends the next PerListing pictures and leaves the picture page; next:
    // the picture after them, or "". 0, or -1 (after its message, except
    // when the browser never opened its file dialog).
    int UploadNext(AnsiString& next);
    // Fills the picture page's file inputs through the file dialog and
    // submits the page; on success the pictures are moved to the done
    // folder and NextIndex advances. 0 or -1.
    int UploadByDialog();
    char* GetText();
    // Undoes the last listing's pictures; first: the first of them. 0, or
    // 1 when there is nothing to undo.
    int StepBack(AnsiString& first);
    // Mode 0 moves the picture into the done folder, mode 1 back out of it;
    // false when a picture to be moved stays where it is.
    bool MoveUploadedFile(AnsiString path, int mode);
    // True when n pictures are left and all n can be read from the disk.
    bool HasPictures(int n);
    // Files[i]; "END" past the last picture, "" for a negative i.
    AnsiString GetFileName(int i);

    IECtrl* Browser;
    TStringList* Files;
    int* History;
    int HistoryAllocated;
    int HistoryDepth;
    int PerListing;
    int NextIndex;
    HWND BrowserWnd;
    AnsiString Folder;
    TSendKeyKio* SendKey;
    FILE* TextFile;
    int HasText;
    char Text[10000];

private:
    // Sets one picture slot's file through the dialog: 0, or -1 (after its
    // message when the dialog was seen).
    int sendSlot(int slot, const AnsiString& path);
    void readTemplate(const AnsiString& path);
    // 0 when each of the next count pictures is a JPEG file; else -1 after
    // a message naming the first that is not.
    int checkPictures(int count);
    // The picture page shown after an upload holds the picture of that
    // slot (1 to 3): the site stored it.
    bool pageShowsPicture(int slot);

    // Per entry of Files: false for a picture whose name the program's
    // code page cannot hold; such a picture is never sent.
    std::vector<bool> m_usable;
};

// "zzz.zzz/": the sub-folder of the picture folder that receives the
// pictures sent.
extern const char* const DoneFolderName;
// The names of the picture page's file inputs, one per picture slot.
extern const char* const UploadInputNames[3];
