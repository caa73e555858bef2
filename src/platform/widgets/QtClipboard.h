#pragma once

#include "platform/win/Clipboard.h"

// The desktop's clipboard through Qt (empty while there is no GUI
// application).
class QtClipboard : public Clipboard {
public:
    QString text() override;
    void setText(const QString& text) override;
};
