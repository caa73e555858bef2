// The protocol trace of the browser connection: turned on by the logging
// rules, it shows the messages to and from the browser, and never a value
// written into a page's form.

#include <cstring>
#include <mutex>

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QStringList>

#include "tests/support/SharedBrowserTest.h"

namespace {

std::mutex tracedMutex;
QStringList traced;
QtMessageHandler otherHandler = nullptr;

void keepTrace(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (context.category && std::strcmp(context.category, "kiotu.devtools") == 0) {
        std::lock_guard<std::mutex> lock(tracedMutex);
        traced << text;
        return;
    }
    otherHandler(type, context, text);
}

// The trace on for the object's lifetime, its lines kept.
class TraceOn {
public:
    TraceOn()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kiotu.devtools.debug=true"));
        otherHandler = qInstallMessageHandler(keepTrace);
    }
    ~TraceOn()
    {
        qInstallMessageHandler(otherHandler);
        QLoggingCategory::setFilterRules(QString());
    }
    QString text() const
    {
        std::lock_guard<std::mutex> lock(tracedMutex);
        return traced.join(QLatin1Char('\n'));
    }
};

class ProtocolTraceTest : public SharedBrowserTest { };

TEST_F(ProtocolTraceTest, ShowsTheMessagesButNotThePasswordWritten)
{
    const char* const password = "trace-secret-9317";
    QString text;
    {
        TraceOn trace;
        IECtrl& d = driver();
        session().site().reset();
        ASSERT_EQ(d.NavigateComplete(session().site().loginUrl()), 0) << d.ErrorCode;
        ASSERT_EQ(d.SetFormValue(0, "login", "practice_seller"), 0);
        ASSERT_EQ(d.SetFormValue(0, "passwd", password), 0);
        ASSERT_EQ(d.GetFormValue(0, "login"), "practice_seller");
        text = trace.text();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Page.navigate"))) << text.left(2000).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Runtime.callFunctionOn")));
    EXPECT_TRUE(text.contains(QStringLiteral("practice_seller"))) << "the trace shows the messages' texts";
    EXPECT_FALSE(text.contains(QString::fromLatin1(password))) << "the trace shows a value written";
    // off again: nothing more is traced
    const int lines = traced.size();
    driver().GetFormValue(0, "login");
    EXPECT_EQ(traced.size(), lines);
}

} // namespace
