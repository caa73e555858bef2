#pragma once

#include <exception>

#include <QApplication>

#include "app/JapaneseStandardTexts.h"

// The application object: runs the message loop and, like the class
// library's default error handler, shows an exception that leaves an event
// handler and goes on with the next message.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the exception's text in an error box with the application's
    // title; nullptr stands for a thrown object that is no exception and
    // shows an empty text.
    static void ShowException(const std::exception* error);

private:
    JapaneseStandardTexts m_standardTexts;
};
