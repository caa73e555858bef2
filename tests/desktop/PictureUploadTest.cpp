// The picture upload on the practice site in headed Chromium with real key
// strokes: the browser's file dialog opened from the picture page by Tab
// and space, the path pasted into it, the page sent.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/commands/TUploadPic.h"
#include "automation/IECtrl.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/UnwritableFolder.h"

namespace {

// Picture upload fixture: one headed browser for the whole suite, a fresh temporary folder, key
// sender and upload object for each test.
class PictureUpload : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        BrowserSession::Options options;
        options.display = BrowserOptions::Display::Headed;
        s_session = new BrowserSession(options);
        s_browser = new IECtrl;
        s_browser->IE = s_session->startBrowser();
        ASSERT_EQ(s_browser->GetDocument(), 0);
    }
    static void TearDownTestSuite()
    {
        delete s_browser;
        delete s_session;
    }

    void SetUp() override
    {
        ASSERT_NE(DesktopSession::current(), nullptr);
        ASSERT_TRUE(s_browser);
        // Each test starts from a reset practice site. The upload types through `sender` and finds
        // the browser by the window handle read from its HWND property.
        s_session->site().reset();
        pic.SendKey = &sender;
        pic.BrowserWnd = static_cast<HWND>(s_browser->IE.OlePropertyGet("HWND").ToInt());
    }

    void openListingPage()
    {
        ASSERT_EQ(s_browser->NavigateComplete(s_session->site().siteUrl("/jp/show/submit?category=1001")), 0);
    }

    // The start of a JPEG file followed by `size` bytes of `fill`.
    static QByteArray jpeg(int size, char fill = 'j')
    {
        // The four JPEG start bytes come before the fill, so jpeg(5000) is 5004 bytes. That is
        // above the 4000 of the picture_limit fault in the second test.
        return QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(size, fill);
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }

    void loadFolder(const QString& folder)
    {
        pic.Reset();
        // The folder goes in as Cp932, as the upload holds its paths. LoadFolder must give 0, and
        // its first name is not checked here.
        pic.Folder = Cp932::fromUnicode(folder);
        AnsiString first;
        ASSERT_EQ(pic.LoadFolder(first), 0);
    }

    // Pictures of different sizes and contents.
    void writePictures(int count)
    {
        // Picture i holds 1000*i bytes of 'a'+i. For example, 写真2.jpg is 2004 bytes of 'c'. Every
        // file differs, so a picture sent in the wrong slot fails the hash check.
        for (int i = 1; i <= count; ++i)
            writeFile(dir.path() + QStringLiteral("/写真%1.jpg").arg(i), jpeg(1000 * i, char('a' + i)));
        loadFolder(dir.path());
    }

    // The hash of the file as it lies on disk, set against the sha256 the site recorded for its
    // slot.
    static QString sha256(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    }

    static BrowserSession* s_session;
    static IECtrl* s_browser;
    QTemporaryDir dir;
    TSendKeyKio sender;
    // Built from s_browser, which SetUpTestSuite has set before any fixture exists. Members are
    // made in declaration order, so `dir` and `sender` come first.
    TUploadPic pic { s_browser };
};

BrowserSession* PictureUpload::s_session = nullptr;
IECtrl* PictureUpload::s_browser = nullptr;

// One browser for every check: each test of this program starts its own.
TEST_F(PictureUpload, SendsOneTwoAndThreePicturesAndStepsBack)
{
    writePictures(6);
    RecordingMessageSink messages;
    PracticeSite& site = s_session->site();

    // A picture page whose file inputs open no chooser: the upload stops
    // without a message of its own, nothing advanced or moved.
    openListingPage();
    // The fault makes the picture page's file inputs plain text inputs, so no chooser opens. The
    // fault is cleared at once after the call.
    site.armFault(SiteFault("text_inputs", "/jp/show/image"));
    pic.PerListing = 1;
    AnsiString kept = "kept";
    EXPECT_EQ(pic.UploadNext(kept), -1);
    site.clearFaults();
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(kept, "kept");
    EXPECT_EQ(pic.NextIndex, 0);
    EXPECT_EQ(pic.HistoryDepth, 0);
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/写真1.jpg")));
    EXPECT_TRUE(site.records("picture_upload").empty());

    // Listings of 1, 2 and 3 pictures use up all six files: n=1 sends 写真1, n=2 sends 2 and 3, and
    // n=3 sends 4 to 6. `sent` counts the ones already taken.
    int sent = 0;
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        openListingPage();
        pic.PerListing = n;
        AnsiString next;
        ASSERT_EQ(pic.UploadNext(next), 0);
        const AnsiString following = pic.GetFileName(sent + n);
        // At n=3 the following index is 6, past the last file. GetFileName gives "END" there, and
        // the upload then hands back an empty name.
        EXPECT_EQ(next, following == "END" ? AnsiString() : following);
        auto uploads = site.records("picture_upload");
        ASSERT_EQ(uploads.size(), static_cast<std::size_t>(n));
        const SiteRecord& upload = uploads.back();
        std::vector<std::string> slotNumbers, hashes;
        for (const auto& field : upload.fields) {
            if (field.first == "slot")
                slotNumbers.push_back(field.second);
            if (field.first == "sha256")
                hashes.push_back(field.second);
        }
        ASSERT_EQ(slotNumbers.size(), static_cast<std::size_t>(n));
        // Slot k+1 carries picture sent+k. After sending, that picture lies in "zzz.zzz" with the
        // same bytes the site hashed.
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(slotNumbers[k], std::to_string(k + 1));
            const QString name = QFileInfo(Cp932::toUnicode(pic.GetFileName(sent + k))).fileName();
            const QString moved = dir.path() + "/zzz.zzz/" + name;
            EXPECT_TRUE(QFileInfo::exists(moved)) << name.toStdString();
            EXPECT_EQ(QString::fromStdString(hashes[k]), sha256(moved));
        }
        sent += n;
        EXPECT_EQ(pic.NextIndex, sent);
        // Back on the listing page, which now has its pictures.
        EXPECT_NE(s_browser->GetURL().find("/jp/show/submit?draft="), std::string::npos);
        EXPECT_EQ(site.records("picture_return").size(), static_cast<std::size_t>(n));
    }
    EXPECT_TRUE(messages.messages.empty());

    AnsiString first;
    // StepBack undoes the last listing of three. NextIndex returns to 3, and 写真4 to 写真6 are back
    // in the folder.
    ASSERT_EQ(pic.StepBack(first), 0);
    EXPECT_EQ(pic.NextIndex, 3);
    for (int i = 4; i <= 6; ++i)
        EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/写真%1.jpg").arg(i))) << i;
}

// Each way a picture is not taken or not put away: the seller is told which
// picture, only what the site stored is in "zzz.zzz", and the next upload
// offers the first picture that is not there.
TEST_F(PictureUpload, PicturesNotTakenOrNotMovedAreToldByName)
{
    PracticeSite& site = s_session->site();
    const QString notStored
        = QStringLiteral("次の画像をサイトが受け付けませんでした（大きすぎるか、読み込めない画像です）。");
    const QString notMoved
        = QStringLiteral("次の画像は送信しましたが、「zzz.zzz」フォルダへ移動できませんでした。");
    // One way a picture fails. `arrange` runs after the folder is loaded and before the page
    // opens, and an empty `arrange` is skipped.
    struct Case {
        const char* name;
        QByteArray first; // the bytes of the listing's picture
        std::function<void(const QString& folder)> arrange;
        QString told; // the message's first line
        bool stored; // the site took the picture
    } cases[] = {
        { "zero bytes", QByteArray(), {},
            QStringLiteral("次の画像は空のファイル（0バイト）のため、送信しません。"), false },
        { "a text named .jpg", "just text", {},
            QStringLiteral("次のファイルはJPEG画像ではないため、送信しません。"), false },
        { "too large for the site", jpeg(5000),
            [&](const QString&) { site.armFault(SiteFault("picture_limit:4000", "/jp/show/image/upload")); },
            notStored, false },
        { "the done folder is a file", jpeg(1000),
            [](const QString& folder) { writeFile(folder + "/zzz.zzz", "a file"); }, notMoved, true },
        { "the folder is not writable", jpeg(1000), {}, notMoved, true },
    };
    // Each case gets its own folder: 写真1 with the case's bytes, and 写真2 as an 804-byte JPEG that
    // shows where the upload continues.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.reset();
        QTemporaryDir folder;
        const QString picture = folder.path() + QStringLiteral("/写真1.jpg");
        const QString second = folder.path() + QStringLiteral("/写真2.jpg");
        writeFile(picture, c.first);
        writeFile(second, jpeg(800));
        loadFolder(folder.path());
        if (c.arrange)
            c.arrange(folder.path());
        std::unique_ptr<UnwritableFolder> locked;
        // The unwritable case is picked by its name. The folder is locked only around UploadNext
        // and unlocked right after, so the checks and QTemporaryDir's removal can reach it.
        if (std::string(c.name) == "the folder is not writable") {
            locked = std::make_unique<UnwritableFolder>(folder.path());
            ASSERT_TRUE(locked->made());
        }
        openListingPage();
        RecordingMessageSink messages;
        pic.PerListing = 1;
        AnsiString next = "kept";

        const int result = pic.UploadNext(next);
        locked.reset();
        site.clearFaults();

        ASSERT_EQ(messages.messages.size(), 1u);
        const QString text = messages.messages[0].text;
        // The message's first line names the failure and its last line is the full path of 写真1. In
        // every case 写真1 stays in the folder and never reaches "zzz.zzz".
        EXPECT_EQ(text.section('\n', 0, 0), c.told);
        EXPECT_TRUE(text.endsWith("\n" + picture)) << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/zzz.zzz/写真1.jpg")));
        EXPECT_TRUE(QFileInfo::exists(picture));
        // Stored but not moved counts as done, giving 0 with 写真2 offered next. Not stored gives
        // -1, leaves `next` as it was and keeps the upload on 写真1.
        if (c.stored) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(site.records("picture_upload").size(), 1u);
            EXPECT_EQ(Cp932::toUnicode(next), second);
            EXPECT_EQ(Cp932::toUnicode(pic.GetFileName(pic.NextIndex)), second);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(site.records("picture_upload").empty());
            EXPECT_EQ(next, "kept");
            EXPECT_EQ(pic.HistoryDepth, 0);
            EXPECT_EQ(Cp932::toUnicode(pic.GetFileName(pic.NextIndex)), picture);
        }
        // The too-large case is left out because its picture did reach the site before being
        // refused.
        if (c.told != notStored && !c.stored) {
            EXPECT_TRUE(site.records("draft_saved").empty()) << "nothing was sent";
        }
    }
}

} // namespace
