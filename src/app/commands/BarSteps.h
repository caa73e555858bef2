#pragma once

// The bar window's own steps that every area of the bar takes. Each area
// (a plain class of this folder) reaches the window only through these and
// through its own Bar, which derives from them; the window implements both,
// and the unit tests a fake that records the calls.
class BarSteps {
public:
    virtual ~BarSteps() = default;

    // Locks (false) or gives back (true) the bar's commands.
    virtual void EnableControls(bool enable) = 0;
    // 0: the busy view; 1: back to the panel shown before it.
    virtual void SetBusyView(int mode) = 0;
    // The spots of the bar the pointer mark (the picture that shows the
    // seller the next step) points at.
    enum class Mark { Category, Upload, ItemSet, Exhibit };
    virtual void MovePointerMark(Mark mark) = 0;
    // The commands' reaction to a failed browser call (BrowserFailure's
    // way: 0 none, 1 reconnected, 2 error shown).
    virtual int HandleBrowserFailure() = 0;
};
