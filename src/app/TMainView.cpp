// The bar's chrome: its form, the two panels and the side button, the
// painting of each view's picture, the busy view and the busy lock,
// dragging the borderless window, the upload-count slider and the end
// button.
#include "app/TMain.h"

#include <QBitmap>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QWindow>

#include "app/TRadioGroup.h"
#include "platform/win/MessagePump.h"
#include "platform/win/WindowSystem.h"

namespace {

// The bar's size while pictures are missing; loadPictures replaces it with the main picture's size
// when all three load.
constexpr int FallbackWidth = 930;
constexpr int FallbackHeight = 135;

// Sets the object name that findChild and style sheets use, and returns the same pointer so
// creating and naming fit one expression.
template <typename Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// These helpers create a child of parent and place it at x, y with size w × h in the parent's
// coordinates; label alone gives no object name.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h)
{
    auto* b = named(new QPushButton(caption, parent), name);
    b->setGeometry(x, y, w, h);
    return b;
}

QLabel* label(QWidget* parent, const QString& text, int x, int y, int w, int h)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

QFrame* panel(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* p = named(new QFrame(parent), name);
    p->setGeometry(x, y, w, h);
    return p;
}

QGroupBox* group(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h)
{
    auto* g = named(new QGroupBox(caption, parent), name);
    g->setGeometry(x, y, w, h);
    return g;
}

QLineEdit* priceEdit(QWidget* parent, const char* name, int x, int y)
{
    auto* e = named(new QLineEdit(parent), name);
    // Every price edit is 52 × 20 pixels; only its place varies.
    e->setGeometry(x, y, 52, 20);
    // prices are typed as plain digits, without kana conversion
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    return e;
}

// The picture buttons' faces, drawn here so the program ships no icons.
QIcon pictureIcon(const QColor& colour, const QString& letter)
{
    // A 32 × 32 transparent pixmap with a rounded square inset by 2 pixels on each side and the
    // letter centred in bold white, 16 pixels high.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(2, 2, 28, 28, 6, 6);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

} // namespace

// ---- the form -----------------------------------------------------------

void TMain::buildForm()
{
    setObjectName(QStringLiteral("Main"));
    // Frameless, so the bar has no caption to drag by: startDrag and the mouse handlers move it
    // instead; it also stays above other windows.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Kiotu"));
    // The fallback size holds until loadPictures fixes the size to the main picture's.
    resize(FallbackWidth, FallbackHeight);

    SideButton = button(this, "SideButton", QStringLiteral("＞"), 8, 40, 26, 56);
    // Both panels share one rectangle; the view state decides which one is shown.
    MainPanel = panel(this, "MainPanel", 40, 16, 870, 111);
    SubPanel = panel(this, "SubPanel", 40, 16, 870, 111);
    for (QFrame* p : { MainPanel, SubPanel }) {
        p->setAutoFillBackground(false); // the window's picture shows through
        // The filter lets a press on a panel's free spot drag the bar, see eventFilter.
        p->installEventFilter(this);
    }

    // Covers the same rectangle as the panels and is shown only in a busy view without a busy
    // picture.
    NoTouchPanel
        = named(new QLabel(QStringLiteral("マウスやキーボードを操作しないでください"), this), "NoTouchPanel");
    NoTouchPanel->setGeometry(40, 16, 870, 111);
    NoTouchPanel->setAlignment(Qt::AlignCenter);
    NoTouchPanel->setAutoFillBackground(true);
    QPalette navy = NoTouchPanel->palette();
    navy.setColor(QPalette::Window, QColor(0, 0, 128));
    navy.setColor(QPalette::WindowText, Qt::white);
    NoTouchPanel->setPalette(navy);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(27);
    NoTouchPanel->setFont(tahoma);

    ReadingPanel = named(new QLabel(QStringLiteral("カテゴリ読み込み中"), this), "ReadingPanel");
    ReadingPanel->setAlignment(Qt::AlignCenter);
    ReadingPanel->setFrameShape(QFrame::Panel);
    ReadingPanel->setAutoFillBackground(true);
    // Hidden and given no geometry here.
    ReadingPanel->hide();

    // Built after MainPanel and SubPanel exist, since their controls are created as children of
    // those panels.
    buildMainPanel();
    buildSubPanel();

    Timer1 = named(new QTimer(this), "Timer1");
    // Timer1 fires once per start; Timer2 and Timer3 get no connection here, and Timer6 is
    // connected in ConnectRelistingCommands.
    Timer1->setSingleShot(true);
    Timer2 = named(new QTimer(this), "Timer2");
    Timer3 = named(new QTimer(this), "Timer3");
    Timer6 = named(new QTimer(this), "Timer6");

    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    connect(SideButton, &QPushButton::clicked, this, [this] { SideButtonClick(SideButton); });
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(TrackBar1); });
    connect(EndButton, &QPushButton::clicked, this, [this] { EndButtonClick(EndButton); });
    connect(SetOption, &QPushButton::clicked, this, [this] { SetOptionClick(SetOption); });
}

void TMain::buildMainPanel()
{
    CategoryButton
        = button(MainPanel, "CategoryButton", QStringLiteral("カテゴリー選択(&J)"), 50, 28, 110, 40);
    label(MainPanel, QStringLiteral("[Shift]を押しながらで"), 48, 72, 116, 16);
    label(MainPanel, QStringLiteral("前回のカテゴリへ"), 48, 88, 116, 16);

    buildUploadPanel();
    buildItemSetPanel();

    Exhibit = button(MainPanel, "Exhibit", QStringLiteral("出品する(&H)"), 795, 44, 70, 40);

    // The pointer mark starts at the category position; MovePointerMark moves it between the four
    // steps.
    Animate1 = named(new TAnimate(MainPanel), "Animate1");
    Animate1->setGeometry(CategoryMarkLeft, CategoryMarkTop, 32, 32);
}

void TMain::buildUploadPanel()
{
    UploadPanel = panel(MainPanel, "UploadPanel", 160, 2, 320, 107);

    TrackBar1 = named(new QSlider(Qt::Horizontal, UploadPanel), "TrackBar1");
    TrackBar1->setGeometry(40, 6, 100, 20);
    // Range 0 to 3, one step per page, starting at 0, which leaves UploadButton disabled.
    TrackBar1->setRange(0, 3);
    TrackBar1->setPageStep(1);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setValue(0);
    for (int n = 0; n <= 3; ++n)
        label(UploadPanel, QString::number(n), 42 + n * 30, 24, 12, 12);

    UploadButton = button(UploadPanel, "UploadButton", QStringLiteral("アップロード(&U)"), 40, 40, 100, 30);
    // Disabled to match the slider's start at 0; TrackBar1Change and EnableUploadControls enable
    // it for any non-zero value.
    UploadButton->setEnabled(false);
    UploadClear = button(UploadPanel, "UploadClear", QStringLiteral("再選択"), 40, 76, 100, 24);

    Image1 = named(new QLabel(UploadPanel), "Image1");
    Image1->setGeometry(150, 8, 90, 90);
    Image1->setFrameShape(QFrame::Box);
    label(UploadPanel, QStringLiteral("次のタイトル"), 246, 4, 72, 16);
    NextTitleLabel = named(new QLabel(UploadPanel), "NextTitleLabel");
    NextTitleLabel->setGeometry(246, 22, 72, 80);
    NextTitleLabel->setWordWrap(true);
    NextTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TMain::buildItemSetPanel()
{
    // The whole height of the main panel: the price rows and the switch
    // under them each need their room to be read.
    ItemSetPanel = panel(MainPanel, "ItemSetPanel", 482, 0, 290, 111);

    ManualPrice = group(ItemSetPanel, "ManualPrice", QString(), 0, 0, 150, 74);
    label(ManualPrice, QStringLiteral("開始価格"), 22, 0, 56, 14);
    label(ManualPrice, QStringLiteral("即決価格"), 80, 0, 56, 14);
    // Radio buttons sharing one parent are auto-exclusive in Qt, so the three rows act as one
    // choice.
    PriceRadio1 = named(new QRadioButton(ManualPrice), "PriceRadio1");
    PriceRadio2 = named(new QRadioButton(ManualPrice), "PriceRadio2");
    PriceRadio3 = named(new QRadioButton(ManualPrice), "PriceRadio3");
    StartPrice1 = priceEdit(ManualPrice, "StartPrice1", 22, 14);
    BuyPrice1 = priceEdit(ManualPrice, "BuyPrice1", 80, 14);
    StartPrice2 = priceEdit(ManualPrice, "StartPrice2", 22, 34);
    BuyPrice2 = priceEdit(ManualPrice, "BuyPrice2", 80, 34);
    StartPrice3 = priceEdit(ManualPrice, "StartPrice3", 22, 54);
    BuyPrice3 = priceEdit(ManualPrice, "BuyPrice3", 80, 54);
    PriceRadio1->setGeometry(4, 16, 16, 16);
    PriceRadio2->setGeometry(4, 36, 16, 16);
    PriceRadio3->setGeometry(4, 56, 16, 16);
    // The first row is chosen at start.
    PriceRadio1->setChecked(true);
    // Tab goes row by row: each row's radio button, then its start price, then its buy price.
    setTabOrder(PriceRadio1, StartPrice1);
    setTabOrder(StartPrice1, BuyPrice1);
    setTabOrder(BuyPrice1, PriceRadio2);
    setTabOrder(PriceRadio2, StartPrice2);
    setTabOrder(StartPrice2, BuyPrice2);
    setTabOrder(BuyPrice2, PriceRadio3);
    setTabOrder(PriceRadio3, StartPrice3);
    setTabOrder(StartPrice3, BuyPrice3);
    // PriceEdits keeps the same row order, start price before buy price.
    PriceEdits = { StartPrice1, BuyPrice1, StartPrice2, BuyPrice2, StartPrice3, BuyPrice3 };

    TempPriceSelect = named(new TRadioGroup(QStringLiteral("価格一時変更"),
                                { QStringLiteral("使用"), QStringLiteral("不使用") }, 2, ItemSetPanel),
        "TempPriceSelect");
    TempPriceSelect->setGeometry(0, 74, 150, 37);
    // The second item is chosen at start.
    TempPriceSelect->SetItemIndex(1);

    SendSelect = named(new TRadioGroup(QStringLiteral("送信"), { QStringLiteral("有"), QStringLiteral("無") },
                           2, ItemSetPanel),
        "SendSelect");
    SendSelect->setGeometry(182, 2, 104, 38);
    // Here the first item starts chosen.
    SendSelect->SetItemIndex(0);
    SetShuppin = button(ItemSetPanel, "SetShuppin", QStringLiteral("項目セット(&S)"), 182, 46, 104, 32);
    SokketuCheckBox = named(new QCheckBox(QStringLiteral("即決"), ItemSetPanel), "SokketuCheckBox");
    SokketuCheckBox->setGeometry(182, 84, 80, 20);
}

void TMain::buildSubPanel()
{
    StartExcel = button(SubPanel, "StartExcel", QString(), 4, 4, 60, 50);
    StartExcel->setIcon(pictureIcon(QColor(16, 124, 65), QStringLiteral("X")));
    StartExcel->setIconSize(QSize(32, 32));
    SelectRow = button(SubPanel, "SelectRow", QStringLiteral("行再選択"), 4, 58, 60, 24);
    CloseExcel = button(SubPanel, "CloseExcel", QStringLiteral("閉じる"), 4, 84, 60, 24);
    // SelectRow and CloseExcel start disabled; EnableExcelControls remembers their state across a
    // busy lock.
    SelectRow->setEnabled(false);
    CloseExcel->setEnabled(false);

    Panel4 = group(SubPanel, "Panel4", QStringLiteral("終了日時"), 68, 0, 172, 109);
    ClosingDate = named(new QComboBox(Panel4), "ClosingDate");
    ClosingDate->setGeometry(6, 16, 160, 22);
    ClosingTime = named(new QComboBox(Panel4), "ClosingTime");
    ClosingTime->setGeometry(6, 42, 160, 22);
    // Up to 24 entries show without scrolling.
    ClosingTime->setMaxVisibleItems(24);
    TimeSway = named(new TRadioGroup(QStringLiteral("時間のゆらぎ"),
                         { QStringLiteral("する"), QStringLiteral("しない") }, 2, Panel4),
        "TimeSway");
    TimeSway->setGeometry(6, 66, 160, 38);
    TimeSway->SetItemIndex(0);

    Panel1 = group(SubPanel, "Panel1", QStringLiteral("アップロード"), 244, 0, 150, 109);
    PreviousUpload = button(Panel1, "PreviousUpload", QStringLiteral("画像を１出品分戻す"), 6, 20, 138, 30);
    PreviousTitle = button(Panel1, "PreviousTitle", QStringLiteral("タイトルを1出品分戻す"), 6, 58, 138, 30);
    // Hidden, yet EnableUndoControls still enables and disables it with the others.
    PreviousTitle->hide();

    Panel2 = group(SubPanel, "Panel2", QStringLiteral("再出品"), 398, 0, 200, 109);
    GoReShuppin = button(Panel2, "GoReShuppin", QStringLiteral("落札者無し頁へ"), 6, 18, 92, 26);
    ReShuppin = button(Panel2, "ReShuppin", QStringLiteral("個別再出品"), 102, 18, 92, 26);
    ReShuppinAll = button(Panel2, "ReShuppinAll", QStringLiteral("一括再出品"), 6, 48, 92, 26);
    ReShuppinAll->setProperty("Tag", 99); // the single relisting's bulk mode
    Button1 = button(Panel2, "Button1", QStringLiteral("説明文追加"), 102, 48, 92, 26);
    RSKingakuPanelCheck
        = named(new QCheckBox(QStringLiteral("金額パネル表示"), Panel2), "RSKingakuPanelCheck");
    RSKingakuPanelCheck->setGeometry(6, 80, 150, 20);

    buildRelistControls();

    CollectionRadio = named(
        new TRadioGroup(QString(),
            { QStringLiteral("出品中"), QStringLiteral("落札有"), QStringLiteral("落札無") }, 1, SubPanel),
        "CollectionRadio");
    CollectionRadio->setGeometry(602, 0, 96, 76);
    // The first of the three items starts chosen.
    CollectionRadio->SetItemIndex(0);
    ShuppinCollection = button(SubPanel, "ShuppinCollection", QStringLiteral("商品名収集"), 602, 80, 96, 28);

    SetYahooID = button(SubPanel, "SetYahooID", QStringLiteral("YAHOO ID設定"), 702, 2, 94, 26);
    SetOption = button(SubPanel, "SetOption", QStringLiteral("オプション設定"), 702, 30, 94, 26);
    StartIE = button(SubPanel, "StartIE", QString(), 702, 58, 50, 50);
    StartIE->setIcon(pictureIcon(QColor(30, 110, 200), QStringLiteral("e")));
    StartIE->setIconSize(QSize(32, 32));
    EndButton = button(SubPanel, "EndButton", QStringLiteral("終了"), 800, 58, 66, 50);
}

void TMain::buildRelistControls()
{
    StopReshuppin = button(SubPanel, "StopReshuppin", QStringLiteral("停止(&T)"), 800, 2, 66, 52);
    // Hidden until ShowStopButton(true); it sits above EndButton at the right of SubPanel.
    StopReshuppin->hide();

    // Slides over Panel1 from its right edge (the constructor places it).
    ReShuppinKakakuPanel = panel(SubPanel, "ReShuppinKakakuPanel", 0, 0, 150, 109);
    ReShuppinKakakuPanel->setFrameShape(QFrame::Panel);
    // Fills its background so Panel1 does not show through while the panel covers it.
    ReShuppinKakakuPanel->setAutoFillBackground(true);
    RSTempPriceSelect
        = named(new TRadioGroup(QStringLiteral("価格一時変更"),
                    { QStringLiteral("使用"), QStringLiteral("不使用") }, 2, ReShuppinKakakuPanel),
            "RSTempPriceSelect");
    RSTempPriceSelect->setGeometry(2, 0, 146, 38);
    // Starting on the second item keeps RelistPricesTyped false until the first is chosen.
    RSTempPriceSelect->SetItemIndex(1);
    RSKakakuGroup = group(ReShuppinKakakuPanel, "RSKakakuGroup", QString(), 2, 40, 146, 66);
    // The price group stays hidden until ShowPriceGroup shows it.
    RSKakakuGroup->hide();
    RSLabel8 = named(label(RSKakakuGroup, QStringLiteral("開始価格"), 4, 2, 64, 14), "RSLabel8");
    RSLabel9 = named(label(RSKakakuGroup, QStringLiteral("即決価格"), 74, 2, 64, 14), "RSLabel9");
    RSStartPrice = priceEdit(RSKakakuGroup, "RSStartPrice", 4, 18);
    RSBuyPrice = priceEdit(RSKakakuGroup, "RSBuyPrice", 74, 18);
    RSSokketuCheckBox = named(new QCheckBox(QStringLiteral("即決"), RSKakakuGroup), "RSSokketuCheckBox");
    RSSokketuCheckBox->setGeometry(4, 42, 80, 20);
}

// ---- pictures and painting -------------------------------------------------

// Loads the three pictures from the current folder. A picture that cannot
// be read stays null and the ones after it are not tried; then the bar
// keeps the fallback size, opens on its main panel and has no see-through
// colour.
void TMain::loadPictures()
{
    const char* const files[3] = { "backgroundMain.bmp", "backgroundSub.bmp", "NoTouch.bmp" };
    QImage** targets[3] = { &MainBitmap, &SubBitmap, &BusyBitmap };
    for (int i = 0; i < 3; ++i) {
        // Each picture is allocated here and its pointer stored in the TMain field; a failed one
        // is deleted at once.
        auto* picture = new QImage;
        if (!picture->load(QString::fromLatin1(files[i]))) {
            delete picture;
            // Pictures loaded before the failure stay set: if NoTouch.bmp fails, MainBitmap and
            // SubBitmap are set, BusyBitmap stays null, allPictures is false and paintEvent draws
            // nothing.
            setFixedSize(FallbackWidth, FallbackHeight);
            return;
        }
        *targets[i] = picture;
    }
    for (int i = 0; i < 3; ++i)
        m_masks[i] = QBitmap::fromImage((*targets[i])->createMaskFromColor(qRgb(255, 0, 0), Qt::MaskInColor));
    // Set before SideButtonClick so the FormPaint inside it already applies a mask.
    m_seeThrough = true;

    ViewState = 0;
    // From ViewState 0 the toggle moves to 1, so a bar with all pictures opens on its sub panel.
    SideButtonClick(nullptr);
    // Fixed to the main picture's size; the sub and busy pictures are drawn at the same origin
    // unscaled.
    setFixedSize(MainBitmap->size());
    // Applied again after the resize.
    applyViewMask();
}

bool TMain::allPictures() const
{
    return MainBitmap && SubBitmap && BusyBitmap;
}

void TMain::applyViewMask()
{
    // Does nothing before the masks are built or for a view state outside the three masks.
    if (m_seeThrough && ViewState >= 0 && ViewState <= 2)
        setMask(m_masks[ViewState]);
}

void TMain::FormPaint(TObject*)
{
    applyViewMask();
    // update only schedules a repaint; paintEvent then draws the picture of the current view
    // state.
    update();
}

void TMain::paintEvent(QPaintEvent*)
{
    // Draws nothing unless all three pictures loaded, so with the fallback size the bar shows only
    // its widgets.
    if (!allPictures() || ViewState < 0 || ViewState > 2)
        return;
    const QImage* pictures[3] = { MainBitmap, SubBitmap, BusyBitmap };
    QPainter painter(this);
    // Drawn at the origin unscaled; ViewState 2 shows the busy picture.
    painter.drawImage(0, 0, *pictures[ViewState]);
}

void TMain::MovePointerMark(BarSteps::Mark mark)
{
    // Each mark moves Animate1 to its fixed position; the switch has no default, so any other
    // value leaves it where it is.
    switch (mark) {
    case BarSteps::Mark::Category:
        Animate1->move(CategoryMarkLeft, CategoryMarkTop);
        break;
    case BarSteps::Mark::Upload:
        Animate1->move(UploadMarkLeft, UploadMarkTop);
        break;
    case BarSteps::Mark::ItemSet:
        Animate1->move(ItemSetMarkLeft, ItemSetMarkTop);
        break;
    case BarSteps::Mark::Exhibit:
        Animate1->move(ExhibitMarkLeft, ExhibitMarkTop);
        break;
    }
}

// ---- panels and the busy view -----------------------------------------------------

void TMain::SideButtonClick(TObject*)
{
    // Only views 0 and 1 swap; in the busy view 2 a click changes no panel.
    if (ViewState == 0) {
        MainPanel->hide();
        SideButton->setText(QStringLiteral("＜"));
        ViewState = 1;
        // ViewState changes before FormPaint so the mask and picture match the view being shown;
        // the old panel is hidden first and the new one shown after.
        FormPaint(nullptr);
        SubPanel->show();
    } else if (ViewState == 1) {
        SubPanel->hide();
        SideButton->setText(QStringLiteral("＞"));
        ViewState = 0;
        FormPaint(nullptr);
        MainPanel->show();
    }
    ProcessMessages();
}

void TMain::SetBusyView(int mode)
{
    // Mode 0 enters the busy view and mode 1 leaves it; other values change no panel.
    if (mode == 0) {
        MainPanel->hide();
        SubPanel->hide();
        // A second busy view inside the first (the category poll during an
        // upload) keeps the panel saved by the first, so ending either one
        // never leaves the bar without a panel.
        if (ViewState != 2)
            SavedViewState = ViewState;
        ViewState = 2;
        // With a busy picture the repaint shows it; without one the navy NoTouchPanel covers the
        // panel area instead.
        if (BusyBitmap) {
            FormPaint(nullptr);
        } else {
            NoTouchPanel->show();
            NoTouchPanel->raise();
        }
    } else if (mode == 1) {
        // Worked case: from the sub panel, the first mode 0 saves 1, a nested mode 0 keeps it, and
        // mode 1 restores 1 and shows SubPanel.
        ViewState = SavedViewState;
        NoTouchPanel->hide();
        // Called on a failure path without a busy view before it, the
        // other panel may still show: hide it, so the two never overlap.
        if (ViewState == 0) {
            SubPanel->hide();
            MainPanel->show();
        } else if (ViewState == 1) {
            MainPanel->hide();
            SubPanel->show();
        }
        FormPaint(nullptr);
    }
    ProcessMessages();
}

// ---- the busy lock ------------------------------------------------------------------

void TMain::EnableControls(bool enable)
{
    // Each group helper handles its own controls and the list below takes the rest; UploadClear is
    // set by both the upload and the undo helper, to the same value.
    EnableUploadControls(enable);
    EnableItemSetControls(enable);
    EnableExcelControls(enable);
    EnableClosingControls(enable);
    EnableUndoControls(enable);
    EnableRelistControls(enable);
    for (QWidget* w : std::initializer_list<QWidget*> {
             CategoryButton, Exhibit, SetYahooID, StartIE, ShuppinCollection, CollectionRadio, SetOption })
        w->setEnabled(enable);
    ProcessMessages();
}

void TMain::EnableUploadControls(bool enable)
{
    // Even when enabling, the upload button stays off while the slider is at 0.
    UploadButton->setEnabled(enable && TrackBar1->value() != 0);
    TrackBar1->setEnabled(enable);
    UploadClear->setEnabled(enable);
}

void TMain::EnableItemSetControls(bool enable)
{
    // Enabling restores the state saved by the latest disable rather than forcing the box on; an
    // enable with no disable before it uses SavedSokketuEnabled's initial value.
    if (enable) {
        SokketuCheckBox->setEnabled(SavedSokketuEnabled);
    } else {
        SavedSokketuEnabled = SokketuCheckBox->isEnabled();
        SokketuCheckBox->setEnabled(false);
    }
    for (QWidget* w :
        std::initializer_list<QWidget*> { TempPriceSelect, ManualPrice, SetShuppin, SendSelect })
        w->setEnabled(enable);
}

void TMain::EnableExcelControls(bool enable)
{
    // As with SokketuCheckBox, both buttons get back the state they had when the latest disable
    // saved it.
    if (enable) {
        CloseExcel->setEnabled(SavedCloseExcelEnabled);
        SelectRow->setEnabled(SavedSelectRowEnabled);
    } else {
        SavedCloseExcelEnabled = CloseExcel->isEnabled();
        SavedSelectRowEnabled = SelectRow->isEnabled();
        CloseExcel->setEnabled(false);
        SelectRow->setEnabled(false);
    }
    // StartExcel has no saved state: it simply follows enable.
    StartExcel->setEnabled(enable);
}

void TMain::EnableClosingControls(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*> { ClosingDate, ClosingTime, TimeSway })
        w->setEnabled(enable);
}

void TMain::EnableUndoControls(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*> { UploadClear, PreviousUpload, PreviousTitle })
        w->setEnabled(enable);
}

void TMain::EnableRelistControls(bool enable)
{
    // Disabling ReShuppinKakakuPanel also disables every widget inside it, as Qt disables a
    // disabled widget's children.
    for (QWidget* w : std::initializer_list<QWidget*> {
             GoReShuppin, ReShuppinAll, ReShuppin, Button1, RSKingakuPanelCheck, ReShuppinKakakuPanel })
        w->setEnabled(enable);
}

// ---- slider, end button, dragging --------------------------------------------------------

void TMain::TrackBar1Change(TObject*)
{
    // Follows the slider alone, without the busy lock; EnableUploadControls applies both.
    UploadButton->setEnabled(TrackBar1->value() != 0);
}

void TMain::EndButtonClick(TObject*)
{
    close();
}

void TMain::FormMouseDown(TObject*)
{
    // The form and both panels start the same drag.
    startDrag();
}

void TMain::MainPanelMouseDown(TObject*)
{
    startDrag();
}

void TMain::SubPanelMouseDown(TObject*)
{
    startDrag();
}

// The bar follows the mouse until the button is let go, as a window
// dragged by its caption does. (Qt 6.4's system move hands the window
// manager the press in window coordinates, which throws the bar off by its
// own position.)
void TMain::startDrag()
{
    // Dragging stays on until a mouse release clears m_manualDrag.
    m_manualDrag = true;
    // The offset is the cursor's place inside the window: cursor (500, 300) and window (400, 280)
    // give (100, 20); a move to (600, 310) then puts the window at (500, 290).
    m_dragOffset = QCursor::pos() - pos();
}

// Only a free spot drags: a press that a label or a group passed on to
// the window or a panel is not one.
void TMain::mousePressEvent(QMouseEvent* event)
{
    // childAt is null only on a free spot of the window itself; presses on the panels arrive
    // through eventFilter instead.
    if (!childAt(event->position().toPoint()))
        FormMouseDown(this);
}

bool TMain::eventFilter(QObject* watched, QEvent* event)
{
    // Image1's press and release go to the upload handlers and return true, so the label never
    // sees them.
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress) {
        Image1MouseDown(Image1);
        return true;
    }
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        Image1MouseUp(Image1);
        return true;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (watched == MainPanel || watched == SubPanel) {
            auto* panelWidget = static_cast<QWidget*>(watched);
            // A press on a control inside the panel is not a drag; it falls through to the default
            // handling.
            if (panelWidget->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
                break;
            if (watched == MainPanel)
                MainPanelMouseDown(MainPanel);
            else
                SubPanelMouseDown(SubPanel);
            // Consumed, so the panel's own handling does not also run.
            return true;
        }
        break;
    case QEvent::MouseMove:
        // Moves that reach a filtered panel during a drag move the bar, as mouseMoveEvent does for
        // the window itself.
        if (m_manualDrag)
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_dragOffset);
        break;
    case QEvent::MouseButtonRelease:
        // Any release seen by the filter ends the drag.
        m_manualDrag = false;
        break;
    default:
        break;
    }
    // Everything else goes on to normal delivery.
    return QWidget::eventFilter(watched, event);
}

// Before the pointer or the keyboard can open a list or a tip of the bar,
// Qt's own idea of where the window stands is checked against the window
// system's. A start at a stored place can leave Qt with the place the
// window had before the window manager took it up, and the lists would
// then open there instead of at their control.
bool TMain::event(QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::WindowActivate)
        syncWindowPosition();
    return QWidget::event(event);
}

void TMain::syncWindowPosition()
{
    QWindow* window = windowHandle();
    RECT rect;
    // Returns without change when there is no native window yet, the bar is hidden, or the window
    // system gives no rectangle.
    if (!window || !isVisible() || !WindowSystem::current().normalRect(static_cast<HWND>(winId()), rect))
        return;
    // The rectangle's top-left is the frame's place in screen coordinates as the window system has
    // it.
    const QPoint actual(int(rect.left), int(rect.top));
    // Moved only when Qt's frame position differs, so a matching position leads to no call.
    if (window->framePosition() != actual)
        window->setFramePosition(actual);
}

void TMain::mouseMoveEvent(QMouseEvent* event)
{
    // Same move as in eventFilter, for moves over the window's own free area.
    if (m_manualDrag)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void TMain::mouseReleaseEvent(QMouseEvent*)
{
    // Ends the drag for releases on the window itself.
    m_manualDrag = false;
}

// ---- thumbnail --------------------------------------------------------------------------

void TMain::ShowPreview(const AnsiString& path)
{
    // Image1 is 90 × 90, so the thumbnail keeps its proportions inside that box.
    ShowJpeg(Image1, path, Qt::KeepAspectRatio);
}
