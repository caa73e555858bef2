#pragma once

#include <QString>

// The two kinds of message the program shows:
// - ShowMessage: the application's title as caption, OK, no icon;
// - MessageBox: its own caption, an icon and buttons; returns the button.
// Both are modal. They go to the current MessageSink: the program installs
// the message boxes (platform/widgets), tests one that records and answers.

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

// Whom a message box holds back: the program's windows only (the
// default), or, system-modal (MB_SYSTEMMODAL), it also stays above every
// other window while the user works in them.
enum class MessageModality {
    Application,
    System,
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
    MessageModality modality = MessageModality::Application;
    bool plain = false; // shown by ShowMessage
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual int show(const MessageRecord& message) = 0;

    // The sink in use: the installed one, else one that writes the message
    // to the error output and answers OK (No for a yes/no question).
    static MessageSink& current();
    // Installs a sink (not owned; nullptr: back to the default).
    static void setCurrent(MessageSink* sink);
    // The sink installed by setCurrent; nullptr when none is.
    static MessageSink* installed();
};

// The application's title, the caption of plain messages ("Kiotu").
QString ApplicationTitle();

void ShowMessage(const QString& text);
int MessageBox(const QString& text, const QString& caption, MessageIcon icon,
    MessageButtons buttons = MessageButtons::Ok, MessageModality modality = MessageModality::Application);
