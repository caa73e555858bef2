#pragma once

#include "app/TMain.h"

class QLabel;
class QTimer;

// The window the program creates: the bar with its version label, the two
// auto-hide pins and the auto-hide check, and the one-shot timer that
// starts the start-up sequence once the message loop runs.
class TMainForInst1 : public TMain {
    Q_OBJECT

public:
    explicit TMainForInst1(QWidget* Owner = nullptr, const QString& programFolder = QString());
    ~TMainForInst1() override;

    void ShowPreview(const AnsiString& path) override;

    void Image3Click(TObject* Sender = nullptr);
    void Image4Click(TObject* Sender = nullptr);
    void Timer5Timer(TObject* Sender = nullptr);

    QLabel* Label8;
    QLabel* Image3; // pin shown while auto-hide is off
    QLabel* Image4; // pin shown while auto-hide is on
    QTimer* Timer5; // the auto-hide check
    QTimer* Timer4; // one-shot: starts the start-up timer

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Whether the cursor is on the bar's client area, its edges included.
bool IsCursorOnBar(const QPoint& cursor, const QRect& clientArea);
// Where the stand-by bar goes: its bottom-left corner on the bar's.
QPoint StandByBarPlace(const QRect& clientArea, int standByHeight);

// The program's one bar window.
extern TMainForInst1* MainForInst1;
