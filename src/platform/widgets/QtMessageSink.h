#pragma once

#include "platform/vcl/Dialogs.h"

// The program's messages as modal Qt message boxes.
class QtMessageSink : public MessageSink {
public:
    int show(const MessageRecord& message) override;
};
