#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include "platform/win/NamedMutex.h"

namespace {

// A second start is another process: this program again, running one of
// the ChildProcess tests below with the mutex's name in the environment.
const char* const kChildName = "KIOTU_MUTEX_TEST_NAME";

QString uniqueName(const char* what)
{
    return QStringLiteral("KiotuTest-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(what));
}

class Child {
public:
    Child(const QString& test, const QString& name)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildName), name);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=ChildProcess.") + test });
    }
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Keeps this process's events flowing (the holder answers from them)
    // until the child has ended; its exit code, -1 after 20 s.
    int finish()
    {
        for (int i = 0; i < 2000 && m_process.state() != QProcess::NotRunning; ++i) {
            QCoreApplication::processEvents();
            m_process.waitForFinished(10);
        }
        return m_process.state() == QProcess::NotRunning ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
};

TEST(NamedMutex, OneHolderAtATime)
{
    const QString name = uniqueName("one");
    NamedMutex first(name);
    EXPECT_FALSE(first.Open());
    ASSERT_TRUE(first.Create());
    EXPECT_TRUE(first.IsHeld());
    EXPECT_FALSE(first.Open()); // its own holder does not count

    NamedMutex second(name);
    EXPECT_TRUE(second.Open());
    EXPECT_FALSE(second.Create());
    EXPECT_FALSE(second.IsHeld());
}

TEST(NamedMutex, ReleasedWhenTheHolderGoes)
{
    const QString name = uniqueName("released");
    {
        NamedMutex first(name);
        ASSERT_TRUE(first.Create());
    }
    NamedMutex second(name);
    EXPECT_FALSE(second.Open());
    EXPECT_TRUE(second.Create());
}

TEST(NamedMutex, SecondStartBringsTheFirstToFront)
{
    const QString name = uniqueName("front");
    NamedMutex first(name);
    ASSERT_TRUE(first.Create());
    int requests = 0;
    first.OnFrontRequest([&] { ++requests; });

    Child second(QStringLiteral("AskToFront"), name);
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(requests, 1);
}

TEST(NamedMutex, LockOfAProcessThatDiedIsFree)
{
    const QString name = uniqueName("died");
    Child holder(QStringLiteral("HoldAndDie"), name);
    ASSERT_EQ(holder.finish(), 3);
    ASSERT_TRUE(QFile::exists(NamedMutex::LockPath(name))); // left behind

    NamedMutex next(name);
    EXPECT_FALSE(next.Open());
    EXPECT_TRUE(next.Create());
}

TEST(NamedMutex, NoHolderNoAnswer)
{
    NamedMutex nobody(uniqueName("nobody"));
    EXPECT_FALSE(nobody.AskOwnerToFront(200));
}

// -- run only as the child of the tests above

TEST(ChildProcess, AskToFront)
{
    if (!qEnvironmentVariableIsSet(kChildName))
        GTEST_SKIP() << "runs as a child of NamedMutex tests";
    NamedMutex mutex(qEnvironmentVariable(kChildName));
    if (!mutex.Open() || !mutex.AskOwnerToFront())
        std::_Exit(1);
    std::_Exit(0);
}

TEST(ChildProcess, HoldAndDie)
{
    if (!qEnvironmentVariableIsSet(kChildName))
        GTEST_SKIP() << "runs as a child of NamedMutex tests";
    auto* mutex = new NamedMutex(qEnvironmentVariable(kChildName));
    std::_Exit(mutex->Create() ? 3 : 1); // no destructor: the lock stays behind
}

} // namespace
