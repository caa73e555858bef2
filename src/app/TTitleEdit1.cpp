/*
 * Builds the fixed-size title correction dialog by hand, each label, marker, edit and button at a
 * set pixel position over a background picture. The caller sets Title and Limit before showing it.
 * Every show copies Title into the edit through FormShow. OK writes the edit back into Title only
 * when its 8-bit form fits in Limit bytes, then closes with mrOk. Cancel, Esc and the window close
 * all go through reject, end with mrCancel and leave Title as it was.
 */
#include "app/TTitleEdit1.h"

#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "platform/vcl/Cp932.h"

namespace {

// Only a position is given; adjustSize then sizes the label to its text.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(x, y);
    l->adjustSize();
    return l;
}

// All markers share y 78 and a size of 15×40 just below the edit; only x differs.
QLabel* marker(QWidget* parent, const char* name, int x)
{
    auto* image = new QLabel(parent);
    image->setObjectName(QString::fromLatin1(name));
    image->setGeometry(x, 78, 15, 40);
    image->setPixmap(QPixmap(QStringLiteral(":/title/Marker.gif")));
    return image;
}

} // namespace

TTitleEdit1::TTitleEdit1(QWidget* Owner)
    : QDialog(Owner)
{
    setObjectName(QStringLiteral("TitleEdit1"));
    setWindowTitle(QStringLiteral("商品タイトル編集"));
    // a dialog border without a system menu
    setWindowFlags(
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(637, 238);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 637, 158);
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap(QStringLiteral(":/title/TitleEditBack.jpg")));

    Label1 = label(this, "Label1", QStringLiteral("商品タイトルが３０文字を超えています。"), 38, 14);
    QFont warning = Label1->font();
    warning.setPixelSize(16);
    warning.setBold(true);
    Label1->setFont(warning);
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    // Sized again because the size from label() was measured in the default font, before the
    // larger bold one.
    Label1->adjustSize();

    LabeledEdit1Label = label(this, "LabeledEdit1Label", QStringLiteral("修正タイトル"), 38, 36);
    LabeledEdit1 = new QLineEdit(this);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    LabeledEdit1->setGeometry(38, 52, 579, 24);
    // A fixed-pitch 16-pixel font gives every character the same width. That is what lets the
    // markers stand at fixed x positions for 10, 20 and 30 characters.
    QFont fixed(QStringLiteral("ＭＳ ゴシック"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    fixed.setPixelSize(16);
    LabeledEdit1->setFont(fixed);
    // The edit counts characters, not bytes. Sixty full-width characters fit here, yet they take
    // 120 bytes in the Limit check.
    LabeledEdit1->setMaxLength(60);
    LabeledEdit1Label->setBuddy(LabeledEdit1);

    Label3 = label(this, "Label3", QStringLiteral("10文字"), 182, 124);
    Label4 = label(this, "Label4", QStringLiteral("20文字"), 340, 124);
    Label5 = label(this, "Label5", QStringLiteral("30文字"), 500, 124);
    Image2 = marker(this, "Image2", 194);
    Image3 = marker(this, "Image3", 352);
    Image4 = marker(this, "Image4", 512);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::VLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // This vertical line at x 518 is the one the title must not cross; Label2 beside it says so.
    Bevel1->setGeometry(518, 44, 3, 81);
    // beside the line, in the room right of it, on two lines
    Label2 = label(this, "Label2", QStringLiteral("この線を越えてはダメだよ～"), 0, 0);
    Label2->setWordWrap(true);
    Label2->setGeometry(525, 84, 108, 36);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 158, 637, 80);
    Panel1->setAutoFillBackground(true);
    QPalette cyan = Panel1->palette();
    cyan.setColor(QPalette::Window, QColor(0xD0, 0xFF, 0xFF)); // 16777168
    Panel1->setPalette(cyan);

    // &K gives Alt+K; as the default button, Enter presses it.
    Button1 = new QPushButton(QStringLiteral("修正完了(&K)"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(180, 12, 120, 30);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("キャンセル(&C)"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(337, 12, 120, 30);
    Label6 = label(
        Panel1, "Label6", QStringLiteral("キャンセルすると、タイトルはそのままIEに挿入されます。"), 150, 52);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    // Goes to the overridden reject, so the result is mrCancel.
    connect(Button2, &QPushButton::clicked, this, &TTitleEdit1::reject);

    // Centred on the primary screen; with none, the dialog keeps its default place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TTitleEdit1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Called on every show, so each opening reloads Title and drops earlier unsaved edits.
    FormShow(this);
}

void TTitleEdit1::FormShow(QObject*)
{
    LabeledEdit1->setText(Cp932::toUnicode(Title));
    LabeledEdit1->setFocus();
}

void TTitleEdit1::Button1Click(QObject*)
{
    // Measured as the command measures titles: in bytes of the 8-bit form,
    // where a full-width character takes two.
    const AnsiString text = Cp932::fromUnicode(LabeledEdit1->text());
    // With Limit 60, a title of 31 full-width characters is 62 bytes: nothing happens and the
    // dialog stays open, with no message.
    if (static_cast<int>(text.size()) > Limit)
        return;
    Title = text;
    done(mrOk);
}
