// The picture upload on the practice site in headed Chromium with real key
// strokes: the browser's file dialog opened from the picture page by Tab
// and space, the path pasted into it, the page sent.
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

namespace {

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
        s_session->site().reset();
        pic.SendKey = &sender;
        pic.BrowserWnd = static_cast<HWND>(s_browser->IE.OlePropertyGet("HWND").ToInt());
    }

    void openListingPage()
    {
        ASSERT_EQ(s_browser->NavigateComplete(s_session->site().siteUrl("/jp/show/submit?category=1001")), 0);
    }

    // Pictures of different sizes and contents.
    void writePictures(int count)
    {
        for (int i = 1; i <= count; ++i) {
            QFile f(dir.path() + QStringLiteral("/写真%1.jpg").arg(i));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(1000 * i, char('a' + i)));
        }
        pic.Folder = Cp932::fromUnicode(dir.path());
        AnsiString first;
        ASSERT_EQ(pic.LoadFolder(first), 0);
    }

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

    int sent = 0;
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        openListingPage();
        pic.PerListing = n;
        AnsiString next;
        ASSERT_EQ(pic.UploadNext(next), 0);
        const AnsiString following = pic.GetFileName(sent + n);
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
    ASSERT_EQ(pic.StepBack(first), 0);
    EXPECT_EQ(pic.NextIndex, 3);
    for (int i = 4; i <= 6; ++i)
        EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/写真%1.jpg").arg(i))) << i;
}

} // namespace
