/*
 * Runs BrowserFailure::Tell over a table of recorded COM codes. Zero means no failure and no
 * message. A disconnection or an unavailable server asks for a reconnect with a fixed notice.
 * Other codes are reported with a message that names the code. Each case uses a fresh sink, checks
 * the returned way, and for a non-empty text expects exactly one warning with that text and
 * caption.
 */
#include <gtest/gtest.h>

#include "app/commands/BrowserFailure.h"
#include "platform/ole/HResult.h"
#include "tests/support/RecordingMessageSink.h"

namespace {

TEST(BrowserFailureTest, TheRecordedCodeChoosesTheWay)
{
    struct Case {
        const char* what;
        int code;
        BrowserFailure::Way way;
        QString text; // "" for no message
    };
    const QString lost = QStringLiteral("Internet Explorerから切断されています。接続し直します。");
    const Case cases[] = {
        { "no failure", 0, BrowserFailure::NoFailure, "" },
        { "disconnected", HResult::Disconnected, BrowserFailure::Reconnect, lost },
        { "server unavailable", HResult::ServerUnavailable, BrowserFailure::Reconnect, lost },
        { "call rejected", HResult::CallRejected, BrowserFailure::Reported,
            QStringLiteral("次のエラーによりInternet Explorerの操作に失敗しました。\n\n"
                           "ブラウザから呼び出しが拒否されました（エラーコード 0x80010001）。") },
        { "unknown name", HResult::UnknownName, BrowserFailure::Reported,
            QStringLiteral(
                "次のエラーによりInternet Explorerの操作に失敗しました。\n\n"
                "ブラウザのページが求められた操作に対応していません（エラーコード 0x80020006）。") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingMessageSink sink;
        EXPECT_EQ(
            BrowserFailure::Tell(c.code, QStringLiteral("Runtime.callFunctionOn: unknown name")), c.way);
        if (c.text.isEmpty()) {
            EXPECT_TRUE(sink.messages.empty());
            continue;
        }
        // ASSERT ends the case before messages[0] could be read from an empty or longer list.
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].text, c.text);
        EXPECT_EQ(sink.messages[0].caption, QStringLiteral("警告"));
        EXPECT_EQ(sink.messages[0].icon, MessageIcon::Warning);
    }
}

} // namespace
