/*
 * Builds the category tree from the indentation of category.txt in one pass, and answers the
 * lookups the picker needs. LoadFromFile only reads the bytes and hands them to Parse. Parse cuts
 * the bytes into lines, and addLine attaches each line, using a stack of open nodes to find its
 * parent and row. The same stack sets each node's lastInRange once its subtree closes. Both entry
 * points clear first, so a failed load leaves an empty or partial tree, never one mixed with the
 * previous tree.
 */
#include "app/CategoryTree.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace {

const AnsiString kNumberMark = " ^/";
// HistoryEntry prefixes at most this many ancestors; any deeper ones are left off.
const int kHistoryAncestors = 3;

} // namespace

void CategoryTree::clear()
{
    m_nodes.clear();
    m_children.clear();
    m_topLevel.clear();
    m_errorLine = -1;
}

CategoryTree::LoadResult CategoryTree::LoadFromFile(const std::string& path)
{
    clear();
    struct stat info { };
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? LoadResult::Missing : LoadResult::Unreadable;
    if (!S_ISREG(info.st_mode))
        return LoadResult::Unreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return LoadResult::Unreadable;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return LoadResult::Unreadable;
    return Parse(bytes);
}

CategoryTree::LoadResult CategoryTree::Parse(const std::string& bytes)
{
    clear();
    // The reserve guesses one line per 16 bytes to cut reallocation on a large file; the vectors
    // still grow past it.
    m_nodes.reserve(bytes.size() / 16 + 1);
    m_children.reserve(bytes.size() / 16 + 1);
    std::vector<int> open; // the nodes whose subtree is still open, outermost first
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* eol = static_cast<const char*>(memchr(p, '\n', end - p));
        const char* lineEnd = eol ? eol : end; // a last line without line end still counts
        if (lineEnd > p && lineEnd[-1] == '\r')
            --lineEnd;
        if (!addLine(p, lineEnd, open)) {
            // Count() is still the number of accepted lines, which is the 0-based number of the
            // rejected line.
            m_errorLine = Count();
            break;
        }
        p = eol ? eol + 1 : end;
    }
    // Nodes still open at the end run to the last node read, after a depth error as well.
    for (int index : open)
        m_nodes[index].lastInRange = Count() - 1;
    return m_errorLine < 0 ? LoadResult::Ok : LoadResult::BadDepth;
}

bool CategoryTree::addLine(const char* begin, const char* end, std::vector<int>& open)
{
    const char* text = begin;
    while (text < end && (*text == ' ' || *text == '\t'))
        ++text;
    int depth = static_cast<int>(text - begin);
    // The value is -1 before the first node, so the first line must have depth 0.
    int previousDepth = m_nodes.empty() ? -1 : m_nodes.back().depth;
    // After a depth-1 line, depth 2 is accepted but depth 3 is rejected.
    if (depth > previousDepth + 1)
        return false;
    int index = Count();
    // Closing every open node of equal or greater depth leaves the new node's parent on top of the
    // stack. Each closed subtree ends just before this node. Example: with open depths 0,1,2, a
    // new depth-1 line closes the 2 and the 1, and the depth-0 node becomes its parent.
    while (!open.empty() && m_nodes[open.back()].depth >= depth) {
        m_nodes[open.back()].lastInRange = index - 1;
        open.pop_back();
    }
    CategoryNode node;
    node.depth = depth;
    node.parent = open.empty() ? -1 : open.back();
    // A node starts as a leaf; its range widens when a later line closes it.
    node.lastInRange = index;
    node.text.assign(text, end);
    if (node.parent < 0) {
        node.row = static_cast<int>(m_topLevel.size());
        m_topLevel.push_back(index);
    } else {
        auto& siblings = m_children[node.parent];
        node.row = static_cast<int>(siblings.size());
        siblings.push_back(index);
    }
    m_nodes.push_back(std::move(node));
    // m_children stays parallel to m_nodes, so Children(index) can index it directly.
    m_children.emplace_back();
    open.push_back(index);
    return true;
}

const std::vector<int>& CategoryTree::Children(int index) const
{
    // The function returns this by reference for an index past the end, so it is static to outlive
    // every call.
    static const std::vector<int> none;
    if (index < 0)
        return m_topLevel;
    if (static_cast<std::size_t>(index) >= m_children.size())
        return none;
    return m_children[index];
}

int CategoryTree::TopLevelOf(int index) const
{
    // at() throws std::out_of_range for a bad index. The loop stops at the top-level ancestor, or
    // at the node itself when it is top-level.
    while (m_nodes.at(index).parent >= 0)
        index = m_nodes[index].parent;
    return index;
}

AnsiString CategoryTree::HistoryEntry(int index) const
{
    AnsiString entry = m_nodes.at(index).text;
    int parent = m_nodes[index].parent;
    // Each pass prepends one ancestor. For the path A>B>C>D>E, asking for E gives B>C>D>E, because
    // A is the fourth ancestor.
    for (int n = 0; n < kHistoryAncestors && parent >= 0; ++n) {
        entry = m_nodes[parent].text + ">" + entry;
        parent = m_nodes[parent].parent;
    }
    return entry;
}

bool CategoryTree::IsNumbered(const AnsiString& text)
{
    return text.find(kNumberMark) != AnsiString::npos;
}

AnsiString CategoryTree::NumberOf(const AnsiString& text)
{
    auto at = text.find(kNumberMark);
    // Text without the mark gives an empty string, which the picker treats as no number.
    return at == AnsiString::npos ? AnsiString() : text.substr(at + kNumberMark.size());
}
