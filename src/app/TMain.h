#pragma once

#include <array>
#include <memory>

#include <QBitmap>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include "app/TAnimate.h"
#include "app/commands/BarSteps.h"
#include "app/commands/ClosingSlots.h"
#include "app/commands/RelistPricePanel.h"
#include "automation/IECtrl.h"
#include "automation/TExcel.h"
#include "platform/vcl/AnsiString.h"
#include "platform/win/WinTypes.h"

class AccountLogin;
class CategoryNavigation;
class ClosingLists;
class ItemWorkbook;
class ListingConfirmation;
class ListingFill;
class PictureUpload;
class Relisting;
class TitleCollection;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QImage;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class TCategory;
class TIniFile;
class TRadioGroup;
class TSendKeyKio;
class TShuppinFields;
class TStringList;
class TUploadPic;

// The sender argument the class library's event handlers take; the
// handlers here do not look at it, and direct calls pass nullptr.
using TObject = QObject;

// What the close handler may do with the window (the class library's
// close action); left as it comes, closing the main window ends the program.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

// The main window: a wide, low, borderless bar whose face is a picture.
// Every command of the bar is an event handler of this class and works on
// the members below. The controls are created in code; each one's object
// name is its member name.
class TMain : public QWidget {
    Q_OBJECT

public:
    // `programFolder`: the folder the pictures are read from and that is
    // made the current directory; empty for the executable's own folder.
    explicit TMain(QWidget* Owner = nullptr, const QString& programFolder = QString());
    ~TMain() override;

    // Shows a picture file as the thumbnail `Image1`; clears it for an
    // empty path.
    virtual void ShowPreview(const AnsiString& path);

    // ---- the form's controls ------------------------------------------
    // On the window itself
    QPushButton* SideButton;
    QFrame* MainPanel;
    QFrame* SubPanel;
    QLabel* NoTouchPanel;
    QLabel* ReadingPanel;
    // MainPanel
    QPushButton* CategoryButton;
    QFrame* UploadPanel;
    QSlider* TrackBar1;
    QLabel* Image1;
    QLabel* NextTitleLabel;
    QPushButton* UploadButton;
    QPushButton* UploadClear;
    QFrame* ItemSetPanel;
    QPushButton* SetShuppin;
    TRadioGroup* SendSelect;
    QCheckBox* SokketuCheckBox;
    TRadioGroup* TempPriceSelect;
    QGroupBox* ManualPrice;
    QRadioButton* PriceRadio1;
    QRadioButton* PriceRadio2;
    QRadioButton* PriceRadio3;
    QLineEdit* StartPrice1;
    QLineEdit* BuyPrice1;
    QLineEdit* StartPrice2;
    QLineEdit* BuyPrice2;
    QLineEdit* StartPrice3;
    QLineEdit* BuyPrice3;
    QPushButton* Exhibit;
    TAnimate* Animate1;
    // SubPanel
    QPushButton* StartExcel;
    QPushButton* SelectRow;
    QPushButton* CloseExcel;
    QGroupBox* Panel4;
    QComboBox* ClosingDate;
    QComboBox* ClosingTime;
    TRadioGroup* TimeSway;
    QGroupBox* Panel1;
    QPushButton* PreviousUpload;
    QPushButton* PreviousTitle;
    QGroupBox* Panel2;
    QPushButton* GoReShuppin;
    QPushButton* ReShuppin;
    QPushButton* ReShuppinAll;
    QPushButton* Button1;
    QCheckBox* RSKingakuPanelCheck;
    QPushButton* StopReshuppin;
    QFrame* ReShuppinKakakuPanel;
    TRadioGroup* RSTempPriceSelect;
    QGroupBox* RSKakakuGroup;
    QLabel* RSLabel8;
    QLabel* RSLabel9;
    QLineEdit* RSStartPrice;
    QLineEdit* RSBuyPrice;
    QCheckBox* RSSokketuCheckBox;
    TRadioGroup* CollectionRadio;
    QPushButton* ShuppinCollection;
    QPushButton* SetYahooID;
    QPushButton* SetOption;
    QPushButton* StartIE;
    QPushButton* EndButton;
    // Timers: start-up (one-shot), category poll, minute clock, the
    // relisting price panel's slide
    QTimer* Timer1;
    QTimer* Timer2;
    QTimer* Timer3;
    QTimer* Timer6;

    // ---- the members every command shares ------------------------------
    QImage* MainBitmap = nullptr;
    QImage* SubBitmap = nullptr;
    QImage* BusyBitmap = nullptr;
    TExcel Excel;
    TShuppinFields* ShuppinFields = nullptr;
    IECtrl Browser;
    TUploadPic* UploadPic = nullptr;
    TCategory* Category = nullptr;
    int ExcelOpen = 0;
    int BrowserAttached = 0;
    HWND BrowserWnd = 0;
    int ViewState = 0;
    int SavedViewState = 0;
    AnsiString ExeFolder;
    AnsiString PreviewFile;
    TStringList* SystemValues = nullptr;
    int CurrentRow = 0;
    int TitleColumn = 2;
    int StartRow = 0;
    AnsiString LastTitle;
    AnsiString LastDescription;
    int PriceColumn = -1;
    int StartRowChosen = 0;
    int ClosingDateCount = 0;
    int SwayState = 0;
    int StopBulk = 0;
    int StartupDone = 0;
    std::array<AnsiString*, 3000> DoneIDs {};
    int DoneCount = 0;
    std::array<QLineEdit*, 6> PriceEdits {};
    bool SavedSokketuEnabled = false;
    int CategoryMarkTop = 0;
    int CategoryMarkLeft = 0;
    int UploadMarkTop = 0;
    int UploadMarkLeft = 0;
    int ItemSetMarkTop = 0;
    int ItemSetMarkLeft = 0;
    int ExhibitMarkTop = 0;
    int ExhibitMarkLeft = 0;
    bool SavedCloseExcelEnabled = false;
    bool SavedSelectRowEnabled = false;
    TSendKeyKio* SendKey = nullptr;
    AnsiString SystemIniPath;
    AnsiString DataFolder;
    AnsiString LastCategory;
    int IdColumn = 1;
    int RelistPanelSliding = 0;

    // ---- start-up, settings and shutdown --------------------------------
    void Timer1Timer(TObject* Sender = nullptr);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void SetOptionClick(TObject* Sender = nullptr);

    // True once the program was told to end without the close sequence
    // (the application object's Terminate).
    bool TerminateRequested() const { return m_terminateRequested; }

    // ---- bar window, panels and busy lock --------------------------------
    void FormPaint(TObject* Sender = nullptr);
    void SideButtonClick(TObject* Sender = nullptr);
    void SetBusyView(int mode);
    void EnableControls(bool enable);
    void TrackBar1Change(TObject* Sender = nullptr);
    void EndButtonClick(TObject* Sender = nullptr);
    void FormMouseDown(TObject* Sender = nullptr);
    void MainPanelMouseDown(TObject* Sender = nullptr);
    // The pointer mark `Animate1` to one of the bar's spots.
    void MovePointerMark(BarSteps::Mark mark);
    void SubPanelMouseDown(TObject* Sender = nullptr);

    // ---- window positions (the positions store) --------------------------
    void RestoreWindowPos(HWND wnd, AnsiString name);
    void SaveWindowPos(HWND wnd, AnsiString name);

    // ---- each area connects its own controls' signals to its handlers;
    // defined in that area's TMain<Area>.cpp
    void ConnectAccountCommands();
    void ConnectWorkbookCommands();
    void ConnectListingCommands();
    void ConnectCategoryCommands();
    void ConnectConfirmationCommands();

    // -- browser and account commands
    // The account dialog; on OK both keys are written through ini (the
    // password protected) and true is given.
    bool AskYahooID(TIniFile* ini, AnsiString* id, AnsiString* password);
    // Asks for the account with the stored values and, when confirmed,
    // keeps the new ones in SystemValues (the password in stored form).
    bool AskAccount(TIniFile* ini);
    void SetYahooIDClick(TObject* Sender = nullptr);
    // Attaches or starts the browser (while none is attached), opens the
    // log-in page and logs in.
    void StartIEClick(TObject* Sender = nullptr);
    void AutoLogin();
    // The commands' reaction to a failed browser call, by the code the
    // browser recorded: for a browser that has gone, the user is told and
    // a browser is attached or started again and logged in; any other
    // error is shown with its text. Gives the way taken (BrowserFailure::Way:
    // 0 none, 1 reconnected, 2 error shown).
    int HandleBrowserFailure();
    // The stored form of a password, and the password of a stored value
    // (a value not in protected form is the password itself).
    AnsiString ProtectedPassword(const AnsiString& password);
    AnsiString UnprotectedPassword(const AnsiString& stored);

    // -- workbook commands
    // Attach a workbook, choose its start row again, close Excel, step one
    // listing back; the cell access with the busy retry.
    void StartExcelClick(TObject* Sender = nullptr);
    void SelectRowClick(TObject* Sender = nullptr);
    void CloseExcelClick(TObject* Sender = nullptr);
    void PreviousTitleClick(TObject* Sender = nullptr);
    int SelectStartRow();
    void FindPriceColumn();
    int FindHeaderColumn(AnsiString header);
    bool ReadExcelCell(int row, int col, AnsiString& text);
    bool WriteExcelCell(int row, int col, AnsiString text);
    void FixExcelEditMode();
    // The open dialog OpenDialog1 (through FileDialog): false when cancelled.
    bool ExecuteOpenDialog1(const AnsiString& folder, const QString& filter, AnsiString& file);

    // -- listing form commands
    // The item set and the fill of the listing or relisting form
    void SetShuppinClick(TObject* Sender = nullptr);
    int FillListingForm(int mode);
    int AddFormBlocks(const char* id, int count);
    // The closing date and hour lists and the time sway
    void FillClosingDates();
    void FillAllClosingHours();
    void FillEdgeDayHours();
    void ArmClockTimer();
    void Timer3Timer(TObject* Sender = nullptr);
    void ClosingDateChange(TObject* Sender = nullptr);
    void ClosingTimeChange(TObject* Sender = nullptr);
    void NextClosingSlot(int& date, int& hour);
    // The price presets and manual prices
    void TempPriceSelectClick(TObject* Sender = nullptr);
    void ShowManualPrice(int show);
    void PriceRadio1Click(TObject* Sender = nullptr);
    void PriceRadio2Click(TObject* Sender = nullptr);
    void PriceRadio3Click(TObject* Sender = nullptr);
    void SokketuCheckBoxClick(TObject* Sender = nullptr);
    AnsiString GetStartPrice();
    AnsiString GetBuyPrice();
    // The clock the closing lists follow; tests give it a clock of theirs.
    ClosingSlots Slots;

    // -- category commands
    // The category button, the picker's poll and the opening of a
    // category's listing page with its insertion notice and tag input.
    void CategoryButtonClick(TObject* Sender = nullptr);
    void Timer2Timer(TObject* Sender = nullptr);
    void GotoGategory(AnsiString number);
    // Presses the insertion notice's button: 0 pressed, -1 otherwise.
    int WaitInsertionConfirm();

    // -- title collection
    // The auctions of the list chosen in CollectionRadio into a new
    // workbook (see TitleCollection).
    void ShuppinCollectionClick(TObject* Sender = nullptr);
    void ConnectCollectionCommands();
    TitleCollection& titleCollection();

    // -- upload commands
    // The upload of the next pictures with the row's title, description
    // and prices; the picture folder chosen again; one listing's pictures
    // stepped back; the preview of the next pictures while the thumbnail
    // is pressed (see PictureUpload).
    void ConnectUploadCommands();
    void UploadButtonClick(TObject* Sender = nullptr);
    void BuildDescription(AnsiString& description);
    void UploadClearClick(TObject* Sender = nullptr);
    void PreviousUploadClick(TObject* Sender = nullptr);
    void Image1MouseDown(TObject* Sender = nullptr);
    void Image1MouseUp(TObject* Sender = nullptr);
    // The open dialog OpenDialog2 for a picture of the folder (through
    // FileDialog): false when cancelled.
    bool ExecuteOpenDialog2(const QString& filter, AnsiString& file);
    // The title dialog, modal: its modal result; on OK (1) title holds
    // the corrected title.
    virtual int ExecuteTitleEdit(AnsiString& title, int limit);
    PictureUpload& pictureUpload();

    // -- confirmation commands
    // The exhibit: the confirmation page's agree button, then the new
    // auction's identifier, time and address into the row just listed.
    void ExhibitClick(TObject* Sender = nullptr);
    // Presses the agree button: 0 pressed, -1 not. After a browser failure
    // the last listing is stepped back unless stepBackOnFailure is false
    // (a relisting's page is not that listing's).
    int ConfirmListing(bool stepBackOnFailure = true);
    // The identifier of the auction the completion page links to ("" when
    // not found), and its item address.
    AnsiString ReadListedAuction(AnsiString& address);
    ListingConfirmation& listingConfirmation();

    // ---- the areas of the bar (src/app/commands), made at first use; the
    // handlers above forward to them
    AccountLogin& account();
    ItemWorkbook& itemWorkbook();
    ListingFill& listingFill();
    ClosingLists& closingLists();
    CategoryNavigation& categoryNavigation();
    Relisting& relisting();
    RelistPricePanel& relistPricePanel();

    // -- relisting commands
    // The list without a winner, the single relisting (bulk mode when the
    // sender's Tag is 99), the bulk run and its stop, the relist price
    // panel, the description add-on.
    void ConnectRelistingCommands();
    void GoReShuppinClick(TObject* Sender = nullptr);
    void ReShuppinClick(TObject* Sender = nullptr);
    void ReShuppinAllClick(TObject* Sender = nullptr);
    void StopReshuppinClick(TObject* Sender = nullptr);
    void RSKingakuPanelCheckClick(TObject* Sender = nullptr);
    void Timer6Timer(TObject* Sender = nullptr);
    void RSTempPriceSelectClick(TObject* Sender = nullptr);
    void RSSokketuCheckBoxClick(TObject* Sender = nullptr);
    void Button1Click(TObject* Sender = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // The application object's Terminate: the program ends once the running
    // handler returns to the message loop, without the close sequence.
    void Terminate();

    // The shell's application-data folder (CSIDL_APPDATA); false when it
    // cannot be had.
    virtual bool GetAppDataFolder(AnsiString& path);
    // Writes the path of a shell special folder into path (a buffer of at
    // least 260 bytes), which is left as it is when the folder cannot be
    // had; true in every case.
    virtual bool GetSpecialFolder(int csidl, char* path);
    // Shows a picture file read as JPEG in image, scaled to its size;
    // clears it for an empty path or a file that is not a JPEG.
    static void ShowJpeg(QLabel* image, const AnsiString& path, Qt::AspectRatioMode mode);
    friend class TMainCollectionBar;

private:
    int IsAlreadyListed();

    void buildForm();
    void buildMainPanel();
    void buildUploadPanel();
    void buildItemSetPanel();
    void buildSubPanel();
    void buildRelistControls();
    void loadPictures();
    void applyViewMask();
    bool allPictures() const;
    void startDrag();
    void syncWindowPosition();

    // Start-up steps after the definitions were loaded; false ends it.
    bool readSystemIni(TIniFile*& ini);
    void readPricePresets(const TIniFile& ini);
    void writePricePresets();

    void EnableUploadControls(bool enable);
    void EnableItemSetControls(bool enable);
    void EnableExcelControls(bool enable);
    void EnableClosingControls(bool enable);
    void EnableUndoControls(bool enable);
    void EnableRelistControls(bool enable);

    // Each area with the window's side of its Bar (TMain<Area>.cpp).
    std::shared_ptr<AccountLogin> m_account;
    std::shared_ptr<BarSteps> m_accountBar;
    std::shared_ptr<ItemWorkbook> m_itemWorkbook;
    std::shared_ptr<BarSteps> m_workbookBar;
    std::shared_ptr<ListingFill> m_listingFill;
    std::shared_ptr<BarSteps> m_listingBar;
    std::shared_ptr<ClosingLists> m_closingLists;
    std::shared_ptr<BarSteps> m_closingBar;
    std::shared_ptr<CategoryNavigation> m_categoryNavigation;
    std::shared_ptr<BarSteps> m_categoryBar;
    std::shared_ptr<Relisting> m_relisting;
    std::shared_ptr<BarSteps> m_relistingBar;
    std::shared_ptr<PictureUpload> m_pictureUpload;
    std::shared_ptr<BarSteps> m_uploadBar;
    std::shared_ptr<RelistPricePanel> m_relistPricePanel;
    std::shared_ptr<RelistPricePanel::Bar> m_pricePanelBar;
    std::shared_ptr<TitleCollection> m_titleCollection;
    std::shared_ptr<BarSteps> m_collectionBar;
    std::shared_ptr<ListingConfirmation> m_listingConfirmation;
    std::shared_ptr<BarSteps> m_confirmationBar;

    bool m_terminateRequested = false;
    bool m_closed = false;
    // Start-up told the seller that System.ini cannot be opened: the close
    // sequence's preset write does not tell it again.
    bool m_systemIniFailureShown = false;
    bool m_seeThrough = false; // the pictures' pure red is see-through
    std::array<QBitmap, 3> m_masks; // each view's shape
    bool m_manualDrag = false;
    QPoint m_dragOffset;
};

// Tables of the main window's unit: built by InitMainFormTables at program
// start, freed by FreeMainFormTables at its end.
extern QStringList* ClosingHourCaptions; // the 24 closing-hour captions
extern AnsiString* IEWindowName; // "Internet Explorer"
extern AnsiString* ExcelWindowName; // "Excel"
void InitMainFormTables();
void FreeMainFormTables();
