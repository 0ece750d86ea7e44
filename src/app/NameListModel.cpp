#include "app/NameListModel.h"

void CNameListModel::SetItems(std::vector<CNameItem> items, const TextCodec& codec) {
    beginResetModel();
    items_ = std::move(items);
    codec_ = codec;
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

int CNameListModel::FindPrefix(const QString& prefix) const {
    // Both sides in upper case, as the search box compares. Texts that are ASCII as far
    // as the prefix goes are compared as bytes; the others as text.
    const QString wanted = prefix.toUpper();
    const std::string wantedBytes = codec_.FromUi(wanted);
    const bool asciiWanted = IsAscii(wantedBytes);
    for (int row = 0; row < Count(); ++row) {
        const std::string& text = items_[std::size_t(row)].text;
        if (asciiWanted) {
            if (text.size() < wantedBytes.size())
                continue;
            bool plain = true;
            bool same = true;
            for (std::size_t i = 0; i < wantedBytes.size(); ++i) {
                if (static_cast<unsigned char>(text[i]) >= 0x80) {
                    plain = false;
                    break;
                }
                if (AsciiUpper(text[i]) != wantedBytes[i]) {
                    same = false;
                    break;
                }
            }
            if (plain) {
                if (same)
                    return row;
                continue;
            }
        }
        const QString shown = Text(row);
        if (shown.size() >= wanted.size() && shown.left(wanted.size()).toUpper() == wanted)
            return row;
    }
    return -1;
}
