#include "tests/support/SharedBrowserTest.h"

IECtrl& SharedBrowserTest::driver()
{
    // kept to the end of the program, past the shared session
    static IECtrl* d = [] {
        auto* made = new IECtrl;
        made->IE = session().startBrowser();
        made->GetDocument();
        return made;
    }();
    return *d;
}
