#pragma once

#include <optional>

#include <QTimer>
#include <QWidget>

#include "platform/media/AviClip.h"

// The animation control of the bar: plays a clip file in a loop at the
// clip's own frame rate while it is active and shown, within the control's
// own size: a clip larger than the control is shrunk to fit, keeping its
// shape, and a smaller one stands in the middle. The clip's pure red is
// see-through, so the panel behind shows around the drawing. A file that is
// missing, cannot be read or is too large (AviClip's limits) leaves the
// control empty; it never shows a message.
class TAnimate : public QWidget {
    Q_OBJECT

public:
    explicit TAnimate(QWidget* parent = nullptr);

    // Loads `file` at the control's present size and stops; false (and no
    // clip) when it cannot be played.
    bool SetFileName(const QString& file);
    bool Open() const { return m_clip.has_value(); }
    // Starts or stops playing; without a clip it stays stopped.
    void SetActive(bool active);
    bool Active() const { return m_active; }
    // Whether frames are being stepped now: only while active and visible.
    bool Playing() const { return m_timer.isActive(); }

    int FrameCount() const { return m_clip ? m_clip->FrameCount() : 0; }
    double FrameRate() const { return m_clip ? m_clip->FrameRate() : 0; }
    int CurrentFrame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void nextFrame();
    // The frame timer runs only while the clip plays and can be seen.
    void updateTimer();

    std::optional<AviClip> m_clip;
    QTimer m_timer;
    int m_frame = 0;
    bool m_active = false;
};
