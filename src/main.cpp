// The program's entry: one instance per user, the bar and its stand-by
// bar, the message loop.
#include <exception>

#include "app/TApplication.h"
#include "app/TMain.h"
#include "app/TMainForInst1.h"
#include "app/TMinForm1.h"
#include "platform/browser/BrowserServers.h"
#include "platform/sheet/SheetServer.h"
#include "platform/vcl/Dialogs.h"
#include "platform/widgets/QtClipboard.h"
#include "platform/widgets/QtFileChooser.h"
#include "platform/widgets/QtFileDialog.h"
#include "platform/widgets/QtMessageSink.h"
#include "platform/win/NamedMutex.h"
#include "platform/win/TimeSource.h"
#include "platform/win/Windows.h"

namespace {

// Another instance holds the mutex: bring it to the front and leave.
void FrontOtherInstance(const NamedMutex& mutex)
{
    if (mutex.AskOwnerToFront())
        return;
    if (HWND window = FindWindowByTitle(QStringLiteral("Kiotu")))
        SetForegroundWindow(window);
    else
        ShowMessage(QStringLiteral("Mutex情報が矛盾しています"));
}

// The running instance asked to come to the front: the bar, or the
// stand-by bar while auto-hide has hidden the bar.
void ComeToFront()
{
    QWidget* window = MinForm1 && MinForm1->isVisible() ? static_cast<QWidget*>(MinForm1) : MainForInst1;
    if (!window)
        return;
    window->show();
    window->raise();
    // as a second start does on the platform: the window system's own call
    SetForegroundWindow(static_cast<HWND>(window->winId()));
}

} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    // The desktop's backends of the platform's outside seams.
    QtMessageSink messageBoxes;
    MessageSink::setCurrent(&messageBoxes);
    QtClipboard clipboard;
    Clipboard::setCurrent(&clipboard);
    QtFileDialog openDialog;
    FileDialog::setCurrent(&openDialog);
    QtFileChooser fileChooser;
    FileChooser::setCurrent(&fileChooser);
    RealTimeSource time;
    TimeSource::setCurrent(&time);

    NamedMutex mutex(QStringLiteral("Kiotu"));
    // Held, unclosed, until the process ends. A create that fails means
    // another start took it in between: this start is the second one.
    if (mutex.Open() || !mutex.Create()) {
        FrontOtherInstance(mutex);
        return 0;
    }
    mutex.OnFrontRequest(ComeToFront);

    RegisterBrowserServers();
    RegisterSheetServer();
    InitMainFormTables();
    try {
        MainForInst1 = new TMainForInst1;
        messageBoxes.setOwner(MainForInst1); // boxes open above the bar
        MinForm1 = new TMinForm1(MainForInst1);
        MainForInst1->show();
        app.exec();
    } catch (const std::exception& error) {
        TApplication::ShowException(&error);
    } catch (...) {
        TApplication::ShowException(nullptr);
    }
    delete MinForm1;
    MinForm1 = nullptr;
    delete MainForInst1;
    MainForInst1 = nullptr;
    FreeMainFormTables();
    UnregisterBrowserServers();
    TimeSource::setCurrent(nullptr);
    FileChooser::setCurrent(nullptr);
    FileDialog::setCurrent(nullptr);
    Clipboard::setCurrent(nullptr);
    MessageSink::setCurrent(nullptr);
    return 0;
}
