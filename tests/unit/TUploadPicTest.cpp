#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/TUploadPic.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/StringList.h"
#include "platform/win/Clipboard.h"
#include "platform/win/KeyCodes.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingKeySink.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/unit/IECtrlFakes.h"

namespace {

const QString DialogTitle = QStringLiteral("アップロードするファイルの選択");

// A picture folder in a temporary directory.
struct PictureFolder {
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.path() + "/" + name; }
    AnsiString ansi(const QString& name = QString()) const
    {
        return Cp932::fromUnicode(name.isEmpty() ? dir.path() : path(name));
    }
    void write(const QString& name, const QByteArray& bytes = "jpeg") const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    bool has(const QString& name) const { return QFileInfo::exists(path(name)); }
    bool done(const QString& name) const { return QFileInfo::exists(path("zzz.zzz/" + name)); }
};

std::vector<QString> names(const TStringList& files)
{
    std::vector<QString> out;
    for (const AnsiString& f : files.Lines())
        out.push_back(QFileInfo(Cp932::toUnicode(f)).fileName());
    return out;
}

std::vector<QString> texts(const RecordingMessageSink& sink)
{
    std::vector<QString> out;
    for (const MessageRecord& m : sink.messages)
        out.push_back(m.text);
    return out;
}

TEST(TUploadPicFolder, ListsPicturesByNameIgnoringCaseAndSkipsOthers)
{
    PictureFolder folder;
    for (const char* name : { "b.JPG", "A.jpg", "c.jpg", ".hidden.jpg", "notes.jpeg", "x.png" })
        folder.write(name);
    QDir(folder.dir.path()).mkdir("dir.jpg");
    QDir(folder.dir.path()).mkdir("zzz.zzz");
    folder.write("zzz.zzz/sent.jpg");

    for (const AnsiString& chosen : { folder.ansi(), folder.ansi() + "/" }) {
        SCOPED_TRACE(chosen);
        RecordingMessageSink messages;
        TUploadPic pic(nullptr);
        pic.Folder = chosen;
        AnsiString first;
        ASSERT_EQ(pic.LoadFolder(first), 0);
        EXPECT_EQ(pic.Folder, folder.ansi());
        EXPECT_EQ(names(*pic.Files), (std::vector<QString> { "A.jpg", "b.JPG", "c.jpg" }));
        EXPECT_EQ(first, folder.ansi("A.jpg"));
        EXPECT_EQ(pic.NextIndex, 0);
        EXPECT_EQ(pic.HistoryAllocated, 1);
        EXPECT_EQ(pic.HasText, 0);
        EXPECT_TRUE(messages.messages.empty());
    }
}

TEST(TUploadPicFolder, RefusesNoFolderAndAFolderWithoutPictures)
{
    PictureFolder folder;
    folder.write("a.txt", "template");
    RecordingMessageSink messages;
    TUploadPic pic(nullptr);
    AnsiString first = "kept";
    EXPECT_EQ(pic.LoadFolder(first), -1);
    pic.Folder = folder.ansi();
    EXPECT_EQ(pic.LoadFolder(first), -1);
    EXPECT_EQ(first, "kept");
    EXPECT_EQ(pic.Files->Count(), 0);
    EXPECT_EQ(texts(messages),
        (std::vector<QString> { "ディレクトリがセットされていません。", "JPEGファイルがありません。" }));
}

TEST(TUploadPicFolder, ReadsTheTemplateUpTo9999Bytes)
{
    PictureFolder folder;
    folder.write("a.jpg");
    QByteArray big(12000, 'x');
    big[9998] = 'y';
    folder.write("template.TXT", big);
    TUploadPic pic(nullptr);
    pic.Folder = folder.ansi();
    AnsiString first;
    ASSERT_EQ(pic.LoadFolder(first), 0);
    EXPECT_EQ(pic.HasText, 1);
    EXPECT_EQ(std::strlen(pic.GetText()), 9999u);
    EXPECT_EQ(pic.GetText()[9998], 'y');

    // A smaller template later leaves nothing of the earlier one.
    folder.write("template.TXT", QByteArray::fromStdString(Cp932::fromUtf8("%%説明")));
    pic.Reset();
    pic.Folder = folder.ansi();
    ASSERT_EQ(pic.LoadFolder(first), 0);
    EXPECT_EQ(AnsiString(pic.GetText()), Cp932::fromUtf8("%%説明"));
}

TEST(TUploadPicFolder, KeepsANameTheCodePageCannotHoldButNeverOffersIt)
{
    PictureFolder folder;
    folder.write("a.jpg");
    folder.write("b\u00e9.jpg"); // no CP932 form: becomes "b?.jpg"
    folder.write("b?.jpg"); // and a different picture of that name
    TUploadPic pic(nullptr);
    pic.Folder = folder.ansi();
    AnsiString first;
    ASSERT_EQ(pic.LoadFolder(first), 0);
    ASSERT_EQ(pic.Files->Count(), 3);
    EXPECT_TRUE(pic.HasPictures(1));
    pic.NextIndex = 1;
    const bool secondUsable = pic.HasPictures(1);
    pic.NextIndex = 2;
    const bool thirdUsable = pic.HasPictures(1);
    // Exactly one of "b?.jpg" and "bé.jpg" is the file its entry names.
    EXPECT_NE(secondUsable, thirdUsable);
}

TEST(TUploadPicFolder, LooksUpFileNamesAndPicturesLeft)
{
    PictureFolder folder;
    for (const char* name : { "1.jpg", "2.jpg", "3.jpg" })
        folder.write(name);
    TUploadPic pic(nullptr);
    pic.Folder = folder.ansi();
    AnsiString first;
    ASSERT_EQ(pic.LoadFolder(first), 0);
    EXPECT_EQ(pic.GetFileName(-1), "");
    EXPECT_EQ(pic.GetFileName(0), folder.ansi("1.jpg"));
    EXPECT_EQ(pic.GetFileName(2), folder.ansi("3.jpg"));
    EXPECT_EQ(pic.GetFileName(3), "END");

    pic.NextIndex = 1;
    EXPECT_TRUE(pic.HasPictures(2));
    EXPECT_FALSE(pic.HasPictures(3));
    QFile::remove(folder.path("3.jpg"));
    EXPECT_FALSE(pic.HasPictures(2));
    EXPECT_TRUE(pic.HasPictures(1));
}

TEST(TUploadPicFolder, MovesIntoTheDoneFolderAndBack)
{
    PictureFolder folder;
    folder.write("a.jpg", "new");
    folder.write("b.jpg");
    TUploadPic pic(nullptr);

    pic.MoveUploadedFile(folder.ansi("a.jpg"), 0);
    EXPECT_FALSE(folder.has("a.jpg"));
    EXPECT_TRUE(folder.done("a.jpg"));
    pic.MoveUploadedFile(folder.ansi("a.jpg"), 1);
    EXPECT_TRUE(folder.has("a.jpg"));
    EXPECT_FALSE(folder.done("a.jpg"));

    // A name already in the done folder: both files stay where they are.
    folder.write("zzz.zzz/b.jpg", "old");
    pic.MoveUploadedFile(folder.ansi("b.jpg"), 0);
    EXPECT_TRUE(folder.has("b.jpg"));
    QFile old(folder.path("zzz.zzz/b.jpg"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");

    // Moving back a file the user deleted, or any other mode: nothing.
    pic.MoveUploadedFile(folder.ansi("c.jpg"), 1);
    pic.MoveUploadedFile(folder.ansi("a.jpg"), 2);
    EXPECT_TRUE(folder.has("a.jpg"));
    EXPECT_FALSE(folder.has("c.jpg"));
}

// The picture page and the browser's file dialog as the uploader sees
// them. Space on the focused page opens the chooser (the browser reports
// busy and the dialog's window appears); Enter in the dialog takes the
// pasted path when that file exists, and then the dialog closes; Ctrl+C
// in the open dialog copies its emptied field.
class FakePicturePage : public RecordingKeySink {
public:
    FakePicturePage()
    {
        entry = FakeElement({ { "value", Variant(QStringLiteral("画像登録画面へ")) } });
        entry->on("click", [this](const std::vector<Variant>&) {
            ++entryClicks;
            return Variant();
        });
        auto other = FakeElement({ { "value", Variant(QStringLiteral("確認する")) } });
        browser.doc->on("getElementsByTagName", [this, other](const std::vector<Variant>&) {
            return V(FakeCollection(
                hasEntry ? std::vector<Variant> { V(other), V(entry) } : std::vector<Variant> { V(other) }));
        });
        std::vector<Variant> forms;
        for (int f = 0; f < 2; ++f) {
            auto form = FakeDispatch::make();
            form->on("submit", [this, f](const std::vector<Variant>&) {
                submits.push_back(f == 0 ? taken : std::vector<QString> { "return" });
                taken.clear();
                return Variant();
            });
            form->on("item", [](const std::vector<Variant>&) { return Variant::Null(); });
            forms.push_back(V(form));
        }
        auto all = FakeDispatch::make();
        all->on("tags", [forms](const std::vector<Variant>&) { return V(FakeCollection(forms)); });
        browser.doc->set("all", V(all));
        browser.ie->on("busy", [this](const std::vector<Variant>&) {
            ++busyPolls;
            return Variant(chooserOpen);
        });
        pic.Browser = &browser.driver;
        pic.SendKey = &sender;
    }

    void keyDown(BYTE vk) override
    {
        RecordingKeySink::keyDown(vk);
        if (vk == VK_SPACE && !chooserOpen) {
            busyPolls = 0;
            chooserOpen = opensChooser;
            if (opensChooser && showsDialog)
                dialog = windows.addWindow(DialogTitle, RECT { 0, 0, 400, 100 });
        } else if (vk == VK_RETURN && chooserOpen) {
            const QString path = GetClipboardText();
            if (QFileInfo(path).isFile()) {
                taken.push_back(QFileInfo(path).fileName());
                chooserOpen = false;
                windows.removeWindow(dialog);
                dialog = 0;
            }
        } else if (vk == 'C' && down.count(VK_CONTROL) && chooserOpen) {
            SetClipboardText(QString());
        }
    }

    void load(const PictureFolder& folder)
    {
        pic.Folder = folder.ansi();
        AnsiString first;
        ASSERT_EQ(pic.LoadFolder(first), 0);
    }
    int upload(int n, AnsiString& next)
    {
        pic.PerListing = n;
        return pic.UploadNext(next);
    }

    FakeBrowser browser;
    FakeWindowSystem windows;
    TSendKeyKio sender;
    TUploadPic pic { nullptr };
    FakePtr entry;
    bool hasEntry = true;
    bool opensChooser = true;
    bool showsDialog = true;
    bool chooserOpen = false;
    HWND dialog = 0;
    int entryClicks = 0;
    int busyPolls = 0;
    std::vector<QString> taken; // files set on the page since its last submit
    std::vector<std::vector<QString>> submits; // per submit of the picture page: the files sent
};

TEST(TUploadPicSend, SendsListingsAndStepsThemBack)
{
    PictureFolder folder;
    for (const char* name : { "1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg" })
        folder.write(name);
    FakePicturePage page;
    page.load(folder);
    RecordingMessageSink messages;

    AnsiString next;
    ASSERT_EQ(page.upload(2, next), 0);
    EXPECT_EQ(next, folder.ansi("3.jpg"));
    ASSERT_EQ(page.upload(3, next), 0);
    ASSERT_EQ(page.upload(1, next), 0);
    EXPECT_EQ(next, "");
    EXPECT_EQ(page.submits,
        (std::vector<std::vector<QString>> { { "1.jpg", "2.jpg" }, { "return" },
            { "3.jpg", "4.jpg", "5.jpg" }, { "return" }, { "6.jpg" }, { "return" } }));
    EXPECT_EQ(page.entryClicks, 3);
    EXPECT_EQ(page.pic.NextIndex, 6);
    for (const char* name : { "1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg" })
        EXPECT_TRUE(folder.done(name)) << name;

    // The user has deleted one of the second listing's pictures.
    QFile::remove(folder.path("zzz.zzz/4.jpg"));
    std::vector<int> indexes;
    std::vector<AnsiString> firsts;
    for (int i = 0; i < 4; ++i) {
        AnsiString first;
        page.pic.StepBack(first);
        indexes.push_back(page.pic.NextIndex);
        firsts.push_back(first);
    }
    EXPECT_EQ(indexes, (std::vector<int> { 5, 2, 0, 0 }));
    EXPECT_EQ(firsts,
        (std::vector<AnsiString> { folder.ansi("6.jpg"), folder.ansi("3.jpg"), folder.ansi("1.jpg"), "" }));
    EXPECT_EQ(texts(messages),
        (std::vector<QString> {
            "１出品分戻しました", "１出品分戻しました", "１出品分戻しました", "これ以上戻せません" }));
    for (const char* name : { "1.jpg", "2.jpg", "3.jpg", "5.jpg", "6.jpg" })
        EXPECT_TRUE(folder.has(name)) << name;
    EXPECT_FALSE(folder.has("4.jpg"));
}

TEST(TUploadPicSend, StopsWithNothingAdvancedOrMoved)
{
    PictureFolder folder;
    folder.write("1.jpg");
    folder.write("2.jpg");
    struct Case {
        const char* what;
        bool hasEntry, opensChooser, showsDialog;
        bool refusesFile;
        std::vector<QString> messages;
    };
    const std::vector<Case> cases = {
        { "no picture button", false, true, true, false, { "ページが切り替わりません" } },
        { "the chooser never opens", true, false, true, false, {} },
        { "no dialog window", true, true, false, false,
            { "ファイルアップロードのダイヤログボックスが表示されていません。" } },
        { "the dialog refuses the file", true, true, true, true, { "アップロードのタイムアウトです。" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePicturePage page;
        page.load(folder);
        page.hasEntry = c.hasEntry;
        page.opensChooser = c.opensChooser;
        page.showsDialog = c.showsDialog;
        if (c.refusesFile)
            QFile::rename(folder.path("1.jpg"), folder.path("1.jpg.away"));
        RecordingMessageSink messages;
        AnsiString next = "kept";
        EXPECT_EQ(page.upload(2, next), -1);
        EXPECT_EQ(texts(messages), c.messages);
        EXPECT_EQ(next, "kept");
        EXPECT_EQ(page.pic.NextIndex, 0);
        EXPECT_EQ(page.pic.HistoryDepth, 0);
        EXPECT_TRUE(page.submits.empty());
        EXPECT_TRUE(folder.has("2.jpg"));
        if (!c.opensChooser) {
            EXPECT_EQ(page.busyPolls, 62);
        }
        if (c.refusesFile) {
            EXPECT_EQ(std::count(page.events.begin(), page.events.end(), "+V"), 27);
            QFile::rename(folder.path("1.jpg.away"), folder.path("1.jpg"));
        }
    }
}

} // namespace
