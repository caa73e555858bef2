#pragma once

#include <QPoint>

struct _XDisplay;

// The real pointer of the X server, moved and pressed through XTest, as a
// person's mouse would: the window manager and every client see it.
class RealPointer {
public:
    RealPointer();
    ~RealPointer();
    RealPointer(const RealPointer&) = delete;
    RealPointer& operator=(const RealPointer&) = delete;

    bool ok() const { return m_display != nullptr; }

    void moveTo(int x, int y);
    void button(bool down);
    // Presses at `from`, moves in steps to `to`, lets go.
    void drag(QPoint from, QPoint to);
    void click(QPoint at);

private:
    _XDisplay* m_display;
};
