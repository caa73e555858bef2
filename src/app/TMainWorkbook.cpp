// The workbook commands of the bar: attach, start row, step back, close,
// and the cell access with the busy retry (see ItemWorkbook).

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/AreaMembers.h"
#include "app/TMain.h"
#include "app/TMainSteps.h"
#include "app/commands/ItemWorkbook.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/FileDialog.h"
#include "platform/win/Windows.h"

// The bar window's steps, as the workbook commands ask for them.
class TMainWorkbookBar : public TMainSteps<ItemWorkbook::Bar> {
public:
    using TMainSteps::TMainSteps;

    // Lets the bar take the foreground through the platform call on its native window handle, not
    // only through the toolkit's raise.
    void BringBarToFront() override { SetForegroundWindow(m_main.winId()); }
    int BarTop() override { return m_main.y(); }
    void SetBarTop(int top) override { m_main.move(m_main.x(), top); }
    int ScreenHeight() override
    {
        // A window not yet on any screen reports a height of 0.
        QScreen* screen = m_main.screen();
        return screen ? screen->geometry().height() : 0;
    }
    void PlaceExcelOverWorkArea() override
    {
        RECT area;
        // The work area is the desktop less the taskbar. PlaceWindow takes height, width, top,
        // left, so a work area of 1920×1040 puts the workbook window at 1040 high, 1920 wide, one
        // pixel down and one right.
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        m_main.Browser.PlaceWindow(m_main.Excel.Wnd, area.bottom - area.top, area.right - area.left, 1, 1);
    }
    // Restore and save use the same windowName(), so both reach the same stored record.
    void RestoreExcelWindowPos() override { m_main.RestoreWindowPos(m_main.Excel.Wnd, windowName()); }
    void SaveExcelWindowPos() override { m_main.SaveWindowPos(m_main.Excel.Wnd, windowName()); }
    bool ChooseWorkbook(const AnsiString& folder, const QString& filter, AnsiString& file) override
    {
        return m_main.ExecuteOpenDialog1(folder, filter, file);
    }
    // Runs once a workbook is attached: only then can rows be chosen and the workbook closed.
    void ShowWorkbookButtons() override
    {
        m_main.PreviousTitle->show();
        m_main.CloseExcel->setEnabled(true);
        m_main.SelectRow->setEnabled(true);
    }
    void HidePreviousTitle() override { m_main.PreviousTitle->hide(); }
    void ShowNextTitle(const AnsiString& title) override
    {
        m_main.NextTitleLabel->setText(Cp932::toUnicode(title));
    }
    // Changes the process's working folder, so relative paths opened afterwards resolve against
    // the workbook's folder.
    void SetCurrentFolder(const AnsiString& folder) override { QDir::setCurrent(Cp932::toUnicode(folder)); }

private:
    // The stored window position's name "Excel".
    static AnsiString windowName() { return ExcelWindowName ? *ExcelWindowName : AnsiString("Excel"); }
};

// The braces fill ItemWorkbook::Members in order, so this list has to follow the order of its
// declaration.
ItemWorkbook::Members ItemWorkbookMembers(TMain& main)
{
    return { main.Excel, main.ExcelOpen, main.CurrentRow, main.StartRow, main.TitleColumn, main.IdColumn,
        main.PriceColumn, main.StartRowChosen, main.LastTitle, main.SavedCloseExcelEnabled,
        main.SystemIniPath, main.ExeFolder, main.SendKey };
}

// Created on first use. The bar is handed to ItemWorkbook as a reference; keeping its pointer in
// m_workbookBar keeps the bar object alive after this function returns.
ItemWorkbook& TMain::itemWorkbook()
{
    if (!m_itemWorkbook) {
        auto bar = std::make_shared<TMainWorkbookBar>(*this);
        m_workbookBar = bar;
        m_itemWorkbook = std::make_shared<ItemWorkbook>(ItemWorkbookMembers(*this), *bar);
    }
    return *m_itemWorkbook;
}

// Each lambda drops the clicked signal's checked flag and calls the handler without a sender.
void TMain::ConnectWorkbookCommands()
{
    connect(StartExcel, &QPushButton::clicked, this, [this] { StartExcelClick(); });
    connect(SelectRow, &QPushButton::clicked, this, [this] { SelectRowClick(); });
    connect(CloseExcel, &QPushButton::clicked, this, [this] { CloseExcelClick(); });
    connect(PreviousTitle, &QPushButton::clicked, this, [this] { PreviousTitleClick(); });
}

// Returns whatever the current FileDialog returns; `file` is filled through it.
bool TMain::ExecuteOpenDialog1(const AnsiString& folder, const QString& filter, AnsiString& file)
{
    return FileDialog::current().chooseOpenFile(folder, filter, file);
}

// These handlers and the helpers below only forward to the ItemWorkbook, which they create on
// first use.
void TMain::StartExcelClick(TObject*)
{
    itemWorkbook().StartExcelClick();
}

void TMain::SelectRowClick(TObject*)
{
    itemWorkbook().SelectRowClick();
}

void TMain::CloseExcelClick(TObject*)
{
    itemWorkbook().CloseExcelClick();
}

void TMain::PreviousTitleClick(TObject*)
{
    itemWorkbook().PreviousTitleClick();
}

int TMain::SelectStartRow()
{
    return itemWorkbook().SelectStartRow();
}

void TMain::FindPriceColumn()
{
    itemWorkbook().FindPriceColumn();
}

int TMain::FindHeaderColumn(AnsiString header)
{
    return itemWorkbook().FindHeaderColumn(header);
}

bool TMain::ReadExcelCell(int row, int col, AnsiString& text)
{
    return itemWorkbook().ReadExcelCell(row, col, text);
}

bool TMain::WriteExcelCell(int row, int col, AnsiString text)
{
    return itemWorkbook().WriteExcelCell(row, col, text);
}

void TMain::FixExcelEditMode()
{
    itemWorkbook().FixExcelEditMode();
}
