/*
 * Checks ErrorText, which turns an automation failure into one Japanese sentence for the user and
 * sends the server's own text to the Qt log. Of takes the server kind, the HRESULT and the
 * internal text, and its sentence carries the code as 0x and eight hex digits. Once that code is
 * removed, no Latin letters, slashes or backslashes may remain. Exactly one log line per call
 * holds the internal text and CodeText of the code. Uncaught does the same for an exception
 * pointer. LogCapture collects the log lines for the lifetime of one instance.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "platform/ole/ErrorText.h"
#include "platform/ole/OleError.h"

namespace {

// What the log received while a test ran.
class LogCapture {
public:
    LogCapture()
    {
        // Qt's message handler is a plain function pointer, so the lambda cannot capture and
        // reaches the list through the static s_lines; only one capture can be live at a time.
        s_lines = &lines;
        // The previous handler is kept so the destructor can put it back, and logging after the
        // capture goes where it went before.
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines->append(text); });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    QStringList lines;

private:
    static QStringList* s_lines;
    QtMessageHandler m_previous;
};
QStringList* LogCapture::s_lines = nullptr;

// Left of a shown text once the code is taken out: nothing of the
// servers' own texts (English, source paths).
QString withoutCode(QString text)
{
    // Removes each 0x followed by eight upper-case hex digits, leaving only the sentence to be
    // checked for Latin text.
    return text.remove(QRegularExpression(QStringLiteral("0x[0-9A-F]{8}")));
}

// internal is UTF-8 text such as a server raises; shown is the exact sentence expected from Of.
struct Case {
    ErrorText::Server server;
    HRESULT code;
    const char* internal; // as the servers raise it
    QString shown;
};

// The driver errors that reach message boxes, with the texts the servers
// give them, and what the user reads instead.
const Case Cases[] = {
    { ErrorText::Server::Office, HResult::Timeout,
        "The spreadsheet application did not answer within the time limit",
        QStringLiteral("エクセルが制限時間内に応答しませんでした（エラーコード 0x8001011F）。") },
    { ErrorText::Server::Office, HResult::ServerUnavailable,
        "The spreadsheet application is not available: it has ended",
        QStringLiteral("エクセルが応答しないか、終了しています（エラーコード 0x800706BA）。") },
    { ErrorText::Server::Office, HResult::ServerUnavailable,
        "The spreadsheet application is not available: Binary URP bridge disposed during call",
        QStringLiteral("エクセルが応答しないか、終了しています（エラーコード 0x800706BA）。") },
    { ErrorText::Server::Office, HResult::Disconnected,
        "The object is no longer connected: at ./sc/source/ui/unoobj/cellsuno.cxx:4629",
        QStringLiteral("エクセルのブックとの接続が切れています（エラーコード 0x80010108）。") },
    { ErrorText::Server::Office, HResult::Pending,
        "The save did not finish within its time limit: whether the file holds it is not known",
        QStringLiteral("ブックの保存が制限時間内に終わらず、保存されたかどうかは分かりません（エラーコード "
                       "0x8000000A）。") },
    { ErrorText::Server::Office, HResult::AccessDenied,
        "/home/seller/items.xlsx is open read-only (write-protected, or in use by another office): it "
        "cannot be saved",
        QStringLiteral("ブックのファイルが読み取り専用か、ほかで使用中のため、書き込めません（エラーコード "
                       "0x80070005）。") },
    { ErrorText::Server::Office, HResult::Exception,
        "com.sun.star.lang.IndexOutOfBoundsException at ./sc/source/ui/unoobj/cellsuno.cxx:4629",
        QStringLiteral("エクセルが操作を実行できませんでした（エラーコード 0x80020009）。") },
    { ErrorText::Server::Office, HResult::CallRejected, "busy",
        QStringLiteral("エクセルから呼び出しが拒否されました（エラーコード 0x80010001）。") },
    { ErrorText::Server::Office, HResult::NullObject, "Variant does not reference an automation object",
        QStringLiteral(
            "エクセルが起動されていないか、ブックが開かれていません（エラーコード 0x80004003）。") },
    { ErrorText::Server::Office, HResult::UnknownName, "Unknown name: ReadOnly",
        QStringLiteral("エクセルのブックが求められた操作に対応していません（エラーコード 0x80020006）。") },
    { ErrorText::Server::Browser, HResult::Timeout,
        "Runtime.callFunctionOn: the browser did not answer within 10 s",
        QStringLiteral("ブラウザが制限時間内に応答しませんでした（エラーコード 0x8001011F）。") },
    { ErrorText::Server::Browser, HResult::Disconnected, "The browser's page has been closed",
        QStringLiteral("ブラウザのページとの接続が切れています（エラーコード 0x80010108）。") },
    { ErrorText::Server::Browser, HResult::ServerUnavailable, "The browser is not running any more",
        QStringLiteral("ブラウザが応答しないか、終了しています（エラーコード 0x800706BA）。") },
    { ErrorText::Server::Browser, HResult::Exception,
        "TypeError: Cannot read properties of null (reading 'value')",
        QStringLiteral("ブラウザのページで操作を実行できませんでした（エラーコード 0x80020009）。") },
    { ErrorText::Server::Browser, HResult::UnknownName, "Unknown name: nodeName",
        QStringLiteral("ブラウザのページが求められた操作に対応していません（エラーコード 0x80020006）。") },
    { ErrorText::Server::Unknown, HResult::Disconnected, "The object's page has gone",
        QStringLiteral("操作先のブックまたはページとの接続が切れています（エラーコード 0x80010108）。") },
    { ErrorText::Server::Office, static_cast<HRESULT>(0x80070070), "No space left on device",
        QStringLiteral("エクセルの操作に失敗しました（エラーコード 0x80070070）。") },
};

TEST(ErrorText, EachDriverErrorIsOneJapaneseSentenceWithItsCodeAndTheServersTextGoesToTheLog)
{
    // Codes without a sentence of their own, such as 0x80070070, still get the server's general
    // sentence with the code.
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.internal);
        // A new capture for each case, so that case's log lines are counted alone.
        LogCapture log;
        const QString internal = QString::fromUtf8(c.internal);
        const QString shown = ErrorText::Of(c.server, c.code, internal);
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(withoutCode(shown).contains(QRegularExpression(QStringLiteral("[A-Za-z/\\\\]"))))
            << shown.toStdString();
        // Exactly one log line per call, holding both the internal text and the code text.
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines[0].contains(internal)) << log.lines[0].toStdString();
        EXPECT_TRUE(log.lines[0].contains(ErrorText::CodeText(c.code)));
    }
}

TEST(ErrorText, AnUncaughtExceptionIsToldInJapanese)
{
    LogCapture log;
    // The exception carries no server kind, so the sentence is the one for an unknown server.
    const EOleSysError automation(QStringLiteral("The object is no longer connected"), HResult::Disconnected);
    EXPECT_EQ(ErrorText::Uncaught(&automation),
        QStringLiteral("操作先のブックまたはページとの接続が切れています（エラーコード 0x80010108）。"));
    // A non-automation exception gets the general sentence, and its what() text appears only in
    // the log, as the second log line shows.
    const std::runtime_error plain("basic_string::_M_create");
    EXPECT_EQ(ErrorText::Uncaught(&plain), QStringLiteral("予期しないエラーが発生しました。"));
    // A null pointer also gets the general sentence and still writes one log line, which makes
    // three in all.
    EXPECT_EQ(ErrorText::Uncaught(nullptr), QStringLiteral("予期しないエラーが発生しました。"));
    ASSERT_EQ(log.lines.size(), 3);
    EXPECT_TRUE(log.lines[1].contains(QStringLiteral("basic_string::_M_create")));
}

} // namespace
