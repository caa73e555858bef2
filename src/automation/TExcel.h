#pragma once

#include <QString>

#include "platform/ole/HResult.h"
#include "platform/ole/OleError.h"
#include "platform/ole/Variant.h"
#include "platform/vcl/AnsiString.h"
#include "platform/win/WinTypes.h"

// Drives one running Excel through late-bound automation calls: start,
// open or create a workbook, choose the current sheet, read and write
// cells, hyperlinks, row colours, column properties, save, close, quit.
// It knows nothing of the workbooks' layouts.
//
// Error convention: most operations clear ErrorCode/ErrorMessage at entry;
// an automation error (also one raised by a call on an empty value) is
// recorded there and the failure value returned, without a message.
class TExcel {
public:
    TExcel();

    int Startup();
    int OpenFile(const char* path);
    int OpenNewBook();
    int OpenNewSheets();
    void SetSheetNo(int number);
    int SetActiveSheet();
    int WriteToCell(int row, int col, AnsiString text);
    // Writes text that stays exactly that text: never a formula, a number
    // or a date ("=1+1", "0123", "1/2" and "TRUE" included).
    int WriteTextToCell(int row, int col, AnsiString text);
    int WriteToHyperlinkCell(int row, int col, AnsiString url);
    Variant ReadCell(int row, int col);
    int SetBackgroundColor(int row, int colorIndex);
    int Quit();
    int LiveCheck();
    int CloseBook();
    int GetRowNumber();
    int GetColNumber();
    int SaveAs(const char* path);
    int GetTitlebarText();
    int SetCellProperty(int row, int col, const char* name, const char* value);
    int SetColProperty(int col, const char* name, const char* value);
    int SetEditInCellProperty(bool on);
    int SetWindowStateNormal();
    int GetWindowState();
    // 1 when the open workbook cannot be saved to its file (opened
    // read-only: write-protected, or in use by another office), 0 when it
    // can; -1 on failure.
    int GetReadOnly();
    // 1 when Excel answers a short call now, also after a call it left
    // unanswered before (it then counts as answering again); -1 when it
    // does not answer or has ended.
    int GetReady();
    // 1 when the open workbook has no changes since it was last saved, 0
    // when it has; -1 on failure (no workbook open, or Excel gone).
    int GetSaved();
    // The open workbook's file name ("" on failure).
    AnsiString GetBookName();
    // Closes the open workbook without saving it (for one that has no
    // changes but cannot be saved).
    int DiscardBook();
    // Lets go of an Excel that has ended or does not answer, without a
    // call: the values are emptied and Started is 0.
    void Release();

    // Window state "normal" and the colour index for no colour.
    static constexpr int xlNormal = -4143;
    static constexpr int xlColorIndexNone = -4142;
    // The highest colour index passed to Excel.
    static constexpr int MaxColorIndex = 56;

    // The A1 address of a cell of columns 1 to 26 ("E12").
    static AnsiString CellAddress(int row, int col);

private:
    void clearError();
    void recordError(const EOleSysError& error);
    // Runs one automation step with the error fields reset first; an
    // automation error is recorded and gives -1.
    template <typename Body> int recorded(Body&& body)
    {
        clearError();
        try {
            return body();
        } catch (const EOleSysError& e) {
            recordError(e);
            return -1;
        }
    }
    // False, with the platform's message, while Excel is not started.
    bool requireStarted();
    // Whether the open workbook has changes to save before Excel quits.
    bool bookNeedsSave();

public:
    Variant Excel;
    Variant Book;
    Variant App;
    Variant Sheets;
    Variant Sheet;
    HWND Wnd = 0;
    int Started = 0;
    HRESULT ErrorCode = 0;
    QString ErrorMessage;
};
