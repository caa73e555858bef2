/*
 * Makes Qt start up with a Japanese locale, then gives the machine's locale back. It also turns
 * exceptions that leave event handlers into an error box.
 */
#include "app/TApplication.h"

#include <clocale>

#include "platform/ole/ErrorText.h"
#include "platform/vcl/Dialogs.h"

JapaneseQtLocale::JapaneseQtLocale()
    : m_machineValue(qgetenv("LC_ALL"))
    , m_machineSet(qEnvironmentVariableIsSet("LC_ALL"))
{
    // The value and the set flag are saved before LC_ALL is overwritten, so restore() can put back
    // an unset variable as unset.
    qputenv("LC_ALL", "ja_JP.UTF-8");
}

void JapaneseQtLocale::restore()
{
    if (m_machineSet)
        qputenv("LC_ALL", m_machineValue);
    else
        qunsetenv("LC_ALL");
    // The application object set the C library's locale from our value.
    std::setlocale(LC_ALL, "");
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Runs once the QApplication base has read the locale, so the rest of the program sees the
    // machine's own.
    restore();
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
    // Reached only after an exception; the event counts as not handled and the loop goes on with
    // the next one.
    return false;
}

void TApplication::ShowException(const std::exception* error)
{
    ShowUncaughtError(error);
}
