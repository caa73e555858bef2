// The workbook commands of the bar: attach, start row, step back, close,
// and the cell access with the busy retry (see ItemWorkbook).

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/TMain.h"
#include "app/TMainSteps.h"
#include "app/commands/ItemWorkbook.h"
#include "platform/vcl/Cp932.h"
#include "platform/win/Windows.h"

// The bar window's steps, as the workbook commands ask for them.
class TMainWorkbookBar : public TMainSteps<ItemWorkbook::Bar> {
public:
    using TMainSteps::TMainSteps;

    void BringBarToFront() override { SetForegroundWindow(m_main.winId()); }
    int BarTop() override { return m_main.y(); }
    void SetBarTop(int top) override { m_main.move(m_main.x(), top); }
    int ScreenHeight() override
    {
        QScreen* screen = m_main.screen();
        return screen ? screen->geometry().height() : 0;
    }
    void PlaceExcelOverWorkArea() override
    {
        RECT area;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        m_main.Browser.PlaceWindow(m_main.Excel.Wnd, area.bottom - area.top, area.right - area.left, 1, 1);
    }
    void RestoreExcelWindowPos() override { m_main.RestoreWindowPos(m_main.Excel.Wnd, windowName()); }
    void SaveExcelWindowPos() override { m_main.SaveWindowPos(m_main.Excel.Wnd, windowName()); }
    bool ChooseWorkbook(const AnsiString& folder, const QString& filter, AnsiString& file) override
    {
        return m_main.ExecuteOpenDialog1(folder, filter, file);
    }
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
    void SetCurrentFolder(const AnsiString& folder) override { QDir::setCurrent(Cp932::toUnicode(folder)); }

private:
    // The stored window position's name "Excel".
    static AnsiString windowName() { return ExcelWindowName ? *ExcelWindowName : AnsiString("Excel"); }
};

namespace {

// The class library's filter "description|patterns" as a Qt name filter;
// the patterns are matched in either case, as the platform's dialog does.
QString nameFilter(const QString& filter)
{
    QString description = filter.section('|', 0, 0);
    QStringList patterns;
    for (const QString& p : filter.section('|', 1, 1).split(';', Qt::SkipEmptyParts))
        patterns << p.toLower() << p.toUpper();
    patterns.removeDuplicates();
    return QStringLiteral("%1 (%2)").arg(description, patterns.join(' '));
}

} // namespace

ItemWorkbook& TMain::itemWorkbook()
{
    if (!m_itemWorkbook) {
        auto bar = std::make_shared<TMainWorkbookBar>(*this);
        m_workbookBar = bar;
        m_itemWorkbook = std::make_shared<ItemWorkbook>(
            ItemWorkbook::Members { Excel, ExcelOpen, CurrentRow, StartRow, TitleColumn, IdColumn,
                PriceColumn, StartRowChosen, LastTitle, SavedCloseExcelEnabled, SystemIniPath, ExeFolder,
                SendKey },
            *bar);
    }
    return *m_itemWorkbook;
}

void TMain::ConnectWorkbookCommands()
{
    connect(StartExcel, &QPushButton::clicked, this, [this] { StartExcelClick(); });
    connect(SelectRow, &QPushButton::clicked, this, [this] { SelectRowClick(); });
    connect(CloseExcel, &QPushButton::clicked, this, [this] { CloseExcelClick(); });
    connect(PreviousTitle, &QPushButton::clicked, this, [this] { PreviousTitleClick(); });
}

bool TMain::ExecuteOpenDialog1(const AnsiString& folder, const QString& filter, AnsiString& file)
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that is not there is let through: the attach
    // loop tells the seller so.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (folder.empty())
        dialog.setOptions(QFileDialog::Options());
    else
        dialog.setDirectory(Cp932::toUnicode(folder));
    dialog.setNameFilter(nameFilter(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    file = Cp932::fromUnicode(QDir::toNativeSeparators(dialog.selectedFiles().first()));
    return true;
}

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
