#pragma once

#include "store/GroupStore.h"
#include "store/TextCodec.h"

#include <QAbstractListModel>
#include <QStringList>
#include <vector>

// The name list's items: texts already sorted by the store, taken whole. A view
// over this model never sorts or inserts item by item, which keeps a group of
// 100,000 names quick to show.
class CNameListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void SetItems(const std::vector<CNameItem>& items, const TextCodec& codec);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const QString& Text(int row) const { return texts_[row]; }
    int Data(int row) const { return data_[std::size_t(row)]; }
    int Count() const { return int(texts_.size()); }

    // The first row whose text begins with prefix without regard to case; -1 for none.
    int FindPrefix(const QString& prefix) const;

private:
    QStringList texts_;
    std::vector<int> data_;
};
