/*
 * Holds the name list's rows, replaced whole by SetItems under a model reset, and gives the view
 * each row's text or number.
 */
#include "app/NameListModel.h"

void CNameListModel::SetItems(std::vector<CNameItem> items, const TextCodec& codec) {
    beginResetModel();
    items_ = std::move(items);
    codec_ = codec;
    // The quick-find index is rebuilt inside the reset, so searches match the new rows.
    find_.Build(items_, codec.Page());
    endResetModel();
}

int CNameListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant CNameListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row());
    case Qt::UserRole:
        return Data(index.row());
    default:
        return {};
    }
}
