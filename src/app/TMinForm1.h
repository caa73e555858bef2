#pragma once

#include <QWidget>

class QLabel;
class TMainForInst1;

// The stand-by bar: a thin borderless window that stands in for the bar
// while auto-hide has hidden it; the mouse entering it brings the bar back.
class TMinForm1 : public QWidget {
    Q_OBJECT

public:
    // `bar` is the window to bring back.
    explicit TMinForm1(TMainForInst1* bar, QWidget* Owner = nullptr);

    void Image1MouseEnter(QObject* Sender = nullptr);

    QLabel* Image1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMainForInst1* m_bar;
};

// The program's one stand-by bar.
extern TMinForm1* MinForm1;
