#pragma once

#include <exception>

#include <QApplication>
#include <QByteArray>

#include "app/JapaneseStandardTexts.h"

// Qt reads the machine's locale from the environment once, while the
// application object is made, and its file dialog shows dates and sizes in
// that locale, not in the default one. Made just before the application
// object (a base of it), this has Qt read Japanese; restore() then gives
// the environment and the C library's locale back to the machine's own,
// for everything else and for the programs the bar starts.
class JapaneseQtLocale {
protected:
    JapaneseQtLocale();
    void restore();

private:
    QByteArray m_machineValue;
    bool m_machineSet = false;
};

// The application object: runs the message loop and, like the class
// library's default error handler, shows an exception that leaves an event
// handler and goes on with the next message.
class TApplication : private JapaneseQtLocale, public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the exception in an error box with the application's title, in
    // Japanese (ErrorText::Uncaught; its own text goes to the log); nullptr
    // stands for a thrown object that is no exception.
    static void ShowException(const std::exception* error);

private:
    JapaneseStandardTexts m_standardTexts;
};
