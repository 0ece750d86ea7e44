/*
 * Draws and drives the colour picker button: a raised or sunken face with a swatch of the current
 * colour, an etched divider and a drop-down arrow, all drawn pixel by pixel. The first click
 * creates the popup, and later clicks reuse it. The popup's Run returns a palette cell, and that
 * cell's colour is stored and announced through colorChosen. The palette is held by reference for
 * the button's whole life, so it must outlive the button.
 */
#include "controls/ColorPickerButton.h"

#include "controls/ColorPalette.h"
#include "controls/ColorPopupDlg.h"
#include "controls/ColorRef.h"

#include <QPainter>
#include <utility>

namespace {

// These fixed colours draw the bevel, arrow and focus mark whatever the style is; only the face
// uses the palette's Button colour.
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kGrey(128, 128, 128);

// Pixel-exact strokes: both ends included, no anti-aliasing.
void HLine(QPainter& painter, int x1, int x2, int y, const QColor& colour) {
    // The swap lets callers pass the ends in either order: with x1 = 5 and x2 = 2 the rectangle
    // starts at 2 and is four pixels wide.
    if (x2 < x1)
        std::swap(x1, x2);
    painter.fillRect(QRect(x1, y, x2 - x1 + 1, 1), colour);
}

void VLine(QPainter& painter, int x, int y1, int y2, const QColor& colour) {
    if (y2 < y1)
        std::swap(y1, y2);
    painter.fillRect(QRect(x, y1, 1, y2 - y1 + 1), colour);
}

void Pixel(QPainter& painter, int x, int y, const QColor& colour) {
    painter.fillRect(QRect(x, y, 1, 1), colour);
}

} // namespace

CColorPickerButton::CColorPickerButton(platform::Prompter& prompter, QWidget* parent)
    : CColorPickerButton(prompter, CColorPalette::Shared(), parent) {}

CColorPickerButton::CColorPickerButton(platform::Prompter& prompter, CColorPalette& palette,
                                       QWidget* parent)
    : QAbstractButton(parent), prompter_(prompter), palette_(palette) {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &CColorPickerButton::OnClicked);
}

CColorPickerButton::~CColorPickerButton() = default;

void CColorPickerButton::SetColor(std::uint32_t colour) {
    // Only the low 24 bits are kept, so 0xFF123456 is stored as 0x00123456 and Color() always
    // returns the 0x00BBGGRR form.
    colour_ = colour & 0xFFFFFFu;
    update();
}

QSize CColorPickerButton::sizeHint() const {
    return {60, 22};
}

void CColorPickerButton::OnClicked() {
    // The popup is made on the first click and reused afterwards; it is a child of this button, so
    // Qt deletes it with the button.
    if (!popup_)
        popup_ = new CColorPopupDlg(this, prompter_, palette_);
    const std::optional<int> cell = popup_->Run();
    // A dismissed popup leaves the colour as it was and emits nothing.
    if (!cell)
        return;
    SetColor(palette_.Colour(*cell));
    emit colorChosen(colour_);
}

void CColorPickerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor face = palette().color(QPalette::Button);
    int left = 0;
    int top = 0;
    int right = width();
    int bottom = height();
    painter.fillRect(rect(), face);

    // A pressed button gets a sunken bevel, and every later coordinate shifts one pixel right and
    // down so the contents look pushed in.
    if (isDown()) {
        HLine(painter, left, right - 1, top, kGrey);
        VLine(painter, left, top, bottom - 1, kGrey);
        HLine(painter, left, right - 1, bottom - 1, kWhite);
        VLine(painter, right - 1, top, bottom - 1, kWhite);
        HLine(painter, left + 1, right - 2, top + 1, kBlack);
        VLine(painter, left + 1, top + 1, bottom - 2, kBlack);
        ++left;
        ++top;
        ++right;
        ++bottom;
    } else {
        HLine(painter, left, right - 1, bottom - 1, kBlack);
        VLine(painter, right - 1, top, bottom - 1, kBlack);
        HLine(painter, left + 1, right - 2, bottom - 2, kGrey);
        VLine(painter, right - 2, top + 1, bottom - 2, kGrey);
        HLine(painter, left + 1, right - 3, top + 1, kWhite);
        VLine(painter, left + 1, top + 1, bottom - 3, kWhite);
    }
    // mid is taken after the shift, so the arrow moves with the contents; at the default height of
    // 22 it is 22 / 2 = 11 raised and 23 / 2 = 11 pressed.
    const int mid = bottom / 2;

    // The divider is two pixels wide, 10 and 11 pixels in from the right edge; it sits between the
    // swatch and the arrow.
    VLine(painter, right - 10, top + 4, bottom - 5, kWhite);
    VLine(painter, right - 11, top + 4, bottom - 5, kGrey);

    const bool enabled = isEnabled();
    const QColor& pen = enabled ? kBlack : kGrey;
    // The arrow has three rows, five, three and one pixel wide, all centred on right - 6.
    HLine(painter, right - 8, right - 4, mid - 1, pen);
    HLine(painter, right - 7, right - 5, mid, pen);
    Pixel(painter, right - 6, mid + 1, pen);
    if (!enabled) {
        // Etched: the lower right edge of the arrow catches the light.
        Pixel(painter, right - 4, mid - 1, kWhite);
        Pixel(painter, right - 5, mid, kWhite);
        Pixel(painter, right - 6, mid + 1, kWhite);
    }

    if (enabled) {
        // At the default 60 by 22, raised, the swatch runs from (5,4) to (44,17), with a one-pixel
        // pen border around the colour; a disabled button shows no swatch at all.
        const QRect swatch(QPoint(left + 5, top + 4), QPoint(right - 16, bottom - 5));
        painter.fillRect(swatch, pen);
        painter.fillRect(swatch.adjusted(1, 1, -1, -1), controls::ColorFromRef(colour_));
    }

    // The focus mark is a rectangle dotted on every other pixel, three pixels inside the edges.
    if (hasFocus()) {
        const int x1 = left + 3;
        const int x2 = right - 4;
        const int y1 = top + 3;
        const int y2 = bottom - 4;
        for (int x = x1; x <= x2; x += 2) {
            Pixel(painter, x, y1, kBlack);
            Pixel(painter, x, y2, kBlack);
        }
        for (int y = y1; y <= y2; y += 2) {
            Pixel(painter, x1, y, kBlack);
            Pixel(painter, x2, y, kBlack);
        }
    }
}
