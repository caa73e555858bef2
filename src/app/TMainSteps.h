#pragma once

#include "app/TMain.h"

// The window's side of an area's Bar: the steps every area shares forward
// to the bar window; each TMain<Area>.cpp derives from it and adds the
// area's own steps.
template <typename AreaBar> class TMainSteps : public AreaBar {
public:
    explicit TMainSteps(TMain& main)
        : m_main(main)
    {
    }

    void EnableControls(bool enable) override { m_main.EnableControls(enable); }
    void SetBusyView(int mode) override { m_main.SetBusyView(mode); }
    void MovePointerMark(BarSteps::Mark mark) override { m_main.MovePointerMark(mark); }
    int HandleBrowserFailure() override { return m_main.HandleBrowserFailure(); }

protected:
    TMain& m_main;
};
