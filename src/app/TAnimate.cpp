#include "app/TAnimate.h"

#include <QPainter>

TAnimate::TAnimate(QWidget* parent)
    : QWidget(parent)
{
    // The clip draws over the panel: nothing of its own is filled in.
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&m_timer, &QTimer::timeout, this, &TAnimate::nextFrame);
}

bool TAnimate::SetFileName(const QString& file)
{
    SetActive(false);
    // The control keeps the size it was given, beside the button it points
    // at: a larger clip is shrunk to it once here, so that it never reaches
    // over the bar's buttons and each paint only copies a small frame.
    m_clip = AviClip::Load(file, size());
    m_frame = 0;
    if (m_clip)
        m_timer.setInterval(m_clip->FrameInterval());
    update();
    return Open();
}

void TAnimate::SetActive(bool active)
{
    m_active = active && Open();
    updateTimer();
}

void TAnimate::paintEvent(QPaintEvent*)
{
    if (!m_clip)
        return;
    const QImage& frame = m_clip->Frame(m_frame);
    QPainter painter(this);
    painter.drawImage(QPoint((width() - frame.width()) / 2, (height() - frame.height()) / 2), frame);
}

void TAnimate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void TAnimate::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void TAnimate::nextFrame()
{
    m_frame = (m_frame + 1) % m_clip->FrameCount();
    update();
}

void TAnimate::updateTimer()
{
    if (m_active && isVisible())
        m_timer.start();
    else
        m_timer.stop();
}
