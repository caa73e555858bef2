/*
 * Keeps window places under the current user's key Software\<own name>\WindowPos\<window name> and
 * puts windows back where they were. A TRegManage is used as Open, then ReadPos or WritePos, then
 * Close. Open goes down one key at a time, so ReadPos and WritePos open the window's key below
 * WindowPos. The two free functions run that sequence for one window. The bar gets a default place
 * at the bottom of the work area when nothing is stored for it.
 */
#include "app/TRegManage.h"

#include "automation/IECtrl.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/MessagePump.h"
#include "platform/win/Windows.h"

const char* const WindowPosKeyName = "WindowPos";

namespace {

const char* const kOwnName = "Kiotu";
const char* const kBarName = "Kiotu";

// The names every operation needs; false after the message.
bool namesSet(const TRegManage& reg)
{
    // The two messages say that this application's name, or the controlled application's name, is
    // not set.
    if (reg.OwnName.empty()) {
        ShowMessage(QStringLiteral("このAPLの名前がセットされていません"));
        return false;
    }
    if (reg.WindowName.empty()) {
        ShowMessage(QStringLiteral("制御対象APLの名前がセットされていません"));
        return false;
    }
    return true;
}

RECT workArea()
{
    RECT area;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

} // namespace

TRegManage::TRegManage()
    : Registry(std::make_unique<TRegistry>())
    , RootKey(HKEY_CURRENT_USER)
    , Height(0)
    , Width(0)
    , Left(0)
    , Top(0)
{
}

TRegManage::~TRegManage() = default;

// With a name missing, the registry is left untouched.
int TRegManage::Open()
{
    if (!namesSet(*this))
        return -1;
    Registry->SetRootKey(RootKey);
    // Failures of these opens are not reported: the reads then find nothing.
    Registry->OpenKey("Software", true);
    Registry->OpenKey(OwnName, true);
    Registry->OpenKey(WindowPosKeyName, true);
    return 0;
}

int TRegManage::ReadPos()
{
    // A window seen for the first time gets an empty key, and the four numbers keep their
    // constructor zeros.
    if (!Registry->KeyExists(WindowName))
        return Registry->CreateKey(WindowName) ? 0 : -1;
    // From here the current key is the window's own key.
    Registry->OpenKey(WindowName, true);
    try {
        Top = Registry->ReadInteger("Top");
        Left = Registry->ReadInteger("Left");
        Height = Registry->ReadInteger("Height");
        Width = Registry->ReadInteger("Width");
    } catch (const ERegistryException&) {
        // A record without all four numbers holds nothing.
        Top = Left = Height = Width = 0;
    }
    return 0;
}

void TRegManage::WritePos()
{
    if (!namesSet(*this))
        return;
    // The true lets OpenKey create the window's key when it is missing.
    if (!Registry->OpenKey(WindowName, true))
        return;
    try {
        Registry->WriteInteger("Top", Top);
        Registry->WriteInteger("Left", Left);
        Registry->WriteInteger("Height", Height);
        Registry->WriteInteger("Width", Width);
    } catch (const ERegistryException&) {
        // A failed write ends the writing; what was stored before stays.
    }
}

void TRegManage::Close()
{
    Registry->CloseKey();
}

// The results of Open and ReadPos are not checked; any failure leaves the four numbers at 0.
void RestoreWindowPos(IECtrl& browser, HWND window, const AnsiString& name, int barWidth, int barHeight)
{
    TRegManage reg;
    reg.OwnName = kOwnName;
    reg.WindowName = name;
    reg.Open();
    reg.ReadPos();

    const RECT area = workArea();
    const long areaHeight = area.bottom - area.top;
    const long areaWidth = area.right - area.left;
    // The bar is told apart from other windows only by its name being kBarName.
    const bool bar = name == kBarName;
    if (bar && reg.Top == 0 && reg.Left == 0 && reg.Height == 0 && reg.Width == 0) {
        // Nothing stored for the bar: with a work area 1040 high and a bar 40 high, it goes to top
        // 1000, left 0.
        browser.PlaceWindow(window, barHeight, barWidth, int(areaHeight - barHeight), 0);
    } else {
        // A Top down to -10 is kept. -11, or anything at or below the work area's height, moves
        // the window to the bar's bottom place; Left is reset to 0 by the same rule.
        if (reg.Top < -10 || reg.Top >= areaHeight)
            reg.Top = int(areaHeight - barHeight);
        if (reg.Left < -10 || reg.Left >= areaWidth)
            reg.Left = 0;
        // Without a positive stored size the window stays where it is, even after the corrections
        // above.
        if (reg.Width > 0 && reg.Height > 0) {
            // The bar keeps its own size; other windows get theirs back.
            if (bar)
                browser.PlaceWindow(window, barHeight, barWidth, reg.Top, reg.Left);
            else
                browser.PlaceWindow(window, reg.Height, reg.Width, reg.Top, reg.Left);
            ProcessMessages();
        }
    }
    reg.Close();
}

void SaveWindowPos(IECtrl& browser, HWND window, const AnsiString& name)
{
    TRegManage reg;
    reg.OwnName = kOwnName;
    reg.WindowName = name;
    reg.Open();
    // GetWindowPlace fills the four numbers in PlaceWindow's order: height, width, top, left.
    browser.GetWindowPlace(window, reg.Height, reg.Width, reg.Top, reg.Left);
    reg.WritePos();
    reg.Close();
}
