#include "app/NameListModel.h"

void CNameListModel::SetItems(const std::vector<CNameItem>& items, const TextCodec& codec) {
    beginResetModel();
    texts_.clear();
    texts_.reserve(qsizetype(items.size()));
    data_.clear();
    data_.reserve(items.size());
    for (const CNameItem& item : items) {
        texts_.append(codec.ToUi(item.text));
        data_.push_back(item.data);
    }
    endResetModel();
}

int CNameListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(texts_.size());
}

QVariant CNameListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= texts_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return texts_[index.row()];
    case Qt::UserRole:
        return data_[std::size_t(index.row())];
    default:
        return {};
    }
}

int CNameListModel::FindPrefix(const QString& prefix) const {
    // Upper case on both sides, as the search box compares.
    const QString wanted = prefix.toUpper();
    for (int row = 0; row < texts_.size(); ++row) {
        const QString& text = texts_[row];
        if (text.size() >= wanted.size() &&
            QStringView(text).left(wanted.size()).compare(wanted, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}
