// The bar's animation control with real clip files: the shipped clip, and
// files that cannot be played, which leave the control empty and stopped
// without a message.
#include <optional>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "app/TAnimate.h"
#include "platform/media/AviClip.h"
#include "tests/support/ClipFile.h"
#include "tests/support/RecordingMessageSink.h"

namespace {

QString shippedClip()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/here.avi");
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(TAnimate, ShippedClipPlaysOnlyWhileActiveAndShown)
{
    RecordingMessageSink messages;
    QWidget panel;
    TAnimate animate(&panel);

    ASSERT_TRUE(animate.SetFileName(shippedClip())) << shippedClip().toStdString();
    EXPECT_EQ(animate.FrameCount(), 6);
    EXPECT_DOUBLE_EQ(animate.FrameRate(), 6.0);
    EXPECT_EQ(animate.size(), QSize(32, 32));
    EXPECT_FALSE(animate.Active()) << "a new clip waits to be started";

    animate.SetActive(true);
    EXPECT_FALSE(animate.Playing()) << "nothing to step while the panel is not shown";
    panel.show();
    EXPECT_TRUE(animate.Playing());
    animate.hide();
    EXPECT_FALSE(animate.Playing());
    EXPECT_TRUE(animate.Active()) << "shown again, it goes on";
    animate.show();
    EXPECT_TRUE(animate.Playing());
    animate.SetActive(false);
    EXPECT_FALSE(animate.Playing());
    EXPECT_TRUE(messages.messages.empty());
}

TEST(TAnimate, FilesThatCannotBePlayedLeaveItEmptyAndStopped)
{
    QTemporaryDir folder;
    const QByteArray clip = bytesOf(shippedClip());
    ASSERT_FALSE(clip.isEmpty());
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "text.avi", "not a clip at all\r\n" },
        { "header-only.avi", clip.left(200) },
        { "empty.avi", QByteArray() },
    };
    RecordingMessageSink messages;
    QWidget panel;
    panel.show();
    TAnimate animate(&panel);
    for (const auto& c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        ASSERT_TRUE(animate.SetFileName(shippedClip()));

        EXPECT_FALSE(animate.SetFileName(path)) << c.name;
        animate.SetActive(true);
        EXPECT_FALSE(animate.Open()) << c.name;
        EXPECT_FALSE(animate.Active()) << c.name;
        EXPECT_FALSE(animate.Playing()) << c.name;
        EXPECT_EQ(animate.FrameCount(), 0) << c.name;
    }
    EXPECT_FALSE(animate.SetFileName(folder.filePath(QStringLiteral("missing.avi"))));
    EXPECT_FALSE(animate.Playing());
    EXPECT_TRUE(messages.messages.empty());
}

TEST(TAnimate, PlaysAtMostThirtyFramesASecondWhateverTheHeaderSays)
{
    QTemporaryDir folder;
    const struct {
        int stated;
        int interval;
    } cases[] = {
        { 6, 167 },
        { 25, 40 },
        { 30, 34 },
        { 31, 34 },
        { 1000, 34 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stated);
        const QString path = folder.filePath(QStringLiteral("clip%1.avi").arg(c.stated));
        ASSERT_TRUE(WriteClipFile(path, 32, 32, 12, c.stated));
        std::optional<AviClip> clip = AviClip::Load(path);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->FrameCount(), 12);
        EXPECT_DOUBLE_EQ(clip->FrameRate(), c.stated);
        EXPECT_EQ(clip->FrameInterval(), c.interval);
    }
}

TEST(TAnimate, ClipWhoseDecodedFramesPassSixtyFourMegabytesIsRefused)
{
    QTemporaryDir folder;
    RecordingMessageSink messages;
    QWidget panel;
    TAnimate animate(&panel);
    panel.show();
    // 512 by 512 pixels hold 1 MB decoded: 64 frames are the most.
    for (int frames : { 8, 65 }) {
        SCOPED_TRACE(frames);
        const QString path = folder.filePath(QStringLiteral("large%1.avi").arg(frames));
        ASSERT_TRUE(WriteClipFile(path, 512, 512, frames, 15));
        const bool fits = frames <= 64;
        EXPECT_EQ(animate.SetFileName(path), fits);
        animate.SetActive(true);
        EXPECT_EQ(animate.Playing(), fits);
        EXPECT_EQ(animate.FrameCount(), fits ? frames : 0);
    }
    EXPECT_TRUE(messages.messages.empty());
}
