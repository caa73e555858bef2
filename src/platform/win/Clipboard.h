#pragma once

#include <QString>

// The desktop clipboard's text, through the current Clipboard: the program
// installs the desktop's (platform/widgets); without it the text is kept
// in the program.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual QString text() = 0;
    virtual void setText(const QString& text) = 0;

    static Clipboard& current();
    // Installs a clipboard (not owned; nullptr: back to the default).
    static void setCurrent(Clipboard* clipboard);
    // The clipboard installed by setCurrent; nullptr when none is.
    static Clipboard* installed();
};

QString GetClipboardText();
void SetClipboardText(const QString& text);
