// The bar's animation control with real clip files: the shipped clip, clips
// larger than the control, which are drawn within it, and files that cannot
// be played, which leave the control empty and stopped without a message.
#include <optional>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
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

// Where the bar puts the control (its category mark) and the control's size.
const QRect BarPlace(14, 35, 32, 32);
const QColor PanelColour(0, 0, 255);

// A shown panel in a colour no test clip has, with the control at its place.
struct BarPanel {
    BarPanel()
    {
        panel.resize(200, 100);
        panel.setAutoFillBackground(true);
        QPalette colours = panel.palette();
        colours.setColor(QPalette::Window, PanelColour);
        panel.setPalette(colours);
        animate.setGeometry(BarPlace);
        panel.show();
    }

    QWidget panel;
    TAnimate animate { &panel };
};

} // namespace

TEST(TAnimate, ShippedClipPlaysOnlyWhileActiveAndShown)
{
    RecordingMessageSink messages;
    QWidget panel;
    TAnimate animate(&panel);
    animate.setGeometry(BarPlace);

    ASSERT_TRUE(animate.SetFileName(shippedClip())) << shippedClip().toStdString();
    EXPECT_EQ(animate.FrameCount(), 6);
    EXPECT_DOUBLE_EQ(animate.FrameRate(), 6.0);
    EXPECT_EQ(animate.geometry(), BarPlace);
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
        std::optional<AviClip> clip = AviClip::Load(path, BarPlace.size());
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->FrameCount(), 12);
        EXPECT_DOUBLE_EQ(clip->FrameRate(), c.stated);
        EXPECT_EQ(clip->FrameInterval(), c.interval);
    }
}

// The first frame of a test clip shows a grey square in its upper left
// quarter, on see-through red.
TEST(TAnimate, ClipLargerThanTheControlIsDrawnShrunkWithinIt)
{
    QTemporaryDir folder;
    const struct {
        QSize clip;
        QSize held;
        QPoint grey; // inside the control
        QPoint clear;
    } cases[] = {
        // The largest frames a clip may have, as many as may be decoded.
        { { 1024, 1024 }, { 32, 32 }, { 4, 4 }, { 28, 28 } },
        // Its shape kept, in the middle: rows 8 to 23 of the control.
        { { 1024, 512 }, { 32, 16 }, { 4, 10 }, { 4, 4 } },
    };
    RecordingMessageSink messages;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("%1x%2").arg(c.clip.width()).arg(c.clip.height());
        SCOPED_TRACE(name.toStdString());
        const QString path = folder.filePath(name + QStringLiteral(".avi"));
        const int frames = int(AviClip::MaxDecodedBytes / (qint64(c.clip.width()) * c.clip.height() * 4));
        ASSERT_TRUE(WriteClipFile(path, c.clip.width(), c.clip.height(), frames, 6));
        std::optional<AviClip> clip = AviClip::Load(path, BarPlace.size());
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->Size(), c.held) << "held in memory at the control's size";

        BarPanel bar;
        ASSERT_TRUE(bar.animate.SetFileName(path));
        bar.animate.SetActive(true);
        EXPECT_TRUE(bar.animate.Playing());
        EXPECT_EQ(bar.animate.FrameCount(), frames);
        EXPECT_EQ(bar.animate.geometry(), BarPlace) << "the control never grows over the bar";

        const QImage drawn = bar.panel.grab().toImage();
        const QColor grey = drawn.pixelColor(BarPlace.topLeft() + c.grey);
        EXPECT_NEAR(grey.red(), 128, 2);
        EXPECT_NEAR(grey.blue(), 128, 2);
        EXPECT_EQ(drawn.pixelColor(BarPlace.topLeft() + c.clear), PanelColour);
        EXPECT_EQ(drawn.pixelColor(BarPlace.topRight() + QPoint(8, 0)), PanelColour);
        EXPECT_EQ(drawn.pixelColor(BarPlace.bottomLeft() + QPoint(0, 8)), PanelColour);
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST(TAnimate, ClipWhoseDecodedFramesPassSixtyFourMegabytesIsRefused)
{
    QTemporaryDir folder;
    RecordingMessageSink messages;
    BarPanel bar;
    // Counted as the file holds the frames, four bytes a pixel, though they
    // are kept shrunk: 512 by 512 pixels hold 1 MB decoded, 1024 by 1024
    // 4 MB.
    const struct {
        int side;
        int frames;
        bool fits;
    } cases[] = {
        { 512, 64, true },
        { 512, 65, false },
        { 1024, 17, false },
    };
    for (const auto& c : cases) {
        const QString name = QStringLiteral("%1x%1-%2frames").arg(c.side).arg(c.frames);
        SCOPED_TRACE(name.toStdString());
        const QString path = folder.filePath(name + QStringLiteral(".avi"));
        ASSERT_TRUE(WriteClipFile(path, c.side, c.side, c.frames, 15));
        ASSERT_TRUE(bar.animate.SetFileName(shippedClip()));
        EXPECT_EQ(bar.animate.SetFileName(path), c.fits);
        bar.animate.SetActive(true);
        EXPECT_EQ(bar.animate.Open(), c.fits);
        EXPECT_EQ(bar.animate.Playing(), c.fits);
        EXPECT_EQ(bar.animate.FrameCount(), c.fits ? c.frames : 0);
        EXPECT_EQ(bar.animate.geometry(), BarPlace);
        QFile::remove(path);
    }
    EXPECT_TRUE(messages.messages.empty());
}
