#pragma once

#include <string>
#include <vector>

#include "platform/vcl/AnsiString.h"

// The category tree of category.txt: one node per line, in file order, so a
// node's index is the 0-based number of its line. A line's depth is the
// number of its leading blanks (space or tab, one level each); the node's
// text is the rest of the line, kept as the file's CP932 bytes.
struct CategoryNode {
    int depth = 0;
    int parent = -1; // index of the parent node, -1 at the top level
    int row = 0; // position among the parent's children
    int lastInRange = 0; // index of the last node of this node's subtree
    AnsiString text;
};

class CategoryTree {
public:
    enum class LoadResult {
        Ok,
        Missing, // no such file
        Unreadable, // the file could not be read
        BadDepth, // a line more than one level deeper than its predecessor
    };

    // Replaces the tree by the file's lines. On a depth error the nodes read
    // before the offending line stay in the tree.
    LoadResult LoadFromFile(const std::string& path);
    LoadResult Parse(const std::string& bytes);

    int Count() const { return static_cast<int>(m_nodes.size()); }
    const CategoryNode& Node(int index) const { return m_nodes.at(index); }
    // Children of a node, in order; index -1 gives the top-level nodes.
    const std::vector<int>& Children(int index) const;
    // 0-based line of the first rejected line after BadDepth, else -1.
    int ErrorLine() const { return m_errorLine; }

    int TopLevelOf(int index) const;
    // The history entry of a node: up to three ancestors, outermost first,
    // then the node's own text, joined by ">".
    AnsiString HistoryEntry(int index) const;

    // True when the text holds " ^/"; the number is everything after the
    // first " ^/".
    static bool IsNumbered(const AnsiString& text);
    static AnsiString NumberOf(const AnsiString& text);

private:
    void clear();
    bool addLine(const char* begin, const char* end, std::vector<int>& open);

    std::vector<CategoryNode> m_nodes;
    std::vector<std::vector<int>> m_children;
    std::vector<int> m_topLevel;
    int m_errorLine = -1;
};
