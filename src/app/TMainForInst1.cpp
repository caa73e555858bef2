/*
 * Builds the program's bar window on top of TMain and runs its auto-hide. Two pin labels swap
 * places when clicked. While the "on" pin shows, a 400 ms timer watches the cursor; once the
 * cursor leaves the bar, the timer shows MinForm1 at the bar's bottom-left corner and hides the
 * bar. Pin presses and releases are handled in eventFilter and never reach TMain's filter. The
 * constructor stops Timer1, and a 100 ms single-shot timer starts it again after construction.
 */
#include "app/TMainForInst1.h"

#include <QCursor>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "app/TMinForm1.h"

TMainForInst1* MainForInst1 = nullptr;

namespace {

// A pin picture whose pure red lets the panel show through; a missing
// file gives an empty pin that can still be clicked.
QPixmap pinPicture(const char* file)
{
    QImage picture;
    if (!picture.load(QString::fromLatin1(file)))
        return QPixmap();
    // The image is converted to ARGB32 so each pixel can carry alpha. Every pixel whose RGB is
    // pure red, whatever its alpha, is set to 0, which is fully transparent.
    QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if ((argb.pixel(x, y) & 0xFFFFFF) == 0xFF0000)
                argb.setPixel(x, y, 0);
    return QPixmap::fromImage(argb);
}

QLabel* pin(QWidget* parent, const char* name, const char* file)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Both pins use the same rectangle, so the code keeps exactly one of them visible at a time.
    label->setGeometry(850, 2, 16, 16);
    label->setPixmap(pinPicture(file));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

TMainForInst1::TMainForInst1(QWidget* Owner, const QString& programFolder)
    : TMain(Owner, programFolder)
{
    setObjectName(QStringLiteral("MainForInst1"));
    setWindowTitle(QStringLiteral("Kiotu1.0"));
    GoReShuppin->setText(QStringLiteral("落札者無し頁へ"));
    UploadButton->setToolTip(QStringLiteral("Shiftを押しながらで、タイトルと説明を再セット"));

    Label8 = new QLabel(QStringLiteral("1.1"), this);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label8->setGeometry(908, 118, 20, 14);

    Image3 = pin(MainPanel, "Image3", "PinOff.bmp");
    Image4 = pin(MainPanel, "Image4", "PinOn.bmp");
    Image4->hide();
    Image3->installEventFilter(this);
    Image4->installEventFilter(this);

    // Timer1 stays stopped until Timer4's single timeout, which can only fire once the event loop
    // is running.
    Timer1->stop();
    Timer5 = new QTimer(this);
    Timer5->setObjectName(QStringLiteral("Timer5"));
    Timer5->setInterval(400);
    Timer5->stop();
    connect(Timer5, &QTimer::timeout, this, [this] { Timer5Timer(Timer5); });

    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setSingleShot(true);
    Timer4->setInterval(100);
    connect(Timer4, &QTimer::timeout, this, [this] { Timer1->start(); });
    Timer4->start();
}

TMainForInst1::~TMainForInst1() = default;

bool IsCursorOnBar(const QPoint& cursor, const QRect& clientArea)
{
    const int left = clientArea.left();
    const int top = clientArea.top();
    // The test is inclusive on every side and reaches one pixel past QRect::right(), which is left
    // + width - 1. For example, with left 0 and width 100, x = 100 still counts as on the bar.
    return left <= cursor.x() && cursor.x() <= left + clientArea.width() && top <= cursor.y()
        && cursor.y() <= top + clientArea.height();
}

QPoint StandByBarPlace(const QRect& clientArea, int standByHeight)
{
    // Example: top 10, height 120 and stand-by height 30 give y = 100, so the stand-by window's
    // bottom lines up with top + height.
    return QPoint(clientArea.left(), clientArea.top() + clientArea.height() - standByHeight);
}

// The thumbnail stretched over the whole image control.
void TMainForInst1::ShowPreview(const AnsiString& path)
{
    ShowJpeg(Image1, path, Qt::IgnoreAspectRatio);
}

void TMainForInst1::Image3Click(TObject*)
{
    Image3->hide();
    Image4->show();
    Timer5->start();
}

void TMainForInst1::Image4Click(TObject*)
{
    Image4->hide();
    Image3->show();
    Timer5->stop();
}

void TMainForInst1::Timer5Timer(TObject*)
{
    const QRect bar = geometry(); // the client area: the bar has no frame
    // While the cursor is on the bar, or there is no MinForm1, nothing happens and the timer keeps
    // checking.
    if (IsCursorOnBar(QCursor::pos(), bar) || !MinForm1)
        return;
    MinForm1->move(StandByBarPlace(bar, MinForm1->height()));
    MinForm1->show();
    hide();
    // The check stops after one switch to the stand-by bar; the pins keep showing their current
    // state.
    Timer5->stop();
}

bool TMainForInst1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image3 || watched == Image4) {
        // the pins take their own clicks, so pressing them does not drag the bar
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* pinLabel = static_cast<QLabel*>(watched);
            // A release counts as a click only inside the pin's own rectangle, so pressing a pin
            // and dragging off it cancels the click.
            if (pinLabel->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
                if (watched == Image3)
                    Image3Click(Image3);
                else
                    Image4Click(Image4);
            }
            // Every release on a pin is consumed, whether or not it counted as a click.
            return true;
        }
    }
    return TMain::eventFilter(watched, event);
}
