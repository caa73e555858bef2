/*
 * Tests the category picker against three files in a temporary data folder. The tree file is in
 * CP932, with one node per line, depth given by leading spaces and an optional " ^/" number mark.
 * The history file holds chosen paths, newest first, and the link file sends unnumbered leaves to
 * another node. SetUp writes all three files, and open() builds a picker that loads the history
 * and then the tree. The tests drive the handlers directly or through key events, and
 * RecordingMessageSink collects the messages and supplies replies from its answers list.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include "app/TCategory.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/RecordingMessageSink.h"

namespace {

// Converts a UTF-8 literal into the CP932 bytes that the picker's files hold and that the file
// comparisons expect.
AnsiString sjis(const char* utf8)
{
    return Cp932::fromUtf8(utf8);
}

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Line numbers are the node indices the tests name.
const char* const kTree = "家電\r\n" // 0
                          " テレビ ^/2001\r\n" // 1
                          " オーディオ\r\n" // 2
                          "  ヘッドホン ^/2002\r\n" // 3
                          "  スピーカー\r\n" // 4
                          "   据え置き\r\n" // 5
                          "    大型\r\n" // 6
                          "     フロア型 ^/2003\r\n" // 7
                          " ソフト関連\r\n" // 8  unnumbered leaf, linked to 3
                          "本・雑誌\r\n" // 9
                          " 漫画 ^/3001\r\n" // 10
                          " 表現技法 ^/3002\r\n" // 11 "表" ends in 0x5C
                          " リンク切れ\r\n" // 12 unnumbered leaf, bad link
                          " 未設定\r\n" // 13 unnumbered leaf, no link
                          "おもちゃ\r\n" // 14
                          " ゲーム ^/4001\r\n" // 15
                          " ソフト ^/\r\n"; // 16 numbered, empty number

// The middle line has no number mark; it is used to test the fallback to the tree.
const char* const kHistory = "本・雑誌>漫画 ^/3001\r\n"
                             "番号なしの行\r\n"
                             "家電>テレビ ^/2001\r\n";

const char* const kNotFound = "このカテゴリ内に見つかりませんでした\nもう一度先頭から検索しますか？";

class TCategoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        write("category.txt", sjis(kTree));
        write("ctg_history.txt", sjis(kHistory));
        // Only the [LINK] section makes jumps: node 8 goes to node 3, and node 12 goes to "abc",
        // which names no node. An [OTHER] entry alone causes no jump, as NoLinkSectionMeansNoJumps
        // shows.
        write("CategoryLink.ini", "[OTHER]\r\n8=1\r\n[LINK]\r\n8=3\r\n12=abc\r\n");
    }

    std::string path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)).toStdString(); }
    void write(const char* name, const std::string& bytes)
    {
        // The temporary stream is flushed and closed at the end of the statement, before any
        // picker reads the file.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string read(const char* name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        // The extra parentheses keep this line from being parsed as a function declaration.
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The picker as the category command first shows it.
    TCategory& open()
    {
        // Each call replaces the earlier picker, so every loop case gets a fresh picker that
        // rereads the files as they are now.
        m_picker = std::make_unique<TCategory>(nullptr, m_dir.path().toStdString() + "/");
        m_picker->LoadHistory();
        m_picker->LoadCategoryTree();
        return *m_picker;
    }

    void enter(const char* keyword)
    {
        m_picker->Edit1->setText(u(keyword));
        // enter() and f3() call the key handlers directly and bypass Qt's event routing, which
        // KeysReachTheHandlers checks on its own. The key is passed by reference as the handler's
        // parameter.
        unsigned short key = 13;
        m_picker->Edit1KeyDown(m_picker->Edit1, key, Qt::NoModifier);
    }
    void f3()
    {
        unsigned short key = 114;
        m_picker->TreeView1KeyDown(m_picker->TreeView1, key, Qt::NoModifier);
    }
    int countOf(const char* text) const
    {
        int n = 0;
        for (const auto& m : messages.messages)
            n += m.text == u(text);
        return n;
    }

    QTemporaryDir m_dir;
    RecordingMessageSink messages;
    std::unique_ptr<TCategory> m_picker;
};

} // namespace

TEST_F(TCategoryTest, BuildsTheFormWithItsNamedControls)
{
    TCategory& picker = open();
    EXPECT_EQ(picker.windowTitle(), u("カテゴリー選択"));
    for (const char* name : { "Panel4", "Label1", "Edit1", "TreeView1", "Splitter1", "HistoryListBox",
             "Panel1", "OK", "Cancel", "Panel2", "Panel3" })
        EXPECT_NE(picker.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(picker.Edit1->maxLength(), 64);
    EXPECT_EQ(picker.TreeView1->indentation(), 19);
    EXPECT_FALSE(picker.Panel2->isVisible());
    EXPECT_FALSE(picker.Panel3->isVisible());
    // 17 is the number of lines in kTree, indices 0 to 16.
    EXPECT_EQ(picker.Tree().Count(), 17);
    EXPECT_EQ(picker.HistoryListBox->count(), 3);
    EXPECT_EQ(picker.HistoryListBox->item(0)->text(), u("本・雑誌>漫画 ^/3001"));
    EXPECT_TRUE(picker.OK->isEnabled());
    EXPECT_TRUE(picker.Cancel->isEnabled());
    EXPECT_EQ(picker.ResultCode, 0);
}

TEST_F(TCategoryTest, ButtonsFollowWhatCouldBeLoaded)
{
    struct Case {
        const char* name;
        bool tree;
        std::string treeBytes;
        bool history;
        bool ok;
    } cases[] = {
        { "both files", true, sjis(kTree), true, true },
        { "no files", false, "", false, false },
        { "only the history", false, "", true, true },
        { "a tree with a depth error", true, "A\r\n   B\r\n", false, false },
        { "an empty tree", true, "", false, true },
    };
    // The depth-error tree jumps from depth 0 to depth 3 and is refused, which disables OK. An
    // empty tree still enables OK, and so does the history alone. Cancel stays enabled in every
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed so that each case sees only what it writes.
        QDir(m_dir.path()).remove("category.txt");
        QDir(m_dir.path()).remove("ctg_history.txt");
        if (c.tree)
            write("category.txt", c.treeBytes);
        if (c.history)
            write("ctg_history.txt", sjis(kHistory));
        TCategory& picker = open();
        EXPECT_EQ(picker.OK->isEnabled(), c.ok);
        EXPECT_TRUE(picker.Cancel->isEnabled());
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(TCategoryTest, ChoosingATreeNodeRecordsItsPathAtTheTop)
{
    TCategory& picker = open();
    picker.SelectNode(7);
    picker.TreeView1DblClick(picker.TreeView1);
    EXPECT_EQ(picker.ResultCode, 1);
    EXPECT_EQ(picker.CategoryNo, "2003");
    // The new line goes above the old history, and it holds only the last four names of node 7's
    // six-level path.
    EXPECT_EQ(read("ctg_history.txt"), sjis("スピーカー>据え置き>大型>フロア型 ^/2003\r\n") + sjis(kHistory));
    EXPECT_EQ(picker.HistoryListBox->count(), 4);
    EXPECT_TRUE(messages.messages.empty());

    // the same node again: its line moves up, the list does not grow
    picker.ResultCode = 0;
    picker.SelectNode(1);
    picker.OKClick(picker.OK);
    EXPECT_EQ(picker.CategoryNo, "2001");
    // The "2001" line, third before, moves to the top instead of being added again, so the file
    // keeps four lines.
    EXPECT_EQ(read("ctg_history.txt"),
        sjis("家電>テレビ ^/2001\r\n"
             "スピーカー>据え置き>大型>フロア型 ^/2003\r\n"
             "本・雑誌>漫画 ^/3001\r\n"
             "番号なしの行\r\n"));
}

TEST_F(TCategoryTest, ASelectedHistoryLineWinsOverTheTree)
{
    TCategory& picker = open();
    // Row 2 is the "2001" line. It wins over node 15 ("4001") and moves to the top of the file.
    picker.HistoryListBox->setCurrentRow(2);
    picker.SelectNode(15);
    picker.TreeView1DblClick(picker.TreeView1);
    EXPECT_EQ(picker.ResultCode, 1);
    EXPECT_EQ(picker.CategoryNo, "2001");
    EXPECT_EQ(
        read("ctg_history.txt"), sjis("家電>テレビ ^/2001\r\n本・雑誌>漫画 ^/3001\r\n番号なしの行\r\n"));
}

TEST_F(TCategoryTest, AHistoryLineWithoutNumberFallsBackToTheTree)
{
    TCategory& picker = open();
    picker.HistoryListBox->setCurrentRow(1);
    picker.SelectNode(15);
    picker.OKClick(picker.OK);
    // Row 1 has no number, so one message is shown; node 15's "4001" is then used and recorded as
    // a new line, which makes four.
    EXPECT_EQ(countOf("この項目はカテゴリ番号未設定です。"), 1);
    EXPECT_EQ(picker.ResultCode, 1);
    EXPECT_EQ(picker.CategoryNo, "4001");
    EXPECT_EQ(picker.HistoryListBox->count(), 4);
}

TEST_F(TCategoryTest, ChoicesThatGiveNoNumber)
{
    struct Case {
        const char* name;
        int node; // -1: none selected
        const char* message;
    } cases[] = {
        { "nothing selected", -1, "選択してください" },
        { "an unnumbered node", 2, "この項目はカテゴリ番号未設定です。" },
        { "a number mark without digits", 16, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.messages.clear();
        TCategory& picker = open();
        // Node 16 carries "^/" with no digits, so nothing is chosen and no message is shown. In
        // all three cases the history file stays unchanged.
        if (c.node >= 0)
            picker.SelectNode(c.node);
        picker.OKClick(picker.OK);
        EXPECT_EQ(picker.ResultCode, 0);
        ASSERT_EQ(messages.messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages.messages[0].text, u(c.message));
            EXPECT_TRUE(messages.messages[0].plain);
        }
        EXPECT_EQ(read("ctg_history.txt"), sjis(kHistory));
    }
}

TEST_F(TCategoryTest, CancelAndCloseOnlyHide)
{
    TCategory& picker = open();
    picker.show();
    // Closing only hides the picker and leaves ResultCode at 0. Cancel sets 2, the code the main
    // window's timer treats as cancelled.
    picker.close();
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.ResultCode, 0);
    picker.Cancel->click();
    EXPECT_EQ(picker.ResultCode, 2);
}

TEST_F(TCategoryTest, LinksJumpFromUnnumberedLeaves)
{
    TCategory& picker = open();
    picker.SelectNode(8);
    picker.TreeView1DblClick(picker.TreeView1);
    // Double-clicking the unnumbered node 8 follows its [LINK] entry to node 3, and also expands
    // node 3's parent, node 2.
    EXPECT_EQ(picker.SelectedNode(), 3);
    EXPECT_TRUE(picker.TreeView1->isExpanded(picker.TreeView1->currentIndex().parent()));
    EXPECT_TRUE(messages.messages.empty());

    picker.SelectNode(13); // no key for it
    picker.TreeView1DblClick(picker.TreeView1);
    EXPECT_EQ(picker.SelectedNode(), 13);
    EXPECT_TRUE(messages.messages.empty());

    picker.SelectNode(12); // "abc" names no node
    picker.TreeView1DblClick(picker.TreeView1);
    EXPECT_EQ(picker.SelectedNode(), 12);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Error);
    // A broken link shows one error and chooses nothing, and the selection stays on node 12.
    EXPECT_EQ(picker.ResultCode, 0);
}

TEST_F(TCategoryTest, NoLinkSectionMeansNoJumps)
{
    write("CategoryLink.ini", "[OTHER]\r\n8=3\r\n");
    TCategory& picker = open();
    picker.SelectNode(8);
    picker.TreeView1DblClick(picker.TreeView1);
    EXPECT_EQ(picker.SelectedNode(), 8);
}

// Enter searches the selected node's top-level category from its own line;
// F3 goes on after the last hit; at the end the user is asked to start over.
TEST_F(TCategoryTest, SearchWalksTheTopLevelCategory)
{
    TCategory& picker = open();
    picker.SelectNode(7);
    // Node 7's top-level category is node 0, and the search starts on that line. The first line
    // holding "ー" is node 2.
    enter("ー"); // "オーディオ", "スピーカー"
    EXPECT_EQ(picker.SelectedNode(), 2);
    picker.SelectNode(15); // moving the selection does not move the search
    f3();
    // F3 goes on after node 2, the last hit, not after the newly selected node 15.
    EXPECT_EQ(picker.SelectedNode(), 4);
    EXPECT_TRUE(messages.messages.empty());

    // The queued Yes answers the question, so the search restarts at node 0 and finds node 2
    // again.
    messages.answers = { IDYES };
    f3(); // nothing after 4 in 家電: asked, Yes starts at the top line again
    EXPECT_EQ(countOf(kNotFound), 1);
    EXPECT_EQ(messages.messages[0].caption, u("確認"));
    EXPECT_EQ(messages.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(picker.SelectedNode(), 2);

    f3();
    EXPECT_EQ(picker.SelectedNode(), 4);
    f3(); // asked again, No ends the search; F3 then does nothing
    EXPECT_EQ(countOf(kNotFound), 2);
    f3();
    EXPECT_EQ(countOf(kNotFound), 2);
}

TEST_F(TCategoryTest, SearchRangesAndCharacterBoundaries)
{
    struct Case {
        const char* name;
        int from;
        const char* keyword;
        int hit; // -1: not found, asked once and answered No
    } cases[] = {
        { "the top-level line itself", 10, "本", 9 },
        { "the next top-level line is outside", 9, "おもちゃ", -1 },
        { "a category number", 13, "3002", 11 },
        { "a trail byte is no backslash", 9, "\\", -1 },
        { "a character across a boundary", 9, "技法", 11 },
        { "the last category reaches the last line", 14, "ソフト", 16 },
        { "the first category stops before the second", 1, "漫画", -1 },
    };
    // The search range runs from the selected node's top-level line to the line before the next
    // top-level node, or to the end for the last category. From 1 it covers 0 to 8, from 9 it
    // covers 9 to 13, and from 14 it covers 14 to 16. The backslash case finds nothing inside 表,
    // so matching goes by whole characters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.messages.clear();
        TCategory& picker = open();
        picker.SelectNode(c.from);
        enter(c.keyword);
        EXPECT_EQ(countOf(kNotFound), c.hit < 0 ? 1 : 0);
        if (c.hit >= 0) {
            EXPECT_EQ(picker.SelectedNode(), c.hit);
        }
    }
}

TEST_F(TCategoryTest, AHitOnTheLastLineAsksAtOnceOnF3)
{
    TCategory& picker = open();
    picker.SelectNode(14);
    // From 14, "^/" first hits node 15, and F3 reaches node 16, the last line. The next F3 has no
    // line left to search, so it asks straight away.
    enter("^/");
    EXPECT_EQ(picker.SelectedNode(), 15);
    f3();
    EXPECT_EQ(picker.SelectedNode(), 16);
    f3();
    EXPECT_EQ(countOf(kNotFound), 1);
}

TEST_F(TCategoryTest, SearchFailures)
{
    TCategory& picker = open();
    // An empty keyword shows nothing. With no node selected, the next search shows one information
    // message.
    enter(""); // an empty keyword does nothing
    enter("テレビ");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, u("検索カテゴリを選択して下さい"));
    EXPECT_EQ(messages.messages[0].caption, u("情報"));
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Information);

    // The tree file is removed after loading, so the search reads it again from disk. It fails
    // with a warning, after the selection has already climbed to node 0.
    QDir(m_dir.path()).remove("category.txt");
    picker.SelectNode(1);
    enter("テレビ");
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[1].text, u("検索に失敗しました"));
    EXPECT_EQ(messages.messages[1].icon, MessageIcon::Warning);
    EXPECT_EQ(picker.SelectedNode(), 0); // the climb to the top level happened
}

TEST_F(TCategoryTest, KeysReachTheHandlers)
{
    TCategory& picker = open();
    picker.SelectNode(3);
    picker.Edit1->setText(u("オーディオ"));
    QKeyEvent enterKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(picker.Edit1, &enterKey);
    EXPECT_EQ(picker.SelectedNode(), 2);
    // F3 takes the edit's current text, so it continues after node 2 and reaches node 4.
    picker.Edit1->setText(u("ー")); // F3 goes on with the edited keyword
    QKeyEvent f3Key(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(picker.TreeView1, &f3Key);
    EXPECT_EQ(picker.SelectedNode(), 4);
}

TEST_F(TCategoryTest, NothingIsLostFromTheHistory)
{
    // lines in a broken encoding go back byte for byte
    write("ctg_history.txt", "bad\x83>x ^/1\r\n\x81\r\n");
    // The old lines are written back byte for byte under the new first line.
    TCategory& picker = open();
    picker.SelectNode(1);
    picker.OKClick(picker.OK);
    EXPECT_EQ(picker.ResultCode, 1);
    EXPECT_EQ(read("ctg_history.txt"), sjis("家電>テレビ ^/2001\r\n") + "bad\x83>x ^/1\r\n\x81\r\n");
}

TEST_F(TCategoryTest, AnUnreadableHistoryIsNotOverwritten)
{
    QDir(m_dir.path()).remove("ctg_history.txt");
    // The history path is made a folder with content, so it can be neither read nor replaced. The
    // choice still succeeds with one error message, and the folder survives.
    QDir(m_dir.path()).mkdir("ctg_history.txt");
    QDir(m_dir.path()).mkpath("ctg_history.txt/kept");
    TCategory& picker = open();
    EXPECT_TRUE(picker.Cancel->isEnabled());
    picker.SelectNode(1);
    picker.OKClick(picker.OK);
    EXPECT_EQ(picker.ResultCode, 1);
    EXPECT_EQ(picker.CategoryNo, "2001");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(QDir(m_dir.filePath("ctg_history.txt/kept")).exists());
}
