/*
 * Tests TUploadPic, which lists the JPEG pictures of a chosen folder and reads an optional
 * template text. It sends the pictures in listings through a page, moves sent files into the
 * "zzz.zzz" subfolder, and can step them back. The folder tests call LoadFolder, GetFileName,
 * HasPictures and MoveUploadedFile directly on real temporary folders. The send tests run uploads
 * through FakePicturePage with recorded keys, messages and time, so sleeps are summed rather than
 * waited.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/commands/TUploadPic.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/StringList.h"
#include "platform/win/Clipboard.h"
#include "platform/win/KeyCodes.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/PictureFolder.h"
#include "tests/support/RecordingKeySink.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingTime.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/unit/FakePicturePage.h"
#include "tests/unit/IECtrlFakes.h"

namespace {

// Reduces each listed CP932 path to its bare file name in Unicode, so comparisons do not depend on
// the temporary folder's path.
std::vector<QString> names(const TStringList& files)
{
    std::vector<QString> out;
    for (const AnsiString& f : files.Lines())
        out.push_back(QFileInfo(Cp932::toUnicode(f)).fileName());
    return out;
}

// Keeps only the message texts, in the order shown, dropping captions and answers.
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
    // Only names ending in ".jpg", in any case, are expected; the hidden file, ".jpeg" and ".png"
    // are left out.
    for (const char* name : { "b.JPG", "A.jpg", "c.jpg", ".hidden.jpg", "notes.jpeg", "x.png" })
        folder.write(name);
    // A directory with a picture's name must be skipped, and the done folder's contents are never
    // listed.
    QDir(folder.dir.path()).mkdir("dir.jpg");
    QDir(folder.dir.path()).mkdir("zzz.zzz");
    folder.write("zzz.zzz/sent.jpg");

    // The folder is given with and without a trailing slash; both load to the same Folder without
    // the slash.
    for (const AnsiString& chosen : { folder.ansi(), folder.ansi() + "/" }) {
        SCOPED_TRACE(chosen);
        RecordingMessageSink messages;
        TUploadPic pic(nullptr);
        pic.Folder = chosen;
        AnsiString first;
        ASSERT_EQ(pic.LoadFolder(first), 0);
        EXPECT_EQ(pic.Folder, folder.ansi());
        // "A.jpg" before "b.JPG" shows the list is sorted with case ignored.
        EXPECT_EQ(names(*pic.Files), (std::vector<QString> { "A.jpg", "b.JPG", "c.jpg" }));
        EXPECT_EQ(first, folder.ansi("A.jpg"));
        EXPECT_EQ(pic.NextIndex, 0);
        // A load restarts at the first picture with one history slot, and HasText stays 0 without
        // a template file.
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
    // An empty Folder gives the first message, and a folder holding only a text file gives the
    // second; neither changes first or fills Files.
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
    // Of 12000 bytes only the first 9999 are kept; the 'y' at index 9998 is the last byte read,
    // and strlen shows the text ends there.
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
    // After Reset and a reload, the shorter template replaces the text entirely, and "%%" stays
    // literal.
    pic.Reset();
    pic.Folder = folder.ansi();
    ASSERT_EQ(pic.LoadFolder(first), 0);
    EXPECT_EQ(AnsiString(pic.GetText()), Cp932::fromUtf8("%%説明"));
}

TEST(TUploadPicFolder, KeepsANameTheCodePageCannotHoldButNeverOffersIt)
{
    PictureFolder folder;
    folder.write("a.jpg");
    // Both files convert to the same CP932 name, so the list holds two equal entries, and opening
    // by that name reaches only one of the files.
    folder.write("b\u00e9.jpg"); // no CP932 form: becomes "b?.jpg"
    folder.write("b?.jpg"); // and a different picture of that name
    TUploadPic pic(nullptr);
    pic.Folder = folder.ansi();
    AnsiString first;
    ASSERT_EQ(pic.LoadFolder(first), 0);
    ASSERT_EQ(pic.Files->Count(), 3);
    EXPECT_TRUE(pic.HasPictures(1));
    // Setting NextIndex by hand picks which entry HasPictures checks first.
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
    // Indexes below zero give an empty name and those past the end give "END".
    EXPECT_EQ(pic.GetFileName(-1), "");
    EXPECT_EQ(pic.GetFileName(0), folder.ansi("1.jpg"));
    EXPECT_EQ(pic.GetFileName(2), folder.ansi("3.jpg"));
    EXPECT_EQ(pic.GetFileName(3), "END");

    pic.NextIndex = 1;
    // HasPictures(n) asks whether n files from NextIndex exist on disk: from index 1 two remain,
    // so 2 passes and 3 fails; once 3.jpg is deleted, only 1 passes.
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

    // Mode 0 moves a file into the done folder and mode 1 moves it back out.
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
    // The refused move leaves the done folder's earlier file unchanged.
    EXPECT_EQ(old.readAll(), "old");

    // Moving back a file the user deleted, or any other mode: nothing.
    pic.MoveUploadedFile(folder.ansi("c.jpg"), 1);
    pic.MoveUploadedFile(folder.ansi("a.jpg"), 2);
    EXPECT_TRUE(folder.has("a.jpg"));
    EXPECT_FALSE(folder.has("c.jpg"));
}

TEST(TUploadPicSend, SendsListingsAndStepsThemBack)
{
    PictureFolder folder;
    for (const char* name : { "1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg" })
        folder.write(name);
    FakePicturePage page;
    page.load(folder);
    RecordingMessageSink messages;
    RecordingTime time;
    ScopedCurrent<TimeSource> useTime { time };

    AnsiString next;
    // Two pictures per listing: the sleeps add up to 2 × (400 + 250) + 100 = 1400 ms, and next
    // becomes the first picture of the following listing.
    ASSERT_EQ(page.upload(2, next), 0);
    // Per picture 100 + 100 + 200 ms before the dialog and 200 + 50 ms
    // for its one paste; 100 ms before the page's submit.
    EXPECT_EQ(time.sleptMilliseconds(), 2 * (400 + 250) + 100);
    EXPECT_EQ(next, folder.ansi("3.jpg"));
    ASSERT_EQ(page.upload(3, next), 0);
    // The last listing holds the one picture left, after which next is empty.
    ASSERT_EQ(page.upload(1, next), 0);
    EXPECT_EQ(next, "");
    // Each listing's submit of pictures is followed by a "return" submit, and the entry button is
    // clicked once per listing.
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
    // Each StepBack undoes one listing, so NextIndex goes from 6 to 5, 2 and 0. The fourth call
    // finds no history and gives an empty first with its refusal message. The listing whose 4.jpg
    // was deleted still comes back without it.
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
    // Each flag makes one step of the page fail, from the picture button through the file dialog.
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
        page.takesFiles = !c.refusesFile;
        RecordingMessageSink messages;
        RecordingTime time;
        ScopedCurrent<TimeSource> useTime { time };
        AnsiString next = "kept";
        // Every failure returns -1 and leaves next, NextIndex, the history, the submits and the
        // files as they were.
        EXPECT_EQ(page.upload(2, next), -1);
        EXPECT_EQ(texts(messages), c.messages);
        EXPECT_EQ(next, "kept");
        EXPECT_EQ(page.pic.NextIndex, 0);
        EXPECT_EQ(page.pic.HistoryDepth, 0);
        EXPECT_TRUE(page.submits.empty());
        EXPECT_TRUE(folder.has("2.jpg"));
        if (!c.opensChooser) {
            // A chooser that never opens is polled 62 times with 61 sleeps of 50 ms between the
            // polls, and no message is shown.
            EXPECT_EQ(page.busyPolls, 62);
            EXPECT_EQ(std::count(time.sleeps.begin(), time.sleeps.end(), 50u), 61);
        }
        if (c.refusesFile) {
            // A dialog that refuses the file gets 27 pastes before the timeout message.
            EXPECT_EQ(std::count(page.events.begin(), page.events.end(), "+V"), 27);
        }
    }
}

} // namespace
