#include "app/TApplication.h"

#include "platform/ole/OleError.h"
#include "platform/vcl/Dialogs.h"

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kiotu"));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(&error);
    } catch (...) {
        ShowException(nullptr);
    }
    return false;
}

void TApplication::ShowException(const std::exception* error)
{
    QString text;
    if (auto* ole = dynamic_cast<const EOleError*>(error))
        text = ole->Message();
    else if (error)
        text = QString::fromUtf8(error->what());
    MessageBox(text, ApplicationTitle(), MessageIcon::Error);
}
