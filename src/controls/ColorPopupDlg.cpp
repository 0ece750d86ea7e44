/*
 * Builds the popup's grid of palette cells and its Other button, places it at its picker button
 * and runs it modally. A cell click records the cell, marks it used in the palette and accepts.
 * Other ends the showing with a private code; Run then asks the prompter for a colour and either
 * returns the cell that colour lands in or shows the popup again. Cells read their colour from the
 * palette each time they paint, so a colour the palette takes in shows at the next showing.
 */
#include "controls/ColorPopupDlg.h"

#include "controls/ColorPalette.h"
#include "controls/ColorPickerButton.h"
#include "controls/ColorRef.h"
#include "controls/ControlId.h"
#include "platform/Prompter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

// With these values the window is 6 + 72 + 6 = 84 wide. Five rows reach 3 + 80 + 8 = 91, so the
// whole popup is 91 + 4 + 22 + 3 = 120 high.
constexpr int kMargin = 3;
constexpr int kCellWidth = 18;
constexpr int kCellHeight = 16;
constexpr int kGap = 2;
constexpr int kColumns = 4;
// The division is exact for 20 cells in 4 columns. With a count not divisible by the columns, the
// last cells would be placed below kCellsBottom, over the Other button.
constexpr int kRows = CColorPalette::kCells / kColumns;
constexpr int kOtherHeight = 22;
constexpr int kWidth = 2 * kMargin + kColumns * kCellWidth + (kColumns - 1) * kGap;
constexpr int kCellsBottom = kMargin + kRows * kCellHeight + (kRows - 1) * kGap;
constexpr int kHeight = kCellsBottom + 2 * kGap + kOtherHeight + kMargin;

// One palette cell: nothing but its colour, no border and no focus mark.
class ColorCell final : public QAbstractButton {
public:
    ColorCell(const CColorPalette& palette, int cell, QWidget* parent)
        : QAbstractButton(parent), palette_(palette), cell_(cell) {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), controls::ColorFromRef(palette_.Colour(cell_)));
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Return and Enter click the cell. Other keys, space included, go to the button's own
        // handling.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    const CColorPalette& palette_;
    int cell_;
};

} // namespace

CColorPopupDlg::CColorPopupDlg(CColorPickerButton* button, platform::Prompter& prompter,
                               CColorPalette& palette)
    : QDialog(button, Qt::Popup | Qt::FramelessWindowHint), button_(button), prompter_(prompter),
      palette_(palette) {
    controls::Named(this, kIdDialog);
    // The press that dismisses the popup must not land on the button below and open
    // it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setFixedSize(kWidth, kHeight);
    for (int cell = 0; cell < CColorPalette::kCells; ++cell) {
        auto* widget = controls::Named(new ColorCell(palette_, cell, this), kIdFirstCell + cell);
        // Cells fill row by row: cell 6 is column 2, row 1, placed at (3 + 40, 3 + 18) = (43, 21).
        const int column = cell % kColumns;
        const int row = cell / kColumns;
        widget->setGeometry(kMargin + column * (kCellWidth + kGap),
                            kMargin + row * (kCellHeight + kGap), kCellWidth, kCellHeight);
        // The cell index is captured by value, so each connection reports its own cell.
        connect(widget, &QAbstractButton::clicked, this, [this, cell] { OnCell(cell); });
    }
    auto* other = controls::Named(new QPushButton(tr("Other..."), this), kIdOther);
    other->setGeometry(kMargin, kCellsBottom + 2 * kGap, kWidth - 2 * kMargin, kOtherHeight);
    // done with kOtherRequested ends exec without accepting, so Run can tell this case apart from
    // a dismissal.
    connect(other, &QPushButton::clicked, this, [this] { done(kOtherRequested); });
}

QAbstractButton* CColorPopupDlg::Control(int id) const {
    return controls::FindControl<QAbstractButton>(*this, id, Qt::FindDirectChildrenOnly);
}

std::optional<int> CColorPopupDlg::Run() {
    for (;;) {
        // chosen_ is reset on each round so that a cell from an earlier showing is never returned
        // for this one.
        chosen_ = -1;
        const int result = exec();
        if (result == Accepted && chosen_ >= 0)
            return chosen_;
        // Any other ending returns nothing: a reject from a press outside the popup, or Escape.
        if (result != kOtherRequested)
            return std::nullopt;
        // The chooser is a window of its own; the popup steps aside while it is open
        // and comes back where it was when the user cancels it.
        const std::optional<std::uint32_t> colour = prompter_.ChooseColor(0x000000);
        // UseColour both places the colour and marks its cell used, so the index returned is ready
        // for Colour().
        if (colour)
            return palette_.UseColour(*colour);
    }
}

void CColorPopupDlg::OnCell(int cell) {
    chosen_ = cell;
    // The palette is reordered before accept, so its ranks already reflect this choice when Run
    // returns.
    palette_.Use(cell);
    accept();
}

void CColorPopupDlg::showEvent(QShowEvent* event) {
    // Placement runs on every showing, so the popup follows the button if it has moved since the
    // last one.
    Place();
    QDialog::showEvent(event);
    if (QAbstractButton* first = Control(kIdFirstCell))
        first->setFocus();
}

void CColorPopupDlg::Place() {
    // This is the button's rectangle in screen coordinates, the form PlacePopup takes.
    const QRect button(button_->mapToGlobal(QPoint(0, 0)), button_->size());
    QScreen* screen = button_->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the area is made to end at the button's bottom right corner, and
    // PlacePopup treats that corner as the screen edge.
    const QRect area = screen ? screen->geometry() : QRect(QPoint(0, 0), button.bottomRight());
    move(PlacePopup(button, size(), area));
}

void CColorPopupDlg::mousePressEvent(QMouseEvent* event) {
    // As a popup window it receives presses made outside itself; any point outside rect()
    // dismisses it.
    if (!rect().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CColorPopupDlg::paintEvent(QPaintEvent*) {
    // The dialog frame: light on the top and left, dark on the bottom and right.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, 0, right, bottom);
}
