#pragma once

#include "app/QuickFind.h"
#include "store/GroupStore.h"
#include "store/TextCodec.h"

#include <QAbstractListModel>
#include <vector>

// The name list's items: texts already sorted by the store, taken whole. A view
// over this model never sorts or inserts item by item, and texts become display
// text only when they are shown, which keeps a group of 100,000 names quick.
class CNameListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void SetItems(std::vector<CNameItem> items, const TextCodec& codec);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    QString Text(int row) const { return codec_.ToUi(items_[std::size_t(row)].text); }
    const std::string& Bytes(int row) const { return items_[std::size_t(row)].text; }
    int Data(int row) const { return items_[std::size_t(row)].data; }
    // The position in the group of the entry a row stands for, and the way back (-1
    // when no row stands for it).
    int Position(int row) const { return items_[std::size_t(row)].Position(); }
    int RowOf(int position) const { return RowOfPosition(items_, position); }
    int Count() const { return int(items_.size()); }

    // The first row whose text begins with prefix without regard to case or accents;
    // -1 for none.
    int FindPrefix(const QString& prefix) const { return find_.FirstBeginning(prefix); }
    // The row a text typed into the quick search box selects (CQuickFind::Find).
    int FindTyped(const QString& typed) const { return find_.Find(typed); }

private:
    std::vector<CNameItem> items_;
    TextCodec codec_;
    CQuickFind find_; // built with every fill, so that a keystroke folds no item
};
