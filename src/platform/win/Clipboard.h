#pragma once

#include <QString>

// The desktop clipboard's text. The clipboard is served from the event
// loop: after SetClipboardText, let messages be processed while another
// program pastes.
QString GetClipboardText();
void SetClipboardText(const QString& text);
