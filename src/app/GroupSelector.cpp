/*
 * Draws the group drop-down by hand. The closed box and each popup row share PaintItem, which
 * paints a background, the group picture at the left and the name beside it. The delegate fixes
 * each row's height at kItemHeight and paints selected or hovered rows on kHighlight. paintEvent
 * lets the style draw the frame and the arrow, then paints the current name itself.
 */
#include "app/GroupSelector.h"

#include "controls/Artwork.h"
#include "controls/CommandIds.h"
#include "controls/ControlId.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {

void PaintItem(QPainter& painter, const QRect& rect, const QString& text, bool selected,
               const QPalette& palette) {
    // A selected row gets the fixed highlight colour; any other row gets the palette's base
    // colour.
    painter.fillRect(rect, selected ? CGroupSelector::kHighlight : palette.color(QPalette::Base));
    const QPixmap picture = artwork::ListBitmap(236);
    // The picture sits at the left edge, centred vertically; the text starts 20 pixels in, past
    // it.
    painter.drawPixmap(rect.left(), rect.top() + (rect.height() - picture.height()) / 2, picture);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(rect.adjusted(20, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

class GroupItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The width follows the popup's rect; the height is fixed whatever the font.
        return {option.rect.width(), CGroupSelector::kItemHeight};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Saved and restored so the pen set in PaintItem does not carry over into the next row's
        // painting.
        painter->save();
        // Hovering counts as selected, so the row under the mouse is drawn on the highlight too.
        PaintItem(*painter, option.rect, index.data().toString(),
                  option.state & (QStyle::State_Selected | QStyle::State_MouseOver),
                  option.palette);
        painter->restore();
    }
};

} // namespace

CGroupSelector::CGroupSelector(QWidget* parent) : QComboBox(parent) {
    controls::Named(this, cmd::GroupSelector);
    setItemDelegate(new GroupItemDelegate(this));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMaxVisibleItems(12);
}

void CGroupSelector::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style is told there is no text, so it draws only the frame and the arrow. PaintItem then
    // draws the name into the edit field, on the highlight while the box has the focus.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    PaintItem(painter, field, currentText(), hasFocus(), palette());
}
