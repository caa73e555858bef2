#include "app/JapaneseStandardTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

JapaneseStandardTexts::JapaneseStandardTexts()
    : m_previousLocale(QLocale())
{
    // Dates, times and sizes (the file dialog's columns) read as in Japan,
    // whatever the machine's own locale is.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // qtbase holds the texts of the message boxes, the button boxes and
    // the file dialog.
    m_loaded = m_translator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (m_loaded)
        QCoreApplication::installTranslator(&m_translator);
}

JapaneseStandardTexts::~JapaneseStandardTexts()
{
    if (m_loaded)
        QCoreApplication::removeTranslator(&m_translator);
    QLocale::setDefault(m_previousLocale);
}
