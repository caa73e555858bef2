/*
 * A frameless, always-on-top strip, 920 by 20 pixels, that stands in for a bar window and brings
 * it back when the mouse enters it. The constructor covers the strip with one picture label and
 * makes the form that label's event filter. The filter turns the label's Enter event into
 * Image1MouseEnter. That call hides the strip, then shows the bar, restarts the bar's Timer5,
 * raises it and activates it.
 */
#include "app/TMinForm1.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include "app/TMainForInst1.h"

// Null until the strip is created and assigned here.
TMinForm1* MinForm1 = nullptr;

TMinForm1::TMinForm1(TMainForInst1* bar, QWidget* Owner)
    : QWidget(Owner)
    , m_bar(bar)
{
    setObjectName(QStringLiteral("MinForm1"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setWindowTitle(QStringLiteral("MinForm1"));
    setFixedSize(920, 20);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // rect() is already 920×20 because setFixedSize ran first, so the label fills the whole strip.
    Image1->setGeometry(rect());
    QImage picture;
    // A relative path, read from the current working folder; without the file the strip shows a
    // plain dark fill.
    if (picture.load(QStringLiteral("MinBar.bmp")))
        Image1->setPixmap(QPixmap::fromImage(picture));
    else
        Image1->setStyleSheet(QStringLiteral("background: #203060;"));
    // Enter events are what eventFilter watches on the label.
    Image1->setAttribute(Qt::WA_Hover);
    Image1->installEventFilter(this);
}

void TMinForm1::Image1MouseEnter(QObject*)
{
    // The strip hides first; with no bar the call ends there.
    hide();
    if (!m_bar)
        return;
    m_bar->show();
    m_bar->Timer5->start();
    m_bar->raise();
    m_bar->activateWindow();
}

bool TMinForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::Enter)
        Image1MouseEnter(Image1);
    // The event still goes on to the label's normal handling.
    return QWidget::eventFilter(watched, event);
}
