#pragma once

#include <QString>

// The two kinds of message the program shows:
// - ShowMessage: the application's title as caption, OK, no icon;
// - MessageBox: its own caption, an icon and buttons; returns the button.
// Both are modal. Tests install a MessageSink to see and answer them
// without a person.

enum class MessageIcon {
    None,
    Error, // MB_ICONERROR
    Warning, // MB_ICONWARNING
    Information, // MB_ICONINFORMATION
    Question, // MB_ICONQUESTION
};

enum class MessageButtons {
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
};

// Button results with the platform's values.
enum MessageResult {
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};

struct MessageRecord {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    bool plain = false; // shown by ShowMessage
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual int show(const MessageRecord& message) = 0;
};

// The sink used from now on (nullptr: real Qt message boxes). The caller
// keeps it alive while installed.
void SetMessageSink(MessageSink* sink);

// The application's title, the caption of plain messages ("Kiotu").
QString ApplicationTitle();

void ShowMessage(const QString& text);
int MessageBox(const QString& text, const QString& caption, MessageIcon icon,
    MessageButtons buttons = MessageButtons::Ok);
