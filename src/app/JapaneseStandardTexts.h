#pragma once

#include <QLocale>
#include <QTranslator>

// Qt's own texts of its standard buttons and dialogs (はい, いいえ,
// キャンセル, the file dialog's captions) in Japanese, and the Japanese
// locale as the default one (the file dialog's dates and sizes), as the
// desktop the program was made for shows them, whatever the machine's
// language. Installed into the application for the object's life. The texts come
// from Qt's translations (Debian package qt6-translations-l10n); where
// they are not installed, the texts stay English.
class JapaneseStandardTexts {
public:
    JapaneseStandardTexts();
    ~JapaneseStandardTexts();
    JapaneseStandardTexts(const JapaneseStandardTexts&) = delete;
    JapaneseStandardTexts& operator=(const JapaneseStandardTexts&) = delete;

    // False when Qt's Japanese translations were not found.
    bool loaded() const { return m_loaded; }

private:
    QLocale m_previousLocale;
    QTranslator m_translator;
    bool m_loaded = false;
};
