/*
 * Builds the bar window and runs its start-up and close sequence. The constructor builds the
 * controls, reads the pictures, places the panels and connects every area's commands, then starts
 * the one-shot Timer1, whose handler does the slow start-up. That start-up makes the shared
 * helpers, loads the field definitions and reads System.ini, refusing to go on without its
 * required keys. It then fills the price presets and closing lists, asks for the account when none
 * is set, starts the browser and builds the category picker. Closing runs FormClose once, unless
 * Terminate was requested, which closes Excel, the browser and the picker and saves positions and
 * presets.
 */
#include "app/TMain.h"

#include <stdexcept>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include "app/OwnWindowPlacement.h"
#include "app/TCategory.h"
#include "app/TRadioGroup.h"
#include "app/TRegManage.h"
#include "app/TYahooIDDialog1.h"
#include "app/commands/AccountLogin.h"
#include "app/commands/CategoryNavigation.h"
#include "app/commands/ClosingLists.h"
#include "app/commands/ItemWorkbook.h"
#include "app/commands/ListingFill.h"
#include "app/commands/TShuppinFields.h"
#include "app/commands/TUploadPic.h"
#include "automation/TSendKeyKio.h"
#include "libs/quenta/IniSetting.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/StringList.h"
#include "platform/win/MessagePump.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/Windows.h"

// The unit's tables: null until InitMainFormTables builds them, and null again after
// FreeMainFormTables.
QStringList* ClosingHourCaptions = nullptr;
AnsiString* IEWindowName = nullptr;
AnsiString* ExcelWindowName = nullptr;

namespace {

const char* const SystemSection = "SYSTEM";
// The section of the price presets, "FormInfo1", read at start-up and written by the close
// sequence.
const AnsiString PresetSection = AnsiString("FormInfo") + "1";

// The keys start-up refuses to go on without, in the order they are checked.
const char* const RequiredKeys[] = {
    "LOGIN_URL",
    "SHUPPIN_URL",
    "RESHUPPIN_URL",
    "SHUPPIN_END_URL",
    "RAKUSATUNASHI_PAGE",
    "RESHUPPIN_STR",
    "SHUPPINZUMI_MSG",
    "SHUPPIN_CHUU_URL",
    "PIC_UPLOAD_URL",
    "INIT_START",
    "EXCEL_DIR",
};

// Only shows the error; each caller closes the window or returns itself.
void fatalBox(const QString& text, const QString& caption)
{
    MessageBox(text, caption, MessageIcon::Error);
}

// A preset edit's text as the stored whole number: empty is 0; anything
// but an optionally signed decimal number is refused.
int presetValue(const QString& text)
{
    // An empty edit stores 0, which reads back as "no preset". For example "1500" gives 1500 and
    // "" gives 0, while "12a" throws; writePricePresets catches the throw, and the keys after the
    // bad edit are not written.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    int value = text.toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument("not a whole number");
    return value;
}

AnsiString presetKey(const char* stem, int row)
{
    return AnsiString(stem) + std::to_string(row);
}

} // namespace

// The timers are stopped and the extra panels hidden, so nothing runs or shows before start-up has
// read its settings.
TMain::TMain(QWidget* Owner, const QString& programFolder)
    : QWidget(Owner)
{
    buildForm();

    Timer3->stop();
    Timer2->stop();
    Timer6->stop();
    SubPanel->hide();
    NoTouchPanel->hide();
    Animate1->hide();

    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    // An 8-bit text like every other: CP932 (a folder named 表 stays whole).
    ExeFolder = Cp932::fromUnicode(folder) + "/";
    // The current directory is the program folder, so relative paths resolve from it.
    QDir::setCurrent(folder);

    loadPictures();

    SubPanel->move(SubPanel->x(), MainPanel->y());
    NoTouchPanel->move(NoTouchPanel->x(), MainPanel->y());
    ReShuppinKakakuPanel->hide();
    // The relisting price panel starts at zero width at Panel1's right edge, so it can later widen
    // from there.
    ReShuppinKakakuPanel->setGeometry(Panel1->x() + Panel1->width(), Panel1->y(), 0, Panel1->height());

    SwayState = 0;
    StopBulk = 0;
    StartupDone = 0;
    DoneCount = 0;
    SavedCloseExcelEnabled = false;
    LastCategory.clear();
    LastDescription.clear();
    LastTitle.clear();

    PriceRadio1Click(nullptr);

    // The spots where the pointer mark Animate1 is placed; the category spot is used once start-up
    // has finished.
    CategoryMarkTop = 35;
    CategoryMarkLeft = 14;
    UploadMarkTop = 47;
    UploadMarkLeft = 165;
    ItemSetMarkTop = 58;
    ItemSetMarkLeft = 625;
    ExhibitMarkTop = 58;
    ExhibitMarkLeft = 759;

    // Saved under the same name "Kiotu" by the close sequence.
    RestoreWindowPos(winId(), "Kiotu");

    ConnectAccountCommands();
    ConnectWorkbookCommands();
    ConnectListingCommands();
    ConnectCategoryCommands();
    ConnectCollectionCommands();
    ConnectUploadCommands();
    ConnectConfirmationCommands();
    ConnectRelistingCommands();

    // The rest of start-up runs 100 ms later from the event loop, so the constructor returns
    // first.
    Timer1->setInterval(100);
    Timer1->start();
}

TMain::~TMain()
{
    // Start-up may never have made these; deleting a null pointer does nothing.
    delete SendKey;
    delete UploadPic;
    delete ShuppinFields;
    delete SystemValues;
    delete MainBitmap;
    delete SubBitmap;
    delete BusyBitmap;
    // The close sequence deletes the picker; without it (the program told
    // to end at start-up, or a bar never closed) it goes here. DoneIDs is
    // emptied by each bulk relisting run.
    delete Category;
}

// ---- start-up --------------------------------------------------------------

void TMain::Timer1Timer(TObject*)
{
    // Stopped first so the handler runs once, even though the ProcessMessages calls below pump
    // events.
    Timer1->stop();

    ShuppinFields = new TShuppinFields(&Browser);
    UploadPic = new TUploadPic(&Browser);
    // Null until the picker is made at the end of start-up; FormClose and the destructor test it.
    Category = nullptr;
    SendKey = new TSendKeyKio();
    ShuppinFields->SendKey = SendKey;
    UploadPic->SendKey = SendKey;

    ExcelOpen = 0;
    StartRowChosen = 0;
    BrowserAttached = 0;
    // -1 means the workbook's price column is not known yet.
    PriceColumn = -1;
    ShowManualPrice(0);
    ProcessMessages();

    // A -1 ends the program without the close sequence; the loader has already told the user why.
    if (ShuppinFields->LoadDefinition() == -1) { // F1: its own message
        Terminate();
        return;
    }
    ProcessMessages();

    TIniFile* ini = nullptr;
    // On false the message was shown, the window closed or the program ended, and ini is null.
    if (!readSystemIni(ini))
        return;

    readPricePresets(*ini);
    ProcessMessages();

    FillClosingDates();
    FillEdgeDayHours();
    ArmClockTimer();
    StartupDone = 1;
    ProcessMessages();

    // The stored password is compared in its readable form: a protected
    // "0000" is as unset as a plain one.
    if (SystemValues->Values("YAHOO_ID") == IDUnsetMarker
        && UnprotectedPassword(SystemValues->Values("PASSWORD")) == IDUnsetMarker) {
        AskAccount(ini);
    }

    // "0" marks the first run: the option dialog is shown and INIT_START is set to 1, so it is not
    // shown again. A failed write only warns, and start-up goes on.
    if (SystemValues->Values("INIT_START") == "0") {
        SetOptionClick(nullptr);
        try {
            ini->WriteInteger(SystemSection, "INIT_START", 1);
        } catch (const std::exception&) {
            MessageBox(QStringLiteral("システム初期化ファイルのオープンに失敗しました。"),
                QStringLiteral("エラー"), MessageIcon::Warning);
        }
    }
    // ini belongs to this handler from readSystemIni on, and is deleted after its last use.
    delete ini;

    const QString clip = Cp932::toUnicode(ExeFolder + "here.avi");
    // The mark is shown only when the clip exists and loads; otherwise it is kept stopped and
    // hidden.
    if (QFile::exists(clip) && Animate1->SetFileName(clip)) {
        Animate1->move(CategoryMarkLeft, CategoryMarkTop);
        Animate1->show();
        Animate1->SetActive(true);
    } else {
        Animate1->SetActive(false);
        Animate1->hide();
    }

    StartIEClick(nullptr);

    SubPanel->hide();
    ReadingPanel->setGeometry(256, 40, 387, 41);
    ReadingPanel->show();
    ReadingPanel->raise();
    ProcessMessages();

    // The picker is made after the browser has started; ReadingPanel stays up while its tree
    // loads.
    Category = new TCategory(nullptr, DataFolder);
    Category->LoadCategoryTree();

    ReadingPanel->hide();
    // Only the sub panel's view gets it back: with the main panel showing
    // (no pictures, or switched meanwhile) the two would lie on each other.
    if (ViewState == 1)
        SubPanel->show();

    RSSokketuCheckBox->setToolTip(QStringLiteral(
        "<b>ヒント</b><br>チェックし[即決価格]を空にすると、<br>出品中の開始価格を即決価格とします。"));
}

// Steps from the data folder to the required keys (F2 to F6). On success
// the ini file stays open for the caller.
bool TMain::readSystemIni(TIniFile*& ini)
{
    AnsiString appData;
    // F2 to F5 end through close(), which runs the close sequence. F6 ends through Terminate,
    // which skips it.
    if (!GetAppDataFolder(appData)) { // F2
        fatalBox(QStringLiteral("アプリケーションフォルダの取得に失敗しました。"),
            QStringLiteral("続行不可能エラー"));
        close();
        return false;
    }
    DataFolder = appData + "/" + "Kiotu" + "/";
    SystemIniPath = DataFolder + "System.ini";
    const QString path = QFile::decodeName(QByteArray::fromStdString(SystemIniPath));
    if (!QFileInfo::exists(path)) { // F3
        fatalBox(QStringLiteral("System.iniがありません。"), QStringLiteral("続行不可能エラー"));
        close();
        return false;
    }

    // Replaced, not added to, so a second run neither leaks nor duplicates lines.
    delete SystemValues;
    SystemValues = new TStringList;
    // The reader treats an unreadable file (also a FIFO or a folder, which
    // is never waited on) as empty; such a file must not pass for one
    // without a SYSTEM section.
    ini = new TIniFile(SystemIniPath);
    if (!ini->Readable()) { // F4
        fatalBox(QStringLiteral("システム初期化ファイルのオープンに失敗しました。"),
            QStringLiteral("続行不可能エラー"));
        // Stops writePricePresets, run by the close that follows, from showing the same warning
        // again.
        m_systemIniFailureShown = true;
        delete ini;
        ini = nullptr;
        close();
        return false;
    }
    if (!ini->SectionExists(SystemSection)) { // F5
        fatalBox(QStringLiteral("SYSTEM.INIのSYSTEMセクションが定義されていません。\n終了します。"),
            QStringLiteral("致命的なエラー"));
        delete ini;
        ini = nullptr;
        close();
        return false;
    }

    // The section's "KEY=value" lines feed the Values lookups below and in the other commands.
    for (const AnsiString& line : ini->ReadSectionValues(SystemSection))
        SystemValues->Add(line);
    ProcessMessages();

    for (const char* key : RequiredKeys) {
        // An absent key and an empty value both fail; the first missing key in RequiredKeys order
        // stops start-up.
        if (SystemValues->Values(key).empty()) { // F6
            ShowMessage(QStringLiteral("SYSTEM.INIが正しく設定されていません。"));
            delete ini;
            ini = nullptr;
            Terminate();
            return false;
        }
    }
    return true;
}

bool TMain::GetAppDataFolder(AnsiString& path)
{
    return SHGetSpecialFolderPath(CSIDL_APPDATA, path);
}

void TMain::readPricePresets(const TIniFile& ini)
{
    // Row r's start edit is at (r-1)*2 and its buy edit at (r-1)*2+1; row 2 gives indices 2 and 3,
    // StartPrice2 and BuyPrice2.
    PriceEdits = { StartPrice1, BuyPrice1, StartPrice2, BuyPrice2, StartPrice3, BuyPrice3 };
    for (int row = 1; row <= 3; ++row) {
        const int start = ini.ReadInteger(PresetSection, presetKey("START_PRICE", row), 0);
        const int buy = ini.ReadInteger(PresetSection, presetKey("BUY_PRICE", row), 0);
        // A stored 0, or a missing key, leaves the edit's text as it was built.
        if (start != 0)
            PriceEdits[(row - 1) * 2]->setText(QString::number(start));
        if (buy != 0)
            PriceEdits[(row - 1) * 2 + 1]->setText(QString::number(buy));
    }
}

// ---- window positions -----------------------------------------------------------

void TMain::RestoreWindowPos(HWND wnd, AnsiString name)
{
    OwnWindowPlacement own(this);
    ::RestoreWindowPos(Browser, wnd, name, width(), height());
}

void TMain::SaveWindowPos(HWND wnd, AnsiString name)
{
    OwnWindowPlacement own(this);
    ::SaveWindowPos(Browser, wnd, name);
}

void TMain::Terminate()
{
    // Set before quitting, so closeEvent skips FormClose.
    m_terminateRequested = true;
    QCoreApplication::quit();
}

// ---- option command -----------------------------------------------------------

void TMain::SetOptionClick(TObject*)
{
    AnsiString appData;
    if (!GetAppDataFolder(appData)) {
        fatalBox(QStringLiteral("アプリケーションフォルダの取得に失敗しました。"),
            QStringLiteral("続行不可能エラー"));
        return;
    }
    const AnsiString path = appData + "/" + "Kiotu" + "/" + "FieldsDefine.ini";
    // Only a result of 1 reloads the definitions; a reload of -1 ends the program. ShuppinFields
    // is null until Timer1Timer makes it.
    if (IniSetting(path.c_str()) != 1)
        return;
    if (ShuppinFields && ShuppinFields->LoadDefinition() == -1)
        Terminate();
}

// ---- close sequence --------------------------------------------------------------

void TMain::closeEvent(QCloseEvent* event)
{
    // FormClose runs at most once, and never after Terminate.
    if (!m_terminateRequested && !m_closed) {
        m_closed = true;
        TCloseAction action = caFree;
        FormClose(this, action);
    }
    event->accept();
    // Closing the bar ends the program, whatever other window is still open.
    QCoreApplication::quit();
}

void TMain::FormClose(TObject*, TCloseAction&)
{
    // Excel is closed before the browser and the picker.
    if (ExcelOpen == 1) {
        CloseExcelClick(nullptr);
    }
    if (BrowserAttached == 1) {
        SaveWindowPos(BrowserWnd, "Internet Explorer");
        Browser.Quit();
        char title[64] = {};
        // A title read after Quit means the browser window is still there, so its page is closed
        // by keystroke.
        if (GetWindowTextA(BrowserWnd, title, sizeof title) > 0) {
            SetForegroundWindow(BrowserWnd);
            SendKey->SendKeys("^{F4}", false); // closes the page's tab
        }
    }
    // Nulled after the delete, so the destructor does not delete the picker again.
    if (Category) {
        Category->close();
        delete Category;
        Category = nullptr;
    }

    // ViewState is set to 1 and the side button's handler runs before the bar's position is saved.
    ViewState = 1;
    SideButtonClick(nullptr);

    SaveWindowPos(winId(), "Kiotu");

    writePricePresets();
}

void TMain::writePricePresets()
{
    try {
        // An error opening or writing the file, or a refused edit, is caught below. The warning
        // appears only when start-up has not already reported System.ini.
        TIniFile ini(SystemIniPath);
        for (int row = 1; row <= 3; ++row) {
            ini.WriteInteger(
                PresetSection, presetKey("START_PRICE", row), presetValue(PriceEdits[(row - 1) * 2]->text()));
            ini.WriteInteger(PresetSection, presetKey("BUY_PRICE", row),
                presetValue(PriceEdits[(row - 1) * 2 + 1]->text()));
        }
    } catch (const std::exception&) {
        if (!m_systemIniFailureShown)
            MessageBox(QStringLiteral("システム初期化ファイルのオープンに失敗しました。"),
                QStringLiteral("エラー"), MessageIcon::Warning);
    }
}

// ---- tables of the unit ---------------------------------------------------------------

void InitMainFormTables()
{
    // Entry i names the hour range from i to i+1 o'clock; kept as the
    // Shift-JIS texts they are and shown converted.
    static const char* const captions[24] = {
        "AM　０時～AM　１時",
        "AM　１時～AM　２時",
        "AM　２時～AM　３時",
        "AM　３時～AM　４時",
        "AM　４時～AM　５時",
        "AM　５時～AM　６時",
        "AM　６時～AM　７時",
        "AM　７時～AM　８時",
        "AM　８時～AM　９時",
        "AM　９時～AM１０時",
        "AM１０時～AM１１時",
        "AM１１時～AM１２時",
        "PM　０時～PM　１時",
        "PM　１時～PM　２時",
        "PM　２時～PM　３時",
        "PM　３時～PM　４時",
        "PM　４時～PM　５時",
        "PM　５時～PM　６時",
        "PM　６時～PM　７時",
        "PM　７時～PM　８時",
        "PM　８時～PM　９時",
        "PM　９時～PM１０時",
        "PM１０時～PM１１時",
        "PM１１時～深夜０時",
    };
    // Frees any earlier tables first, so calling Init twice does not leak.
    FreeMainFormTables();
    ClosingHourCaptions = new QStringList;
    for (const char* caption : captions)
        ClosingHourCaptions->append(Cp932::toUnicode(Cp932::fromUtf8(caption)));
    IEWindowName = new AnsiString("Internet Explorer");
    ExcelWindowName = new AnsiString("Excel");
}

void FreeMainFormTables()
{
    // Each pointer is nulled, so Free can run again, and before Init, without a double delete.
    delete ClosingHourCaptions;
    ClosingHourCaptions = nullptr;
    delete IEWindowName;
    IEWindowName = nullptr;
    delete ExcelWindowName;
    ExcelWindowName = nullptr;
}
