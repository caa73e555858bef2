#pragma once

#include <QString>

#include "app/commands/BarSteps.h"
#include "automation/TExcel.h"
#include "platform/vcl/AnsiString.h"

class TSendKeyKio;

// The item workbook's commands of the bar: attaching a workbook (open
// dialog, Excel start or reuse, start row and price column), choosing the
// start row again, stepping one listing back, closing Excel, and the cell
// reads and writes that retry while Excel rejects calls because the seller
// is editing a cell. The bar window's members are reached through
// Members, its window-level steps through Bar.
class ItemWorkbook {
public:
    // The bar window's own steps the commands use.
    class Bar : public BarSteps {
    public:
        // The bar's window to the foreground.
        virtual void BringBarToFront() = 0;
        virtual int BarTop() = 0;
        virtual void SetBarTop(int top) = 0;
        virtual int ScreenHeight() = 0;
        // Excel's window laid over the whole work area.
        virtual void PlaceExcelOverWorkArea() = 0;
        virtual void RestoreExcelWindowPos() = 0;
        virtual void SaveExcelWindowPos() = 0;
        // The open dialog: false when cancelled. startFolder empty: no
        // starting folder and no options.
        virtual bool ChooseWorkbook(const AnsiString& startFolder, const QString& filter, AnsiString& file)
            = 0;
        // After an attach: PreviousTitle shown, CloseExcel and SelectRow enabled.
        virtual void ShowWorkbookButtons() = 0;
        virtual void HidePreviousTitle() = 0;
        virtual void ShowNextTitle(const AnsiString& title) = 0;
        virtual void SetCurrentFolder(const AnsiString& folder) = 0;
    };

    // The bar's members these commands read and set.
    struct Members {
        TExcel& Excel;
        int& ExcelOpen;
        int& CurrentRow;
        int& StartRow;
        int& TitleColumn;
        int& IdColumn;
        int& PriceColumn;
        int& StartRowChosen;
        AnsiString& LastTitle;
        bool& SavedCloseExcelEnabled;
        const AnsiString& SystemIniPath;
        const AnsiString& ExeFolder;
        TSendKeyKio*& SendKey;
    };

    ItemWorkbook(Members members, Bar& bar);

    void StartExcelClick();
    void SelectRowClick();
    void CloseExcelClick();
    void PreviousTitleClick();
    int SelectStartRow();
    void FindPriceColumn();
    int FindHeaderColumn(const AnsiString& header);
    bool ReadExcelCell(int row, int col, AnsiString& text);
    bool WriteExcelCell(int row, int col, const AnsiString& text);
    void FixExcelEditMode();
    // True when the bar let go of the workbook it had attached (Excel did
    // not answer) or refused the one it opened, and none is attached since:
    // no listing is made until a workbook is attached or Excel is closed.
    static bool WorkbookDetached(const TExcel& excel, int excelOpen);
    static constexpr const char* AttachWorkbookText = "Excelを起動してください";

    // The text from the last "." after the last path separator ("" if none).
    static AnsiString FileExtension(const AnsiString& path);
    // The path up to and including its last separator.
    static AnsiString FileFolder(const AnsiString& path);

    static constexpr const char* WorkbookFilter = "EXCEL files (*.xls;*.xlsx)|*.XLS;*.XLSX";
    static constexpr const char* PriceHeader = "開始価格";
    static constexpr int HeaderColumns = 50;
    static constexpr int UsedRowColour = 35;
    // Follows the file's name of a book that Excel keeps unsaved, and
    // comes before the reason.
    static constexpr const char* UnsavedBookText
        = " を保存できませんでした。ブックは保存されないまま、EXCELで開いています。\n\n";
    // Follows the file's name when the workbook opened read-only.
    static constexpr const char* ReadOnlyWorkbookText
        = " は、読み取り専用か、ほかで使用中のため、保存できません。\n"
          "書き込みできる状態にしてから、[EXCEL]ボタンでもう一度開いて下さい。";

private:
    // The attach dialog until a workbook file is chosen; false: cancelled.
    bool chooseWorkbookFile(AnsiString& file);
    // Excel started, or the one started before reused, and the file
    // opened in it; false when not (the seller was told what to do).
    bool openWorkbook(const AnsiString& file);
    // Excel's window in front, for a question answered in the sheet.
    void bringExcelToFront();
    // Repeats an Excel call while it is rejected as busy; false after any
    // other failure, told with the message of `failure`.
    template <typename Call> bool retryWhileBusy(Call call, const QString& failure);
    // The Japanese text of the driver's last error.
    QString excelError() const;
    // What closing Excel asks of the seller after that error ("" if nothing).
    QString reattachAdvice() const;
    // After a failed close of an Excel that answers: which book holds
    // changes that are not saved ("" when none does).
    QString unsavedWorkAdvice();
    // An Excel that has ended or does not answer: let go without a call.
    void letGoOfExcel(HRESULT failure, const QString& text);
    // After the alive check failed: true when Excel answers (the seller is
    // told that the book is not saved), false when the bar lets go of it.
    bool keepAfterFailedCheck();
    void showCellError(const QString& lead);
    void rememberFolder(const AnsiString& file);

    Members m;
    Bar& m_bar;
};
