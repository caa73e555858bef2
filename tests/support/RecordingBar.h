#pragma once

#include <string>
#include <vector>

#include "app/commands/BarSteps.h"

// The steps every area takes of the bar, recorded as text in `log`:
// "lock" / "unlock", "busy" / "busy end", "mark Upload", "browser
// failure". An area's fake bar derives from RecordingBar<Area::Bar> and
// adds its own steps.
template <typename AreaBar> class RecordingBar : public AreaBar {
public:
    void EnableControls(bool enable) override { log.push_back(enable ? "unlock" : "lock"); }
    void SetBusyView(int mode) override { log.push_back(mode == 0 ? "busy" : "busy end"); }
    void MovePointerMark(BarSteps::Mark mark) override { log.push_back("mark " + markName(mark)); }
    int HandleBrowserFailure() override
    {
        log.push_back("browser failure");
        return failureWay;
    }

    static std::string markName(BarSteps::Mark mark)
    {
        switch (mark) {
        case BarSteps::Mark::Category:
            return "Category";
        case BarSteps::Mark::Upload:
            return "Upload";
        case BarSteps::Mark::ItemSet:
            return "ItemSet";
        case BarSteps::Mark::Exhibit:
            return "Exhibit";
        }
        return "?";
    }

    std::vector<std::string> log;
    int failureWay = 0; // what HandleBrowserFailure gives
};
