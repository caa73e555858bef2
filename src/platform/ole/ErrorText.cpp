/*
 * Builds the user's message for an automation failure. gistOf picks a fixed sentence per result
 * code in three wordings: office, browser or either. Of logs the server's own text with the code
 * and appends the code in hexadecimal. Uncaught gives an EOleSysError its own code, a plain
 * EOleError the general failure, and anything else a fixed sentence.
 */
#include "platform/ole/ErrorText.h"

#include <QLoggingCategory>

#include "platform/ole/OleError.h"
#include "platform/vcl/Dialogs.h"

namespace {

// Warnings and above are logged by default for this category.
Q_LOGGING_CATEGORY(lcErrors, "kiotu.errors", QtWarningMsg)

struct Gist {
    const char* office;
    const char* browser;
    const char* unknown;
};

// The gist of each code, said of the office, of the browser, or of either.
Gist gistOf(HRESULT code)
{
    switch (code) {
    case HResult::Timeout:
        return { "エクセルが制限時間内に応答しませんでした", "ブラウザが制限時間内に応答しませんでした",
            "操作先のアプリケーションが制限時間内に応答しませんでした" };
    case HResult::ServerUnavailable:
        return { "エクセルが応答しないか、終了しています", "ブラウザが応答しないか、終了しています",
            "操作先のアプリケーションが応答しないか、終了しています" };
    case HResult::Disconnected:
        return { "エクセルのブックとの接続が切れています", "ブラウザのページとの接続が切れています",
            "操作先のブックまたはページとの接続が切れています" };
    case HResult::Pending:
        return { "ブックの保存が制限時間内に終わらず、保存されたかどうかは分かりません",
            "ブラウザの操作が制限時間内に終わりませんでした", "操作が制限時間内に終わりませんでした" };
    case HResult::AccessDenied:
        return { "ブックのファイルが読み取り専用か、ほかで使用中のため、書き込めません",
            "ファイルに書き込めません", "ファイルに書き込めません" };
    case HResult::CallRejected:
        return { "エクセルから呼び出しが拒否されました", "ブラウザから呼び出しが拒否されました",
            "操作先のアプリケーションから呼び出しが拒否されました" };
    case HResult::Exception:
        return { "エクセルが操作を実行できませんでした", "ブラウザのページで操作を実行できませんでした",
            "操作先のアプリケーションが操作を実行できませんでした" };
    case HResult::NullObject:
        return { "エクセルが起動されていないか、ブックが開かれていません",
            "ブラウザが起動されていないか、ページが開かれていません",
            "操作先のアプリケーションが起動されていません" };
    // Codes for a member, argument types or argument count that did not fit share one sentence.
    case HResult::UnknownName:
    case HResult::TypeMismatch:
    case HResult::BadParamCount:
        return { "エクセルのブックが求められた操作に対応していません",
            "ブラウザのページが求められた操作に対応していません",
            "操作先が求められた操作に対応していません" };
    case HResult::InvalidClassString:
    case HResult::NotRunning:
        return { "エクセルが見つかりません", "ブラウザが見つかりません",
            "操作先のアプリケーションが見つかりません" };
    // Any code not listed, Fail included, gets the general failure wording.
    default:
        return { "エクセルの操作に失敗しました", "ブラウザの操作に失敗しました", "操作に失敗しました" };
    }
}

const char* serverName(ErrorText::Server server)
{
    switch (server) {
    case ErrorText::Server::Office:
        return "office";
    case ErrorText::Server::Browser:
        return "browser";
    case ErrorText::Server::Unknown:
        break;
    }
    // Unknown, and any value outside the enum, logs as "automation".
    return "automation";
}

} // namespace

QString ErrorText::CodeText(HRESULT code)
{
    // Printed as unsigned 32-bit, so negative codes come out as eight uppercase hex digits:
    // ServerUnavailable gives 0x800706BA, Ok gives 0x00000000.
    return QStringLiteral("0x")
        + QString::number(static_cast<quint32>(code), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

QString ErrorText::Of(Server server, HRESULT code, const QString& internalText)
{
    // The internal text goes only to the log; the returned string never includes it.
    qCWarning(lcErrors, "%s error %s: %s", serverName(server), qPrintable(CodeText(code)),
        qPrintable(internalText));
    const Gist gist = gistOf(code);
    const char* text = server == Server::Office ? gist.office
        : server == Server::Browser             ? gist.browser
                                                : gist.unknown;
    return QString::fromUtf8(text) + QStringLiteral("（エラーコード ") + CodeText(code)
        + QStringLiteral("）。");
}

QString ErrorText::Uncaught(const std::exception* error)
{
    // EOleSysError must be tested first: it derives from EOleError, so the other order would
    // report every coded error as Fail.
    if (auto* automation = dynamic_cast<const EOleSysError*>(error))
        return Of(Server::Unknown, automation->ErrorCode(), automation->Message());
    if (auto* automation = dynamic_cast<const EOleError*>(error))
        return Of(Server::Unknown, HResult::Fail, automation->Message());
    // A null pointer is logged as not an exception and still gets the unexpected-error sentence.
    qCWarning(lcErrors, "unexpected error: %s", error ? error->what() : "(not an exception)");
    return QStringLiteral("予期しないエラーが発生しました。");
}

void ShowUncaughtError(const std::exception* error)
{
    MessageBox(ErrorText::Uncaught(error), ApplicationTitle(), MessageIcon::Error);
}
