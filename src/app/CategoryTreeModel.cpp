/*
 * Adapts a CategoryTree to Qt's item model with one column and no copy of the nodes. Each
 * QModelIndex carries its node index as the internal id, so index, parent and data look nodes up
 * in the tree directly. Rows come from the node's row field and from the tree's child lists. The
 * tree is held by reference, so every change to it must go through Reset.
 */
#include "app/CategoryTreeModel.h"

#include "platform/vcl/Cp932.h"

CategoryTreeModel::CategoryTreeModel(const CategoryTree& tree, QObject* parent)
    : QAbstractItemModel(parent)
    , m_tree(tree)
{
}

void CategoryTreeModel::Reset(const std::function<void()>& change)
{
    beginResetModel();
    // change runs between the begin and end signals, so views drop their indices before the node
    // numbers they carry stop matching the tree.
    change();
    endResetModel();
}

QModelIndex CategoryTreeModel::IndexOfNode(int node) const
{
    if (node < 0 || node >= m_tree.Count())
        return {};
    // The row stored at parse time is the node's position among its parent's children, the same
    // row index() uses. Both paths therefore build equal indices.
    return createIndex(m_tree.Node(node).row, 0, static_cast<quintptr>(node));
}

int CategoryTreeModel::NodeOf(const QModelIndex& index)
{
    // An invalid index stands for the root and gives -1, which Children treats as the top level.
    return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

QModelIndex CategoryTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const auto& children = m_tree.Children(NodeOf(parent));
    if (column != 0 || row < 0 || row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, 0, static_cast<quintptr>(children[row]));
}

QModelIndex CategoryTreeModel::parent(const QModelIndex& child) const
{
    int node = NodeOf(child);
    if (node < 0 || node >= m_tree.Count())
        return {};
    return IndexOfNode(m_tree.Node(node).parent);
}

int CategoryTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(m_tree.Children(NodeOf(parent)).size());
}

int CategoryTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CategoryTreeModel::data(const QModelIndex& index, int role) const
{
    int node = NodeOf(index);
    if (role != Qt::DisplayRole || node < 0 || node >= m_tree.Count())
        return {};
    // The text is converted from CP932 on each draw. Any other role, or a node out of range, gives
    // an empty variant.
    return Cp932::toUnicode(m_tree.Node(node).text);
}
