/*
 * Shows a group's names in a list view over its own CNameListModel, drawn by a delegate with fixed
 * 16-pixel rows, one selection at a time and no editing. A selection change reaches the owner
 * through onSelectionChanged unless quiet_ is set. SelectRow sets quiet_, so selections the
 * program makes, including those made by Step, run no handler. The context menu, the Delete key
 * and a double click go to the owner through the commands and on... hooks.
 */
#include "app/NameListBox.h"

#include "controls/Artwork.h"
#include "controls/CommandIds.h"
#include "controls/ControlId.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Icon at the item's left, text 16 pixels right and 2 below its top; a selected item
// on the highlight colour with white text.
class NameItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row is the full width and kItemHeight tall; with uniform item sizes the view can lay
    // out a large group without measuring each row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), CNameListBox::kItemHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The highlight colour and white text mark the selected row; other rows use the palette's
        // base and text colours.
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect,
                          option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        // The same picture is drawn at the top left of each row.
        painter->drawPixmap(option.rect.topLeft(), artwork::ListBitmap(237));
        painter->setPen(selected ? QColor(Qt::white) : option.palette.color(QPalette::Text));
        // For example, a row rect of (0,32,200,16) gives a text rect of (16,34,184,14).
        const QRect textRect = option.rect.adjusted(16, 2, 0, 0);
        // Text too wide for the rect is cut off with an ellipsis at its right, so a row never
        // wraps.
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                        textRect.width()));
        // Restoring the painter keeps this row's pen and fill from reaching the next row.
        painter->restore();
    }
};

} // namespace

CNameListBox::CNameListBox(QWidget* parent) : QListView(parent) {
    controls::Named(this, cmd::NameList);
    setModel(&model_);
    // The delegate is parented to the list, so it is deleted with the list.
    setItemDelegate(new NameItemDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::StyledPanel);
    // The selection, not the current item: a click moves the current item before it
    // selects, and the owner reads the selection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // quiet_ is true only inside SelectRow, which mutes this hook for changes the program
        // makes itself.
        if (!quiet_ && onSelectionChanged)
            onSelectionChanged();
    });
}

int CNameListBox::CurrentRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Single selection leaves at most one selected row, so the first one is the answer.
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CNameListBox::SelectRow(int row) {
    // The earlier value is restored, not false, so a SelectRow nested in a quiet stretch does not
    // unmute it.
    const bool wasQuiet = quiet_;
    quiet_ = true;
    // A row out of range, such as -1 or Count(), clears both the selection and the current index;
    // NoUpdate leaves the cleared selection as it is.
    if (row < 0 || row >= model_.Count()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        const QModelIndex index = model_.index(row);
        // ClearAndSelect makes the row both the current row and the only selected one.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    }
    quiet_ = wasQuiet;
}

// Any nonzero direction counts as back. Forward from no selection goes to row 0; forward from the
// last row, for example row 4 of 5, stays at 4 and returns. Back from row 0 or from no selection
// does not move.
void CNameListBox::Step(int direction) {
    const int row = CurrentRow();
    int next = row;
    if (direction == 0)
        next = row < 0 ? 0 : std::min(row + 1, model_.Count() - 1);
    else if (row > 0)
        next = row - 1;
    // The count check covers an empty list, where forward from -1 would otherwise select row 0 of
    // nothing.
    if (next == row || model_.Count() == 0)
        return;
    SelectRow(next);
}

void CNameListBox::contextMenuEvent(QContextMenuEvent* event) {
    // The menu acts on the selection, not on the item under the mouse.
    if (CurrentRow() < 0)
        return;
    QMenu menu(this);
    // The object name joins "menu" with the command id of the name list's menu.
    menu.setObjectName(QStringLiteral("menu%1").arg(cmd::MenuNameList));
    FillMenu(menu, NameListMenu(), commands);
    menu.exec(event->globalPos());
}

void CNameListBox::keyPressEvent(QKeyEvent* event) {
    // Delete is always consumed here, even with no hook set, and never reaches QListView.
    if (event->key() == Qt::Key_Delete) {
        if (onDeleteKey)
            onDeleteKey();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void CNameListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class runs first, so the clicked row is already selected when CurrentRow is read.
    QListView::mouseDoubleClickEvent(event);
    if (CurrentRow() >= 0 && onDoubleClick)
        onDoubleClick();
}
