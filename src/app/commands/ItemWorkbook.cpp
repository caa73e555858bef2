#include "app/commands/ItemWorkbook.h"

#include <QFileInfo>

#include "app/commands/ExcelReuse.h"
#include "automation/TSendKeyKio.h"
#include "platform/ole/ErrorText.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/IniFile.h"
#include "platform/win/MessagePump.h"
#include "platform/win/Windows.h"

namespace {

// The bar's busy view while it lives (or until end()).
class BusyView {
public:
    explicit BusyView(BarSteps& bar)
        : m_bar(bar)
    {
        m_bar.SetBusyView(0);
    }
    ~BusyView() { end(); }
    BusyView(const BusyView&) = delete;
    BusyView& operator=(const BusyView&) = delete;

    void end()
    {
        if (m_shown)
            m_bar.SetBusyView(1);
        m_shown = false;
    }

private:
    BarSteps& m_bar;
    bool m_shown = true;
};

// How long a question waits for the sheet to become the active window.
constexpr int ExcelFrontWaitMs = 1000;

const QString ErrorCaption = QStringLiteral("エラー");
const QString ExcelErrorCaption = QStringLiteral("EXCELのエラー");

// What follows the error text in the cell access messages.
const QString RestartAdvice
    = QStringLiteral("\n\nKiotuでエクセルの再起動をして下さい。"
                     "１．([EXCEL]ボタン下の[閉じる]をクリックし、[EXCEL]ボタンで再度起動して下さい。"
                     "２．その場合、アップロード済みの画像を戻すために[画像を１出品分戻す]ボタンを\n"
                     "クリックしてから行って下さい。(ブラウザ上のアップロード画像はそのままです)");
} // namespace

ItemWorkbook::ItemWorkbook(Members members, Bar& bar)
    : m(members)
    , m_bar(bar)
{
}

// Both on whole characters: the second byte of a double-byte character
// ("表" ends in a backslash) is no separator.
AnsiString ItemWorkbook::FileExtension(const AnsiString& path)
{
    std::size_t separator = Cp932::findLastOf(path, "/\\:");
    std::size_t from = separator == AnsiString::npos ? 0 : separator + 1;
    std::size_t dot = Cp932::findLastOf(path.substr(from), ".");
    return dot == AnsiString::npos ? AnsiString() : path.substr(from + dot);
}

AnsiString ItemWorkbook::FileFolder(const AnsiString& path)
{
    std::size_t last = Cp932::findLastOf(path, "/\\");
    return last == AnsiString::npos ? AnsiString() : path.substr(0, last + 1);
}

bool ItemWorkbook::chooseWorkbookFile(AnsiString& file)
{
    AnsiString folder;
    try {
        folder = TIniFile(m.SystemIniPath).ReadString("SYSTEM", "EXCEL_DIR", "");
    } catch (...) {
        folder.clear(); // an unreadable file: no starting folder
    }
    for (;;) {
        if (!m_bar.ChooseWorkbook(folder, QString::fromUtf8(WorkbookFilter), file))
            return false;
        QString name = Cp932::toUnicode(file);
        QString extension = Cp932::toUnicode(FileExtension(file)).toUpper();
        if (extension != QLatin1String(".XLS") && extension != QLatin1String(".XLSX")) {
            MessageBox(name + QStringLiteral(" は、エクセルの文書ではありません。"), ErrorCaption,
                MessageIcon::Warning);
            continue;
        }
        if (!QFileInfo::exists(name)) {
            MessageBox(name + QStringLiteral(" は有りません。"), ErrorCaption, MessageIcon::Warning);
            continue;
        }
        return true;
    }
}

bool ItemWorkbook::openWorkbook(const AnsiString& file)
{
    // The office's first start on a new profile takes half a minute: the
    // bar shows that it is busy meanwhile.
    BusyView busy(m_bar);
    ExcelReuse reuse(m.Excel);
    switch (reuse.Prepare()) {
    case ExcelReuse::Outcome::Reuse:
        break;
    case ExcelReuse::Outcome::Keep:
        // The seller's work is only in Excel: Excel and its book stay as
        // they are until the seller has saved or closed the book there.
        busy.end();
        m_bar.BringBarToFront();
        MessageBox(reuse.BookName() + QString::fromUtf8(UnsavedBookText) + reuse.Failure()
                + QStringLiteral("\n\nEXCELでこのブックを名前を付けて保存するか閉じてから、"
                                 "もう一度[EXCEL]ボタンで開いて下さい。"),
            ErrorCaption, MessageIcon::Warning);
        return false;
    case ExcelReuse::Outcome::Restart:
        if (m.Excel.Startup() == -1)
            return false;
        m.ExcelOpen = 1;
        break;
    }
    if (m.Excel.OpenFile(file.c_str()) == -1) {
        m.Excel.Quit();
        return false;
    }
    return true;
}

void ItemWorkbook::StartExcelClick()
{
    m_bar.EnableControls(false);
    AnsiString file;
    if (!chooseWorkbookFile(file)) {
        m_bar.EnableControls(true);
        return;
    }
    m.StartRowChosen = 0;
    m.PriceColumn = -1;
    if (!openWorkbook(file)) {
        m_bar.EnableControls(true);
        return;
    }
    if (m.Excel.GetReadOnly() == 1) {
        // Told now, not when the first save fails after a run of listings:
        // nothing written into this workbook could be kept. It stays open
        // unattached; the next attach starts Excel afresh.
        MessageBox(Cp932::toUnicode(file) + QString::fromUtf8(ReadOnlyWorkbookText), ErrorCaption,
            MessageIcon::Warning);
        m.ExcelOpen = 0;
        m_bar.EnableControls(true);
        return;
    }
    m.ExcelOpen = 1;
    m.Excel.SetEditInCellProperty(false);
    if (m.Excel.GetWindowState() != TExcel::xlNormal)
        m.Excel.SetWindowStateNormal();
    m_bar.PlaceExcelOverWorkArea();
    SelectStartRow();
    if (m.StartRowChosen == 1)
        FindPriceColumn();
    m_bar.RestoreExcelWindowPos();
    m_bar.SetCurrentFolder(m.ExeFolder);
    m_bar.EnableControls(true);
    m_bar.ShowWorkbookButtons();
    m.SavedCloseExcelEnabled = true;
    rememberFolder(file);
}

void ItemWorkbook::rememberFolder(const AnsiString& file)
{
    try {
        TIniFile ini(m.SystemIniPath);
        AnsiString folder = FileFolder(file);
        if (folder != ini.ReadString("SYSTEM", "EXCEL_DIR", ""))
            ini.WriteString("SYSTEM", "EXCEL_DIR", folder);
    } catch (...) {
        // not stored; nothing to tell
    }
}

void ItemWorkbook::bringExcelToFront()
{
    // The seller answers by clicking into the sheet: it must not lie
    // under the browser then. The window manager activates it a moment
    // later, the longer the busier the machine: the question waits for it.
    SetForegroundWindow(m.Excel.Wnd);
    Sleep(50);
    for (int waited = 50; GetForegroundWindow() != m.Excel.Wnd && waited < ExcelFrontWaitMs; waited += 10)
        Sleep(10);
}

int ItemWorkbook::SelectStartRow()
{
    bringExcelToFront();
    int top = m_bar.BarTop();
    m_bar.SetBarTop(m_bar.ScreenHeight());
    int answer = MessageBox(QStringLiteral("Excelで\n\n　１．シートを選択\n　２．先頭の商品名の行を選択\n　３"
                                           "．OKをクリック\n\n注：商品名はＢ列固定です。"),
        QStringLiteral("Cellの選択"), MessageIcon::Information, MessageButtons::OkCancel,
        MessageModality::System); // above the workbook while the seller clicks its cells
    if (answer != IDOK) {
        m_bar.SetBarTop(top);
        return -1;
    }
    if (m.Excel.SetActiveSheet() == 0) {
        ShowMessage(QStringLiteral("Excelのシートが取得できませんでした"));
        m_bar.SetBarTop(top);
        return -1;
    }
    m.CurrentRow = m.StartRow = m.Excel.GetRowNumber();
    m.TitleColumn = 2;
    m.Excel.SetColProperty(1, "NumberFormatLocal", "@");
    m.Excel.SetColProperty(3, "NumberFormatLocal", "@");
    m.StartRowChosen = 1;
    m_bar.SetBarTop(top);
    m.LastTitle.clear();
    m.IdColumn = 1;
    return 0;
}

void ItemWorkbook::FindPriceColumn()
{
    m.PriceColumn = FindHeaderColumn(Cp932::fromUtf8(PriceHeader));
    if (m.PriceColumn != 0)
        return;
    bringExcelToFront();
    int answer
        = MessageBox(QStringLiteral("Excelで開始価格のセルを選択してから、OKをクリックして下さい。\n("
                                    "行は関係なく、列(A,B,C...)のみ記憶されます)"
                                    "\n即決価格は選択された開始価格の右横の列になります。\n\nKiotuの規定値や"
                                    "操作パネルの価格一時変更を\n使用する場合はキャンセルして下さい。"),
            QStringLiteral("開始価格Cellの選択"), MessageIcon::Information, MessageButtons::OkCancel);
    m.PriceColumn = answer == IDOK ? m.Excel.GetColNumber() : -1;
}

int ItemWorkbook::FindHeaderColumn(const AnsiString& header)
{
    for (int col = 1; col <= HeaderColumns; ++col) {
        AnsiString text;
        try {
            text = m.Excel.ReadCell(1, col).ToAnsi();
        } catch (...) {
            text.clear(); // a value with no text counts as empty
        }
        if (text == header)
            return col;
    }
    return 0;
}

void ItemWorkbook::SelectRowClick()
{
    m_bar.PlaceExcelOverWorkArea();
    SetForegroundWindow(m.Excel.Wnd);
    Sleep(50);
    if (SelectStartRow() == 0)
        FindPriceColumn();
    m_bar.RestoreExcelWindowPos();
}

QString ItemWorkbook::excelError() const
{
    return ErrorText::Office(m.Excel.ErrorCode, m.Excel.ErrorMessage);
}

QString ItemWorkbook::reattachAdvice() const
{
    // An office that does not answer is ended, and a fresh one started, by
    // the next attach; after a save of unknown outcome the seller checks it.
    switch (m.Excel.ErrorCode) {
    case HResult::Timeout:
    case HResult::ServerUnavailable:
    case HResult::Disconnected:
        return QStringLiteral("\n\n[EXCEL]ボタンでブックを開き直して下さい。");
    case HResult::Pending:
        return QStringLiteral("\n\n[EXCEL]ボタンでブックを開き直し、内容を確かめて下さい。");
    default:
        return QString();
    }
}

void ItemWorkbook::showCellError(const QString& lead)
{
    m_bar.BringBarToFront();
    MessageBox(lead + excelError() + RestartAdvice, ExcelErrorCaption, MessageIcon::Warning);
}

bool ItemWorkbook::ReadExcelCell(int row, int col, AnsiString& text)
{
    for (;;) {
        text.clear();
        try {
            text = m.Excel.ReadCell(row, col).ToAnsi();
        } catch (...) {
            text.clear(); // a value with no text reads as empty
        }
        if (m.Excel.ErrorCode == HResult::CallRejected) {
            m_bar.BringBarToFront();
            FixExcelEditMode();
            continue;
        }
        if (m.Excel.ErrorCode == 0)
            return true;
        showCellError(QStringLiteral("次のエラーにより、エクセルからデータの取得に失敗しました。\n\n"));
        return false;
    }
}

bool ItemWorkbook::WriteExcelCell(int row, int col, const AnsiString& text)
{
    for (;;) {
        if (m.Excel.WriteToCell(row, col, text) == 0)
            return true;
        if (m.Excel.ErrorCode == HResult::CallRejected) {
            m_bar.BringBarToFront();
            FixExcelEditMode();
            continue;
        }
        showCellError(QStringLiteral("次のエラーにより、エクセルへの書き込みに失敗しました。\n\n"));
        return false;
    }
}

void ItemWorkbook::FixExcelEditMode()
{
    MessageBox(
        QStringLiteral("エクセルから拒否されました。\n編集モードになっていると思われますので、修正します。"),
        QStringLiteral("編集モード修正"), MessageIcon::Warning);
    SetForegroundWindow(m.Excel.Wnd);
    Sleep(100);
    if (m.SendKey)
        m.SendKey->SendKeys("{TAB}", true, 0);
    Sleep(100);
}

template <typename Call> bool ItemWorkbook::retryWhileBusy(Call call, const QString& failure)
{
    for (bool askedAgain = false;;) {
        if (call() == 0)
            return true;
        m_bar.BringBarToFront();
        const HRESULT code = m.Excel.ErrorCode;
        if (code == HResult::CallRejected) {
            FixExcelEditMode();
            continue;
        }
        const QString text = failure + excelError() + reattachAdvice();
        if (!ExcelReuse::Answers(m.Excel, code)) {
            letGoOfExcel(code, text);
            return false;
        }
        if (code == HResult::ServerUnavailable && !askedAgain) {
            askedAgain = true; // it answers again after a call it left unanswered
            continue;
        }
        MessageBox(text + unsavedWorkAdvice(), ExcelErrorCaption, MessageIcon::Warning);
        return false;
    }
}

void ItemWorkbook::letGoOfExcel(HRESULT failure, const QString& text)
{
    // Nothing is left to close in an Excel that has ended or does not
    // answer; only a save of unknown outcome is worth a word.
    if (failure == HResult::Pending)
        MessageBox(text, ExcelErrorCaption, MessageIcon::Warning);
    m.Excel.Release();
    m.ExcelOpen = 0;
}

QString ItemWorkbook::unsavedWorkAdvice()
{
    const int saved = m.Excel.GetSaved();
    switch (saved == 1 && m.Excel.GetReadOnly() == 1 ? 0 : saved) {
    case 0:
        return QStringLiteral("\n\n") + Cp932::toUnicode(m.Excel.GetBookName())
            + QStringLiteral(" は保存されないまま、EXCELで開いています。"
                             "EXCELで名前を付けて保存してから閉じて下さい。");
    case 1:
        return QStringLiteral("\n\nEXCELで開いているほかのブックに、保存されていない変更があります。"
                              "EXCELで保存してから閉じて下さい。");
    default:
        return QString();
    }
}

bool ItemWorkbook::WorkbookDetached(const TExcel& excel, int excelOpen)
{
    return excelOpen == 0 && excel.Started == 1;
}

void ItemWorkbook::CloseExcelClick()
{
    if (m.ExcelOpen == 1 || WorkbookDetached(m.Excel, m.ExcelOpen)) {
        const QString failure = QStringLiteral("次のエラーにより、エクセルの終了に失敗しました。\n\n");
        m_bar.SaveExcelWindowPos();
        if (!retryWhileBusy([this] { return m.Excel.SetEditInCellProperty(true); }, failure))
            return;
        if (!retryWhileBusy([this] { return m.Excel.Quit(); }, failure))
            return;
        Sleep(500);
        ProcessMessages();
    }
    m.ExcelOpen = 0;
}

void ItemWorkbook::PreviousTitleClick()
{
    if (m.ExcelOpen == 0) {
        m_bar.HidePreviousTitle();
        return;
    }
    if (m.Excel.LiveCheck() == -1 && !keepAfterFailedCheck())
        return;
    m.CurrentRow = m.CurrentRow - 1;
    if (m.CurrentRow < m.StartRow) {
        ShowMessage(QStringLiteral("これ以上戻せません"));
        m.CurrentRow = m.StartRow;
    }
    try {
        m.Excel.SetBackgroundColor(m.CurrentRow, TExcel::xlColorIndexNone);
        m_bar.ShowNextTitle(m.Excel.ReadCell(m.CurrentRow, m.TitleColumn).ToAnsi());
    } catch (const EOleSysError&) {
        // ends the command without a message
    }
}

bool ItemWorkbook::keepAfterFailedCheck()
{
    const HRESULT code = m.Excel.ErrorCode;
    const QString failure = excelError();
    m_bar.BringBarToFront();
    const bool answers = ExcelReuse::Answers(m.Excel, code);
    // Answering again after a call it left unanswered: the check once more.
    if (answers && code == HResult::ServerUnavailable && m.Excel.LiveCheck() == 0)
        return true;
    if (answers) {
        // Excel answers, only the save failed: the workbook stays attached
        // and the step goes on; the seller learns that it is not saved.
        MessageBox(Cp932::toUnicode(m.Excel.GetBookName()) + QString::fromUtf8(UnsavedBookText) + failure,
            ExcelErrorCaption, MessageIcon::Warning);
        return true;
    }
    // The bar no longer reads this workbook: no listing is made from it
    // until it is attached again.
    MessageBox(QStringLiteral("エクセルが応答しないため、ブックとの接続を切りました。\n\n") + failure
            + QStringLiteral("\n\n[EXCEL]ボタンでブックを開き直して下さい。"),
        ExcelErrorCaption, MessageIcon::Warning);
    m_bar.HidePreviousTitle();
    m.ExcelOpen = 0;
    return false;
}
