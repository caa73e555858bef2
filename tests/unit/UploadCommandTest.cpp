/*
 * Tests for the picture upload command and its title dialog. Each test drives the command's click
 * and mouse handlers against a fake listing page, a fake workbook and a recording bar. It then
 * checks what was submitted, what was written into the page, what the bar logged and what was left
 * in the command's shared state. UploadBed builds one full setup; tests change its fields after
 * construction and expect the command to see those changes and to write its results (current row,
 * last title and description, preview file) back into them. The bar's log, the page's submits and
 * the message sink record the order of steps, so most tests compare whole sequences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/TTitleEdit1.h"
#include "app/commands/PictureUpload.h"
#include "app/commands/TShuppinFields.h"
#include "automation/TExcel.h"
#include "platform/ole/HResult.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/StringList.h"
#include "tests/support/PictureFolder.h"
#include "tests/support/RecordingBar.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/unit/ExcelFakes.h"
#include "tests/unit/FakePicturePage.h"

namespace {

// Converts a UTF-8 literal to CP932, so expectations compare with the 8-bit text the command
// stores, where a full-width character takes two bytes.
AnsiString sjis(const char* utf8)
{
    return Cp932::fromUtf8(utf8);
}

// Keeps the texts in the order they were sent, so a whole message sequence is checked with one
// comparison.
std::vector<QString> texts(const RecordingMessageSink& sink)
{
    std::vector<QString> out;
    for (const MessageRecord& m : sink.messages)
        out.push_back(m.text);
    return out;
}

// The preview library's form, as calls.
struct RecordingPreview : PictureUpload::PreviewForm {
    void CreateForm() override { calls.push_back("create"); }
    // With the bar rectangle, this height decides where the form is moved: 500 minus 160 gives the
    // y of 340 expected above the bar.
    int GetFormHeight() override { return 160; }
    void MoveForm(int x, int y) override
    {
        calls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void ShowForm() override { calls.push_back("show"); }
    void SetPictureName(int slot, const AnsiString& path) override
    {
        // Only the file name is recorded, so the end marker shows as "slot N END" whatever folder
        // it comes with.
        calls.push_back("slot " + std::to_string(slot) + " "
            + QFileInfo(Cp932::toUnicode(path)).fileName().toStdString());
    }
    void DrawPicture() override { calls.push_back("draw"); }
    void CloseForm() override { calls.push_back("close"); }
    std::vector<std::string> calls;
};

// The bar around the commands: the workbook's cells (through the busy
// retry), the dialogs' answers, the track bar, and a log of the steps.
struct FakeUploadBar : RecordingBar<PictureUpload::Bar> {
    int SelectStartRow() override
    {
        log.push_back("select start row");
        return startRowResult;
    }
    void FindPriceColumn() override { log.push_back("find price column"); }
    // An unreadable cell logs "cell error" and reports failure, which the end-early cases expect
    // to stop the upload without a message; an absent cell reads as empty text and succeeds.
    bool ReadExcelCell(int row, int col, AnsiString& text) override
    {
        if (unreadable.count({ row, col })) {
            log.push_back("cell error");
            return false;
        }
        auto found = cells->find({ row, col });
        text = found == cells->end() ? AnsiString() : found->second.ToAnsi();
        return true;
    }
    bool ShiftHeld() override { return shift; }
    // An empty chosen path models a cancelled file dialog.
    bool ChoosePicture(const QString& filter, AnsiString& file) override
    {
        log.push_back("choose " + filter.toStdString());
        file = chosen;
        return !chosen.empty();
    }
    void SetCurrentFolder(const AnsiString& folder) override { log.push_back("current folder " + folder); }
    void ShowPreview(const AnsiString& path) override
    {
        log.push_back("preview " + QFileInfo(Cp932::toUnicode(path)).fileName().toStdString());
    }
    int PicturesPerListing() override { return perListing; }
    void StayOnTop() override { log.push_back("on top"); }
    // Only result 1 replaces the title with correctedTitle; the tests use 1 for OK and 2 for
    // cancel, and the default of 2 leaves the read title in place.
    int EditTitle(AnsiString& title, int limit) override
    {
        log.push_back("title dialog " + std::to_string(limit));
        if (titleResult == 1)
            title = correctedTitle;
        return titleResult;
    }
    void ShowNextTitle(const AnsiString& title) override { nextTitle = title; }
    QRect BarRect() override { return barRect; }
    // Added to the bar's left edge when the preview form is placed; see the worked numbers in the
    // preview test.
    int ThumbnailLeft() override { return 331; }
    PictureUpload::PreviewForm& Preview() override { return preview; }

    // Points at the bed's workbook map, so the bar's reads and the fake sheet see the same cells.
    std::map<std::pair<int, int>, Variant>* cells = nullptr;
    std::set<std::pair<int, int>> unreadable;
    int startRowResult = 0;
    bool shift = false;
    AnsiString chosen;
    // Two pictures per listing, so the four-picture folder holds exactly two listings.
    int perListing = 2;
    int titleResult = 2;
    AnsiString correctedTitle;
    AnsiString nextTitle;
    QRect barRect { 100, 500, 930, 135 };
    RecordingPreview preview;
};

// Row 5 is the listing's row; the start price is read from column 10 (J) and the buy price from 11
// (K).
constexpr int Row = 5;
constexpr int PriceCol = 10;

// The upload command on a fake listing page with its picture page and
// file dialog, a fake workbook (row 5: title in B, description cells from
// D, prices in J and K) and a folder of four pictures with a template.
struct UploadBed {
    UploadBed()
    {
        // Four pictures plus a template with three %% placeholders, filled from row 5's cells
        // starting at column D.
        for (const char* name : { "1.jpg", "2.jpg", "3.jpg", "4.jpg" })
            folder.write(name);
        folder.write("t.txt", sjis("説明 %% / %% / %%").c_str());
        for (const char* name : { "StartPrice", "BidOrBuyPrice", "Title", "Description" })
            page.addNamed(name);
        // The definition names match the page's named inputs; renaming one, as a failure case
        // does, makes its write miss.
        fields.Definitions = { { "StartPrice", 0, "1000" }, { "BidOrBuyPrice", 0, "3000" } };
        fields.Count = 2;
        fields.DefinitionsAllocated = 1;
        fields.StartPriceIndex = 0;
        fields.BuyPriceIndex = 1;
        fields.TitleName = "Title";
        fields.DescriptionName = "Description";
        // The sheet's Rows hook records which row was coloured and returns the fake row, whose
        // interior the first test reads for the colour index.
        book.sheet->on("Rows", [this](const std::vector<Variant>& args) {
            colouredRow = args.at(0).ToInt();
            return Variant(DispatchPtr(book.row));
        });
        excel.Sheet = Variant(DispatchPtr(book.sheet));
        // Row 5 holds the title, one description cell and the start price; row 6's title is the
        // one shown after the command moves on.
        cell(Row, 2, "タイトル");
        cell(Row, 4, "赤");
        cell(Row, PriceCol, "1000");
        cell(Row + 1, 2, "次の品");
        bar.cells = &book.cells;
        page.load(folder);
        // The command gets the page's own picture list, so tests can reset it or move NextIndex to
        // set how many pictures are left.
        pics = &page.pic;
    }

    void cell(int row, int col, const char* text)
    {
        book.cells[{ row, col }] = Variant(QString::fromUtf8(text));
    }

    PictureFolder folder;
    RecordingMessageSink messages;
    FakePicturePage page;
    TUploadPic* pics = nullptr;
    TShuppinFields fields { nullptr };
    TShuppinFields* fieldsPtr = &fields;
    FakeExcel book;
    TExcel excel;
    int colouredRow = 0;
    FakeUploadBar bar;
    int excelOpen = 1;
    // The start row counts as chosen unless a test clears this, which makes the command ask the
    // bar first.
    int startRowChosen = 1;
    int priceColumn = PriceCol;
    int currentRow = Row;
    int titleColumn = 2;
    // previewFile starts as a sentinel, so tests can tell whether the command replaced it.
    AnsiString lastTitle, lastDescription, previewFile = "before";
    HWND browserWnd = 0x42;
    AnsiString exeFolder = "/opt/kiotu/";
    // Declared last so every member it names is built before it, since members are constructed in
    // declaration order.
    PictureUpload upload { PictureUpload::Members { page.browser.driver, excel, pics, fieldsPtr, excelOpen,
                               startRowChosen, priceColumn, currentRow, titleColumn, lastTitle,
                               lastDescription, previewFile, browserWnd, exeFolder },
        bar };
};

class UploadCommand : public ::testing::Test, public UploadBed { };

TEST_F(UploadCommand, SendsThePicturesAndWritesTheRow)
{
    // Clearing startRowChosen makes the bar's start-row step the first entry in the log.
    startRowChosen = 0;
    auto edit = FakeElement({ { "value", Variant(QStringLiteral("画像の編集")) } });
    edit->set("disabled", true); // a disabled "画像の編集" lets the upload go on
    page.inputs.push_back(edit);
    upload.UploadButtonClick();

    EXPECT_TRUE(messages.messages.empty()) << texts(messages).front().toStdString();
    EXPECT_EQ(bar.log,
        (std::vector<std::string> { "select start row", "find price column", "lock", "on top", "busy",
            "busy end", "mark ItemSet", "unlock" }));
    // The two pictures go as one submit, then a "return" submit; the third picture becomes the
    // next preview.
    EXPECT_EQ(page.submits, (std::vector<std::vector<QString>> { { "1.jpg", "2.jpg" }, { "return" } }));
    EXPECT_TRUE(folder.done("1.jpg") && folder.done("2.jpg"));
    EXPECT_EQ(previewFile, folder.ansi("3.jpg"));
    EXPECT_EQ(page.value("Title"), "タイトル");
    // D's "赤" fills the first %%, the empty E removes the second and ends reading, so the third
    // stays.
    EXPECT_EQ(page.value("Description"), "説明 赤 /  / %%");
    EXPECT_EQ(page.value("StartPrice"), "1000");
    EXPECT_EQ(page.value("BidOrBuyPrice"), ""); // its cell is empty
    EXPECT_EQ(colouredRow, Row);
    // Rows is called with row 5 and its interior ends with colour index 35; then currentRow moves
    // to row 6 and that row's title is shown.
    EXPECT_EQ(book.interior->value("ColorIndex").ToInt(), 35);
    EXPECT_EQ(currentRow, Row + 1);
    EXPECT_EQ(bar.nextTitle, sjis("次の品"));
    EXPECT_EQ(lastTitle, sjis("タイトル"));
    EXPECT_EQ(lastDescription, sjis("説明 赤 /  / %%"));
}

TEST_F(UploadCommand, BuildsTheDescriptionFromTheRowsCells)
{
    // Each %% in turn takes the next cell from D; an empty cell deletes its %% and ends reading,
    // and reading also ends once no %% is left, as the counted Cells reads confirm.
    struct Case {
        const char* what;
        const char* templ;
        std::vector<const char*> cells; // D, E, F ...
        const char* description;
        int columnsRead;
    };
    const std::vector<Case> cases = {
        { "D filled, E empty: the second %% goes, the third stays, F unread", "a%%b%%c%%d", { "赤", "" },
            "a赤bc%%d", 2 },
        { "no %%", "何もない", { "赤" }, "何もない", 0 },
        { "D empty removes only the first", "x%%y%%", { "" }, "xy%%", 1 },
        { "a cell's own %% is filled by the next cell", "[%%]", { "1%%2", "中" }, "[1中2]", 2 },
        { "every %% filled", "%%-%%", { "a", "b", "c" }, "a-b", 2 },
    };
    // In the "[%%]" case the next search sees text the previous cell inserted: "1%%2" gives
    // "[1%%2]", then "中" fills the inner %%.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        book.cells.clear();
        int column = 4;
        for (const char* text : c.cells)
            cell(Row, column++, text);
        std::vector<int> read;
        // Replaces the Cells hook to record each column read and serve the bed's cells.
        book.sheet->on("Cells", [&](const std::vector<Variant>& args) {
            read.push_back(args.at(1).ToInt());
            auto found = book.cells.find({ args.at(0).ToInt(), args.at(1).ToInt() });
            return found == book.cells.end() ? Variant(QString()) : found->second;
        });
        // pics->Text is a fixed buffer; zeroing it first terminates the template, because memcpy
        // copies only the template's bytes.
        std::memset(pics->Text, 0, sizeof pics->Text);
        const AnsiString templ = sjis(c.templ);
        std::memcpy(pics->Text, templ.data(), templ.size());
        AnsiString description;
        upload.BuildDescription(description);
        EXPECT_EQ(description, sjis(c.description));
        EXPECT_EQ(static_cast<int>(read.size()), c.columnsRead);
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i], 4 + static_cast<int>(i));
    }
}

// The limit is in CP932 bytes: 30 full-width characters make 60 bytes and pass, while 31 (62
// bytes) or 61 half-width characters open the dialog.
TEST_F(UploadCommand, ATitleLongerThan60BytesGoesThroughTheTitleDialog)
{
    const std::string fullWidth30 = [] {
        std::string s;
        for (int i = 0; i < 30; ++i)
            s += "あ";
        return s;
    }();
    struct Case {
        const char* what;
        std::string title;
        int dialogResult;
        std::string written;
        bool dialog;
    };
    const std::vector<Case> cases = {
        { "30 full-width (60 bytes)", fullWidth30, 1, fullWidth30, false },
        { "31 full-width (62 bytes), OK", fullWidth30 + "い", 1, "直した題", true },
        { "61 half-width, OK", std::string(61, 'a'), 1, "直した題", true },
        { "62 bytes, cancel keeps the read title", fullWidth30 + "い", 2, fullWidth30 + "い", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cell(Row, 2, c.title.c_str());
        currentRow = Row;
        pics->NextIndex = 0;
        pics->HistoryDepth = 0;
        // Sent pictures end up under zzz.zzz/, so moving them back and resetting NextIndex and
        // HistoryDepth lets each case send the same two pictures.
        for (const char* name : { "1.jpg", "2.jpg" })
            QFile::rename(folder.path("zzz.zzz/") + name, folder.path(name));
        bar.log.clear();
        bar.titleResult = c.dialogResult;
        bar.correctedTitle = sjis("直した題");
        upload.UploadButtonClick();
        EXPECT_EQ(page.value("Title"), c.written);
        // The dialog is asked for a limit of 60 and opened at most once per upload.
        EXPECT_EQ(std::count(bar.log.begin(), bar.log.end(), "title dialog 60"), c.dialog ? 1 : 0);
    }
}

TEST_F(UploadCommand, EndsEarlyWithItsMessage)
{
    struct Case {
        const char* what;
        std::function<void(UploadBed&)> arrange;
        std::vector<QString> messages;
        bool locked; // the bar's commands were locked and given back
    };
    const QString already = QStringLiteral("既にアップロードされています。\nアップロードされている画像の登録"
                                           "を解除し、\n必要であれば、Kiotuの[画像を"
                                           "１出品分戻す]ボタンをクリックして下さい。");
    const std::vector<Case> cases = {
        { "the start row not chosen", [](UploadBed& t) { t.startRowChosen = 0, t.bar.startRowResult = -1; },
            {}, false },
        { "no listing page", [](UploadBed& t) { t.page.named.erase("StartPrice"); },
            { "出品ページに移動してから行って下さい。" }, false },
        { "no inputs counted",
            [](UploadBed& t) {
                // With no inputs and no entry element, the upload state cannot be checked.
                t.page.inputs.clear();
                t.page.hasEntry = false;
            },
            { "アップロード状況の確認に失敗しました。" }, false },
        { "pictures already on the page",
            [](UploadBed& t) {
                // An enabled "画像の編集" input means pictures are already on the page.
                t.page.inputs.push_back(FakeElement({ { "value", Variant(QStringLiteral("画像の編集")) } }));
            },
            { already }, false },
        { "folder dialog cancelled",
            [](UploadBed& t) {
                t.pics->Reset();
                t.bar.chosen.clear();
            },
            {}, true },
        { "chosen folder without pictures",
            [](UploadBed& t) {
                t.pics->Reset();
                // A path in a folder that does not exist yields no JPEG files.
                t.bar.chosen = "/nowhere/a.jpg";
            },
            { "JPEGファイルがありません。" }, true },
        { "all pictures used", [](UploadBed& t) { t.pics->NextIndex = 4; }, { "これ以上画像がありません。" },
            true },
        { "fewer than N left",
            [](UploadBed& t) {
                // One picture left is fewer than the two a listing needs.
                t.pics->NextIndex = 3;
                t.bar.perListing = 2;
            },
            { "画像が指定枚数に足りません。" }, true },
        { "a picture deleted after the folder was listed",
            [](UploadBed& t) { QFile::remove(t.folder.path("2.jpg")); }, { "画像が指定枚数に足りません。" },
            true },
        { "the upload fails", [](UploadBed& t) { t.page.hasEntry = false; },
            { "ページが切り替わりません", "画像のアップロードに失敗しました。" }, true },
        { "the title cell cannot be read",
            [](UploadBed& t) {
                // A title cell that fails to read ends the upload with no message; the bar logs
                // the failure itself.
                t.bar.unreadable.insert({ Row, 2 });
            },
            {}, true },
        { "title not written", [](UploadBed& t) { t.page.named.erase("Title"); },
            { "商品名のセットに失敗しました。" }, true },
        { "description not written", [](UploadBed& t) { t.page.named.erase("Description"); },
            { "商品説明のセットに失敗しました。" }, true },
        { "start price not written", [](UploadBed& t) { t.page.outsideForm.insert("StartPrice"); },
            { "開始価格のセットに失敗しました。" }, true },
        { "buy price not written",
            [](UploadBed& t) {
                // A buy price in K makes the command write it, and the renamed definition points
                // at no input on the page.
                t.cell(Row, PriceCol + 1, "3000");
                t.fields.Definitions[1].Name = "Gone";
            },
            { "即決価格のセットに失敗しました。" }, true },
        { "the price cell cannot be read",
            [](UploadBed& t) {
                t.bar.unreadable.insert({ Row, PriceCol });
            },
            {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh bed per case keeps one case's changes from reaching the next.
        UploadBed t;
        c.arrange(t);
        const int row = t.currentRow;
        t.upload.UploadButtonClick();
        EXPECT_EQ(texts(t.messages), c.messages);
        // No failing case advances the row or marks the item set, and once the bar's commands were
        // locked they must be given back last.
        EXPECT_EQ(t.currentRow, row);
        const bool locked = std::count(t.bar.log.begin(), t.bar.log.end(), "lock") == 1;
        EXPECT_EQ(locked, c.locked);
        if (locked) {
            EXPECT_EQ(t.bar.log.back(), "unlock");
        }
        EXPECT_EQ(std::count(t.bar.log.begin(), t.bar.log.end(), "mark ItemSet"), 0);
    }
}

TEST_F(UploadCommand, ALostBrowserIsReconnectedAndThePointerGoesBack)
{
    // getElementsByName fails with a disconnected error. With failureWay 1 the bar logs only the
    // failure and the pointer mark; with 2 it also ends the busy state. Nothing is submitted
    // either way.
    page.browser.doc->fail("getElementsByName", HResult::Disconnected);
    bar.failureWay = 1;
    upload.UploadButtonClick();
    EXPECT_EQ(bar.log, (std::vector<std::string> { "browser failure", "mark Category" }));
    bar.log.clear();
    bar.failureWay = 2; // another error: shown, and the view restored
    upload.UploadButtonClick();
    EXPECT_EQ(bar.log, (std::vector<std::string> { "browser failure", "busy end", "mark Category" }));
    EXPECT_TRUE(page.submits.empty());
}

TEST_F(UploadCommand, ShiftWritesTheLastTextsAgainOnly)
{
    // Shift only rewrites the last title and description: with both empty nothing happens, and
    // otherwise nothing is sent, logged or advanced.
    bar.shift = true;
    upload.UploadButtonClick(); // nothing written yet: nothing happens
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(page.value("Title"), "");

    lastTitle = sjis("前の題");
    lastDescription = sjis("前の説明");
    upload.UploadButtonClick();
    EXPECT_EQ(page.value("Title"), "前の題");
    EXPECT_EQ(page.value("Description"), "前の説明");
    EXPECT_TRUE(bar.log.empty());
    EXPECT_TRUE(page.submits.empty());
    EXPECT_EQ(currentRow, Row);

    page.named.erase("Title");
    upload.UploadButtonClick();
    // The shift path's message has no closing full stop, unlike the normal title failure.
    EXPECT_EQ(texts(messages), (std::vector<QString> { "商品名のセットに失敗しました" }));
}

TEST_F(UploadCommand, WithoutAWorkbookOnlyPicturesAndTheRawTemplate)
{
    // Without a workbook and with Excel not started, the pictures still go and the description is
    // the raw template; no title or row is touched, yet the description is kept as the last one.
    excelOpen = 0;
    upload.UploadButtonClick();
    EXPECT_EQ(page.submits.size(), 2u);
    EXPECT_EQ(page.value("Description"), "説明 %% / %% / %%");
    EXPECT_EQ(page.value("Title"), "");
    EXPECT_EQ(currentRow, Row);
    EXPECT_EQ(lastDescription, sjis("説明 %% / %% / %%"));
}

TEST_F(UploadCommand, AWorkbookTheBarLetGoOfStopsTheUploadBeforeAnythingIsSent)
{
    // Excel still started, the workbook no longer read: no listing
    // without its title, description and prices.
    excel.Started = 1;
    // Excel started but the workbook not open gives one plain message before anything is sent.
    excelOpen = 0;
    upload.UploadButtonClick();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Excelを起動してください"));
    EXPECT_TRUE(messages.messages[0].plain);
    EXPECT_TRUE(page.submits.empty());
    EXPECT_EQ(page.value("Title"), "");
    EXPECT_EQ(currentRow, Row);
}

TEST_F(UploadCommand, TheFirstUploadAsksForTheFolder)
{
    pics->Reset();
    // Choosing 3.jpg sets the folder to its directory, yet listing starts from the first picture,
    // 1.jpg.
    bar.chosen = folder.ansi("3.jpg");
    upload.UploadButtonClick();
    EXPECT_EQ(pics->Folder, folder.ansi());
    EXPECT_EQ(pics->BrowserWnd, browserWnd);
    // The dialog's filter string comes first, then the current folder is set back to exeFolder
    // before the first picture is previewed.
    EXPECT_EQ(std::vector<std::string>(bar.log.begin(), bar.log.begin() + 4),
        (std::vector<std::string> {
            "lock", "choose JPEG files (*.jpg)|*.JPG", "current folder /opt/kiotu/", "preview 1.jpg" }));
    EXPECT_EQ(page.submits.front(), (std::vector<QString> { "1.jpg", "2.jpg" }));
}

TEST_F(UploadCommand, FolderChoiceAndStepBack)
{
    // Another folder without pictures: the thumbnail and PreviewFile stay.
    QTemporaryDir empty;
    // A file in an empty temporary folder clears the listing to zero files, but the preview and
    // previewFile keep their old state.
    bar.chosen = Cp932::fromUnicode(empty.path() + "/x.jpg");
    upload.UploadClearClick();
    EXPECT_EQ(texts(messages), (std::vector<QString> { "JPEGファイルがありません。" }));
    EXPECT_EQ(previewFile, "before");
    EXPECT_EQ(pics->Files->Count(), 0);
    EXPECT_EQ(std::count_if(bar.log.begin(), bar.log.end(),
                  [](const std::string& s) { return s.rfind("preview", 0) == 0; }),
        0);

    // Cancel changes nothing; a folder with pictures loads and shows its first.
    bar.chosen.clear();
    upload.UploadClearClick();
    // Choosing 2.jpg still previews 1.jpg, the folder's first picture.
    bar.chosen = folder.ansi("2.jpg");
    upload.UploadClearClick();
    EXPECT_EQ(previewFile, folder.ansi("1.jpg"));
    EXPECT_EQ(bar.log.back(), "preview 1.jpg");
    EXPECT_EQ(pics->BrowserWnd, browserWnd);

    upload.UploadButtonClick();
    messages.messages.clear();
    // Stepping back after one upload returns NextIndex to 0 and previews 1.jpg again; a second
    // step back has nothing to undo and gives the second message.
    upload.PreviousUploadClick();
    EXPECT_EQ(bar.log.back(), "preview 1.jpg");
    EXPECT_EQ(pics->NextIndex, 0);
    upload.PreviousUploadClick();
    EXPECT_EQ(texts(messages), (std::vector<QString> { "１出品分戻しました", "これ以上戻せません" }));
}

TEST_F(UploadCommand, PreviewShowsTheNextPicturesUpToTheEnd)
{
    // With NextIndex 2, slots 0 and 1 show 3.jpg and 4.jpg and slot 2 the end marker; releasing
    // the mouse closes the form.
    pics->NextIndex = 2; // two left
    upload.Image1MouseDown();
    upload.Image1MouseUp();
    // The expected 381,340 is bar left 100 plus thumbnail left 331 less 50, and bar top 500 less
    // the form height 160.
    EXPECT_EQ(bar.preview.calls,
        (std::vector<std::string> { "create", "move 381,340", "show", "slot 0 3.jpg", "slot 1 4.jpg",
            "slot 2 END", "draw", "close" }));

    // None left, and no room above the bar: below it, slot 0 "END".
    bar.preview.calls.clear();
    // A top of 20 leaves no room for a 160-high form, so it goes below: y is 20 + 135 = 155 and x
    // is 0 + 331 - 50 = 281.
    bar.barRect = QRect(0, 20, 930, 135);
    pics->NextIndex = 4;
    upload.Image1MouseDown();
    EXPECT_EQ(bar.preview.calls,
        (std::vector<std::string> { "create", "move 281,155", "show", "slot 0 END", "draw" }));

    // No folder: nothing opens, releasing still closes.
    bar.preview.calls.clear();
    // Reset leaves no folder, so pressing opens nothing but releasing still closes.
    pics->Reset();
    upload.Image1MouseDown();
    upload.Image1MouseUp();
    EXPECT_EQ(bar.preview.calls, (std::vector<std::string> { "close" }));
}

// The title dialog measures the 8-bit form against Limit; Cancel and Esc
// give the cancel result.
TEST(TitleEdit, TakesATitleThatFitsAndRefusesOneThatDoesNot)
{
    // FormShow copies Title into the edit and loads both images.
    TTitleEdit1 dialog(nullptr);
    dialog.Title = sjis("元の題");
    dialog.Limit = 60;
    dialog.FormShow();
    EXPECT_EQ(dialog.LabeledEdit1->text(), QStringLiteral("元の題"));
    EXPECT_FALSE(dialog.Image1->pixmap().isNull());
    EXPECT_EQ(dialog.Image2->pixmap().size(), QSize(15, 40));

    // Presetting the result to 0 shows that a refused title leaves the result unset and Title
    // unchanged.
    dialog.setResult(0);
    dialog.LabeledEdit1->setText(QString(31, QChar(0x3042))); // 31 full-width: 62 bytes
    dialog.Button1->click();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.Title, sjis("元の題"));

    // 30 full-width characters are exactly 60 bytes, so OK is accepted and Title holds the 60-byte
    // form.
    dialog.LabeledEdit1->setText(QString(30, QChar(0x3042)));
    dialog.Button1->click();
    EXPECT_EQ(dialog.result(), TTitleEdit1::mrOk);
    EXPECT_EQ(dialog.Title.size(), 60u);

    // reject stands for Cancel and Esc, both giving the cancel result.
    dialog.reject();
    EXPECT_EQ(dialog.result(), TTitleEdit1::mrCancel);
}

} // namespace
