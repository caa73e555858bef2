/*
 * Drives CategoryTree through in-memory bytes and files. Parse builds one node per line, with a
 * depth taken from the leading indentation, a parent index, the last line of the node's subtree
 * and a row among siblings. HistoryEntry joins a node with up to three ancestors by '>', and
 * NumberOf takes what follows the first ' ^/' mark. A table test checks chosen nodes for each
 * input, and separate tests cover Children, row, TopLevelOf, a 50,000-line input and
 * LoadFromFile's result codes. Each test uses a fresh tree, except the file test, which relies on
 * a failed load emptying the tree.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "app/CategoryTree.h"
#include "platform/vcl/Cp932.h"

namespace {

// Test inputs are CP932 bytes, so Japanese literals are converted from UTF-8 before they go into a
// case; the case about second bytes 0x5C and 0x5B needs those raw bytes.
AnsiString sjis(const char* utf8)
{
    return Cp932::fromUtf8(utf8);
}

// A chain of `depth` nested lines, then one numbered leaf at the bottom.
std::string deepChain(int depth)
{
    std::string bytes;
    for (int d = 0; d < depth; ++d)
        bytes += std::string(d, ' ') + "level" + std::to_string(d) + "\r\n";
    bytes += std::string(depth, ' ') + "leaf ^/77\r\n";
    return bytes;
}

std::string writeFile(const QTemporaryDir& dir, const std::string& name, const std::string& bytes)
{
    std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    // Binary mode writes the CR LF pairs unchanged; the temporary stream is flushed and closed at
    // the end of the statement, before the path is returned and read.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

// Each file of the table, with what its tree must look like: the count, and
// for chosen nodes (by line) depth, parent, the end of the subtree, the
// history entry and the number.
TEST(CategoryTree, ParsesTheTableOfFiles)
{
    // Expected values for one line: parent is -1 at top level, lastInRange is the index of the
    // last line in the node's subtree (its own index for a leaf), entry is HistoryEntry's text and
    // number is NumberOf applied to the node's text.
    struct Node {
        int line;
        int depth;
        int parent;
        int lastInRange;
        AnsiString entry;
        AnsiString number;
    };
    // count is the number of nodes kept even when loading stops early, as in the BadDepth cases
    // where the lines before the bad one remain.
    struct Case {
        const char* name;
        std::string bytes;
        CategoryTree::LoadResult result;
        int count;
        std::vector<Node> nodes;
    } cases[] = {
        { "two top levels", "Books\r\n Comics ^/100\r\n Novels\r\n  SF ^/101\r\nToys ^/200\r\n",
            CategoryTree::LoadResult::Ok, 5,
            { { 0, 0, -1, 3, "Books", "" }, { 3, 2, 2, 3, "Books>Novels>SF ^/101", "101" },
                { 4, 0, -1, 4, "Toys ^/200", "200" } } },
        { "tabs count one level each, blank lines are nodes", "A\r\n\tB ^/1\r\n\r\nC\r\n\t\r\n",
            CategoryTree::LoadResult::Ok, 5,
            { { 1, 1, 0, 1, "A>B ^/1", "1" }, { 2, 0, -1, 2, "", "" }, { 4, 1, 3, 4, "C>", "" } } },
        { "duplicate names stay separate nodes", "A\r\n X ^/1\r\nB\r\n X ^/1\r\n",
            CategoryTree::LoadResult::Ok, 4,
            { { 1, 1, 0, 1, "A>X ^/1", "1" }, { 3, 1, 2, 3, "B>X ^/1", "1" } } },
        { "a depth-5 node records three ancestors", "a\r\n b\r\n  c\r\n   d\r\n    e\r\n     f ^/5\r\n",
            CategoryTree::LoadResult::Ok, 6, { { 5, 5, 4, 5, "c>d>e>f ^/5", "5" } } },
        { "second bytes 0x5C and 0x5B are kept as text", sjis("ソフト\r\n 表ー ^/300\r\n"),
            CategoryTree::LoadResult::Ok, 2, { { 1, 1, 0, 1, sjis("ソフト>表ー ^/300"), "300" } } },
        { "only the first mark counts; a bare mark gives an empty number", "a ^/1 ^/2\r\nb ^/\r\n",
            CategoryTree::LoadResult::Ok, 2,
            { { 0, 0, -1, 0, "a ^/1 ^/2", "1 ^/2" }, { 1, 0, -1, 1, "b ^/", "" } } },
        { "a broken lead byte does not hide the mark", "bad\x83 ^/42\r\n", CategoryTree::LoadResult::Ok, 1,
            { { 0, 0, -1, 0, "bad\x83 ^/42", "42" } } },
        { "empty file", "", CategoryTree::LoadResult::Ok, 0, {} },
        { "truncated last line", "A\r\n B ^/9", CategoryTree::LoadResult::Ok, 2,
            { { 1, 1, 0, 1, "A>B ^/9", "9" } } },
        { "line feeds alone", "A\n B ^/9\n", CategoryTree::LoadResult::Ok, 2,
            { { 1, 1, 0, 1, "A>B ^/9", "9" } } },
        { "a line two levels deeper stops loading, earlier nodes stay", "A\r\n B\r\n   C\r\n D\r\n",
            CategoryTree::LoadResult::BadDepth, 2, { { 0, 0, -1, 1, "A", "" } } },
        { "an indented first line", " A\r\n", CategoryTree::LoadResult::BadDepth, 0, {} },
        { "a deep tree", deepChain(3000), CategoryTree::LoadResult::Ok, 3001,
            { { 3000, 3000, 2999, 3000, "level2997>level2998>level2999>leaf ^/77", "77" },
                { 0, 0, -1, 3000, "level0", "" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CategoryTree tree;
        // The result is only EXPECTed so a wrong code still lets the node checks run; the count is
        // ASSERTed because Node(n.line) would otherwise read past the end.
        EXPECT_EQ(tree.Parse(c.bytes), c.result);
        ASSERT_EQ(tree.Count(), c.count);
        for (const auto& n : c.nodes) {
            SCOPED_TRACE(n.line);
            const CategoryNode& node = tree.Node(n.line);
            EXPECT_EQ(node.depth, n.depth);
            EXPECT_EQ(node.parent, n.parent);
            EXPECT_EQ(node.lastInRange, n.lastInRange);
            EXPECT_EQ(tree.HistoryEntry(n.line), n.entry);
            // NumberOf is static and works on raw text: for 'a ^/1 ^/2' everything after the first
            // mark is returned, '1 ^/2', and a bare mark gives an empty string.
            EXPECT_EQ(CategoryTree::NumberOf(node.text), n.number);
        }
    }
}

TEST(CategoryTree, ChildrenRowsAndTopLevelMatchTheLines)
{
    CategoryTree tree;
    ASSERT_EQ(tree.Parse("A\r\n a1\r\n  x\r\n a2\r\nB\r\n b1\r\n"), CategoryTree::LoadResult::Ok);
    EXPECT_EQ(tree.Children(-1), (std::vector<int> { 0, 4 }));
    EXPECT_EQ(tree.Children(0), (std::vector<int> { 1, 3 }));
    EXPECT_TRUE(tree.Children(2).empty());
    // row is the position among siblings: a2 is A's second child and B the second top-level node,
    // so both have row 1.
    EXPECT_EQ(tree.Node(3).row, 1);
    EXPECT_EQ(tree.Node(4).row, 1);
    // TopLevelOf climbs to the depth-0 ancestor: x under a1 under A gives 0, and b1 under B gives
    // 4.
    EXPECT_EQ(tree.TopLevelOf(2), 0);
    EXPECT_EQ(tree.TopLevelOf(5), 4);
}

TEST(CategoryTree, FiftyThousandLines)
{
    std::string bytes;
    for (int top = 0; top < 500; ++top) {
        bytes += "top" + std::to_string(top) + "\r\n";
        for (int i = 0; i < 99; ++i)
            bytes += " item" + std::to_string(i) + " ^/" + std::to_string(top * 100 + i) + "\r\n";
    }
    CategoryTree tree;
    ASSERT_EQ(tree.Parse(bytes), CategoryTree::LoadResult::Ok);
    ASSERT_EQ(tree.Count(), 50000);
    EXPECT_EQ(tree.Children(-1).size(), 500u);
    EXPECT_EQ(tree.Node(49900).lastInRange, 49999);
    EXPECT_EQ(tree.Node(100).lastInRange, 199);
    EXPECT_EQ(CategoryTree::NumberOf(tree.Node(49999).text), "49998");
}

TEST(CategoryTree, MissingAndUnreadableFiles)
{
    QTemporaryDir dir;
    CategoryTree tree;
    // The earlier parse leaves a node behind, so the next check shows that a Missing load empties
    // the tree.
    tree.Parse("left over\r\n");
    EXPECT_EQ(tree.LoadFromFile(dir.filePath("none.txt").toStdString()), CategoryTree::LoadResult::Missing);
    EXPECT_EQ(tree.Count(), 0);
    // A directory path exists but cannot be read as a file, which gives Unreadable rather than
    // Missing.
    EXPECT_EQ(tree.LoadFromFile(dir.path().toStdString()), CategoryTree::LoadResult::Unreadable);
    std::string path = writeFile(dir, "category.txt", "A\r\n B ^/1\r\n");
    EXPECT_EQ(tree.LoadFromFile(path), CategoryTree::LoadResult::Ok);
    EXPECT_EQ(tree.Count(), 2);
}
