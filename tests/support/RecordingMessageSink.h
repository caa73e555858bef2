#pragma once

#include <deque>
#include <vector>

#include "platform/vcl/Dialogs.h"
#include "tests/support/ScopedCurrent.h"

// Records every message the code under test shows and answers them from a
// queue (IDOK / the "no" answer when the queue is empty). Installed for
// its lifetime.
class RecordingMessageSink : public MessageSink {
public:
    int show(const MessageRecord& message) override
    {
        messages.push_back(message);
        if (!answers.empty()) {
            int a = answers.front();
            answers.pop_front();
            return a;
        }
        return message.buttons == MessageButtons::YesNo ? IDNO : IDOK;
    }

    std::vector<MessageRecord> messages;
    std::deque<int> answers;

private:
    ScopedCurrent<MessageSink> m_installed { *this };
};
