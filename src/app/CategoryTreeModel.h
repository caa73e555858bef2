#pragma once

#include <functional>

#include <QAbstractItemModel>

#include "app/CategoryTree.h"

// Shows a CategoryTree in a tree view without copying it: an item's
// internal id is its node index, its text is converted when it is drawn.
class CategoryTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CategoryTreeModel(const CategoryTree& tree, QObject* parent = nullptr);

    // Runs change, which replaces the tree; every index is new afterwards.
    void Reset(const std::function<void()>& change);

    QModelIndex IndexOfNode(int node) const;
    static int NodeOf(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const CategoryTree& m_tree;
};
