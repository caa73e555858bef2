/*
 * Maps the browser driver's recorded result code to one of three ways and shows the matching
 * warning.
 */
#include "app/commands/BrowserFailure.h"

#include "platform/ole/ErrorText.h"
#include "platform/ole/HResult.h"
#include "platform/vcl/Dialogs.h"

BrowserFailure::Way BrowserFailure::Of(int errorCode)
{
    if (errorCode == 0)
        return NoFailure;
    // Only these two codes mean the browser has gone; every other nonzero code is Reported.
    if (errorCode == HResult::Disconnected || errorCode == HResult::ServerUnavailable)
        return Reconnect;
    return Reported;
}

BrowserFailure::Way BrowserFailure::Tell(int errorCode, const QString& errorMessage)
{
    const Way way = Of(errorCode);
    const QString caption = QStringLiteral("警告");
    // NoFailure shows nothing, which leaves the command free to show its own message.
    if (way == Reconnect)
        MessageBox(QStringLiteral("Internet Explorerから切断されています。接続し直します。"), caption,
            MessageIcon::Warning);
    else if (way == Reported)
        MessageBox(QStringLiteral("次のエラーによりInternet Explorerの操作に失敗しました。\n\n")
                + ErrorText::Browser(errorCode, errorMessage),
            caption, MessageIcon::Warning);
    return way;
}
