#include "automation/TExcel.h"

#include <cstdio>

#include "platform/ole/ErrorText.h"
#include "platform/ole/OleServerRegistry.h"
#include "platform/ole/ServerFacts.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/MessagePump.h"
#include "platform/win/Windows.h"

namespace {

Variant text(const char* bytes)
{
    return Variant::FromAnsi(AnsiString(bytes ? bytes : ""));
}

} // namespace

TExcel::TExcel() = default;

void TExcel::clearError()
{
    ErrorCode = 0;
    ErrorMessage.clear();
}

void TExcel::recordError(const EOleSysError& error)
{
    // A failure always leaves a non-zero code behind.
    ErrorCode = error.ErrorCode() != 0 ? error.ErrorCode() : HResult::Fail;
    ErrorMessage = error.Message();
}

bool TExcel::requireStarted()
{
    if (Started != 0)
        return true;
    ShowMessage(QStringLiteral("Excelを起動してください"));
    return false;
}

AnsiString TExcel::CellAddress(int row, int col)
{
    char address[32];
    std::snprintf(address, sizeof address, "%c%d", static_cast<char>('A' + col - 1), row);
    return address;
}

int TExcel::Startup()
{
    // Every value of the old application goes, Sheets too: a value kept
    // would keep the old application alive beside the new one.
    Excel = Variant();
    Book = Variant();
    App = Variant();
    Sheets = Variant();
    Sheet = Variant();
    try {
        Excel = CreateOleObject("Excel.Application");
        if (!Excel.IsObject())
            throw EOleSysError(QStringLiteral("no application object"), HResult::NullObject);
    } catch (...) {
        ShowMessage(QStringLiteral("EXCELが起動できませんでした"));
        return -1;
    }
    try {
        Excel.OlePropertySet("Visible", true);
        ProcessMessages();
        Wnd = FindWindowByTitle(QString::fromUtf8(SheetApplicationWindowTitle));
        if (Wnd == 0) {
            MessageBox(
                QStringLiteral("Excelの起動に失敗しました"), QStringLiteral("ERROR"), MessageIcon::Error);
            return -1;
        }
        RemoveCloseMenu(Wnd);
        ProcessMessages();
        Started = 1;
        Book = Excel.OlePropertyGet("Workbooks");
    } catch (const EOleSysError& e) {
        // An application that fails right after it was created: told like
        // any unhandled automation error, and the start counts as failed
        // instead of ending the program.
        recordError(e);
        ShowMessage(ErrorText::Office(ErrorCode, ErrorMessage));
        return -1;
    }
    return 0;
}

int TExcel::OpenFile(const char* path)
{
    clearError();
    if (!requireStarted())
        return -1;
    if (path == nullptr) {
        ShowMessage(QStringLiteral("ファイル名を指定してください。"));
        return -1;
    }
    return recorded([&] {
        Book = Excel.OlePropertyGet("Workbooks").OleFunction("Open", text(path));
        App = Excel.OlePropertyGet("Application");
        Sheets = App.OlePropertyGet("Sheets");
        return 0;
    });
}

int TExcel::OpenNewBook()
{
    clearError();
    if (!requireStarted())
        return -1;
    return recorded([&] {
        Book = Excel.OlePropertyGet("Workbooks").OleFunction("Add");
        App = Excel.OlePropertyGet("Application");
        Sheets = App.OlePropertyGet("Sheets");
        return 0;
    });
}

int TExcel::OpenNewSheets()
{
    clearError();
    if (!requireStarted())
        return -1;
    Book = Excel.OlePropertyGet("Workbooks");
    return recorded([&] {
        Book.OleFunction("Add");
        App = Excel.OlePropertyGet("Application");
        Sheets = App.OlePropertyGet("Sheets");
        return 0;
    });
}

void TExcel::SetSheetNo(int number)
{
    Sheet = Variant();
    Sheet = Sheets.OlePropertyGet("item", number);
}

int TExcel::SetActiveSheet()
{
    clearError();
    try {
        Sheet = App.OlePropertyGet("ActiveSheet");
    } catch (const EOleSysError& e) {
        recordError(e);
        return 0;
    }
    return 1;
}

int TExcel::WriteToCell(int row, int col, AnsiString text)
{
    return recorded([&] {
        Sheet.OlePropertySet("Cells", row, col, Variant::FromAnsi(text));
        return 0;
    });
}

int TExcel::WriteTextToCell(int row, int col, AnsiString text)
{
    // The apostrophe is Excel's text prefix, not part of the value.
    return WriteToCell(row, col, text.empty() ? text : "'" + text);
}

int TExcel::WriteToHyperlinkCell(int row, int col, AnsiString url)
{
    return recorded([&] {
        Variant range = Sheet.OlePropertyGet("Range", Variant::FromAnsi(CellAddress(row, col)));
        Variant links = Sheet.OlePropertyGet("Hyperlinks");
        links.OleProcedure("Add", range, Variant::FromAnsi(url));
        return 0;
    });
}

Variant TExcel::ReadCell(int row, int col)
{
    clearError();
    try {
        Variant cell = Sheet.OlePropertyGet("Cells", row, col);
        // A cell object reads as its value, as the class library's
        // variant-to-text conversion takes an object's default property.
        if (cell.IsObject())
            return cell.OlePropertyGet("Value");
        return cell;
    } catch (const EOleSysError& e) {
        recordError(e);
    } catch (...) {
    }
    return Variant(QStringLiteral(""));
}

int TExcel::SetBackgroundColor(int row, int colorIndex)
{
    if (colorIndex > MaxColorIndex)
        return 0;
    clearError();
    try {
        Sheet.OlePropertyGet("Rows", row).OlePropertyGet("Interior").OlePropertySet("ColorIndex", colorIndex);
    } catch (const EOleSysError& e) {
        recordError(e);
        return -1;
    }
    return 0;
}

bool TExcel::bookNeedsSave()
{
    try {
        return !Book.OlePropertyGet("Saved").ToBool();
    } catch (const EOleSysError& e) {
        if (e.ErrorCode() == HResult::Disconnected)
            return false; // closed in Excel by the seller: nothing of it to save
        throw;
    }
}

int TExcel::Quit()
{
    clearError();
    try {
        App.OlePropertySet("DisplayAlerts", 0);
        // A workbook without changes is not written again: one that cannot
        // be saved (opened read-only) must not keep Excel from ending.
        if (bookNeedsSave())
            Book.OleProcedure("Save");
        App.OleProcedure("Quit");
    } catch (const EOleSysError& e) {
        recordError(e);
        return -1;
    }
    Release();
    return 0;
}

int TExcel::LiveCheck()
{
    return recorded([&] {
        App.OlePropertySet("DisplayAlerts", 0);
        Book.OleProcedure("Save");
        return 0;
    });
}

int TExcel::CloseBook()
{
    return recorded([&] {
        Book.OleProcedure("Save");
        App.OlePropertySet("DisplayAlerts", 0);
        Book.OleProcedure("Close");
        return 0;
    });
}

int TExcel::GetRowNumber()
{
    return recorded([&] { return Excel.OlePropertyGet("ActiveCell").OlePropertyGet("Row").ToInt(); });
}

int TExcel::GetColNumber()
{
    return recorded([&] { return Excel.OlePropertyGet("ActiveCell").OlePropertyGet("Column").ToInt(); });
}

int TExcel::SaveAs(const char* path)
{
    return recorded([&] {
        App.OlePropertySet("DisplayAlerts", 0);
        Book.OleProcedure("SaveAs", text(path));
        return 0;
    });
}

int TExcel::GetTitlebarText()
{
    char title[64];
    return GetWindowTextA(Wnd, title, sizeof title);
}

int TExcel::SetCellProperty(int row, int col, const char* name, const char* value)
{
    return recorded([&] {
        Variant cell = Sheet.OlePropertyGet("Cells", row, col);
        cell.OlePropertySet(name ? name : "", text(value));
        return 0;
    });
}

int TExcel::SetColProperty(int col, const char* name, const char* value)
{
    return recorded([&] {
        Variant column = Sheet.OlePropertyGet("Columns", col);
        column.OlePropertySet(name ? name : "", text(value));
        return 0;
    });
}

int TExcel::SetEditInCellProperty(bool on)
{
    return recorded([&] {
        App.OlePropertySet("EditDirectlyInCell", on);
        return 0;
    });
}

int TExcel::SetWindowStateNormal()
{
    return recorded([&] {
        App.OlePropertySet("WindowState", xlNormal);
        return 0;
    });
}

int TExcel::GetWindowState()
{
    return recorded([&] { return App.OlePropertyGet("WindowState").ToInt(); });
}

int TExcel::GetReadOnly()
{
    return recorded([&] { return Book.OlePropertyGet("ReadOnly").ToBool() ? 1 : 0; });
}

int TExcel::GetReady()
{
    return recorded([&] { return Excel.OlePropertyGet("Ready").ToBool() ? 1 : -1; });
}

int TExcel::GetSaved()
{
    return recorded([&] { return Book.OlePropertyGet("Saved").ToBool() ? 1 : 0; });
}

AnsiString TExcel::GetBookName()
{
    AnsiString name;
    recorded([&] {
        name = Book.OlePropertyGet("Name").ToAnsi();
        return 0;
    });
    return name;
}

int TExcel::DiscardBook()
{
    return recorded([&] {
        App.OlePropertySet("DisplayAlerts", 0);
        Book.OleProcedure("Close");
        return 0;
    });
}

void TExcel::Release()
{
    Sheet = Variant();
    Book = Variant();
    Sheets = Variant();
    App = Variant();
    Excel = Variant();
    Started = 0;
}
