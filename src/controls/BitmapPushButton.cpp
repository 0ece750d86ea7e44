/*
 * A flat header button that paints its own blue face, bitmap and caption instead of using the
 * style. The hover_ flag, kept by the enter, leave, move, press, release and focus handlers
 * through SetHover, decides together with focus and the enabled state which bitmap CurrentLook
 * picks and what colour the caption gets; paintEvent reads them on every repaint. The layout mode
 * and the bitmaps feed both sizeHint and paintEvent, so their setters call updateGeometry and
 * update.
 */
#include "controls/BitmapPushButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <algorithm>

namespace {

const QColor kFace(0, 124, 254);
const QColor kCaption(255, 255, 255);
const QColor kHoverCaption(0, 255, 0);
const QColor kDisabledCaption(160, 160, 160);

constexpr int kSideInset = 5;
constexpr int kEndInset = 2;
constexpr int kGap = 5;
constexpr int kCaptionFlags = Qt::TextSingleLine | Qt::TextShowMnemonic;

// Copies the bitmap unscaled, centred on `place` and cut to it when it is larger.
void DrawCentred(QPainter& painter, const QRect& place, const QPixmap& bitmap) {
    // deviceIndependentSize divides by the pixmap's ratio, so a 48 × 48 pixmap at ratio 2 is
    // placed as 24 × 24.
    const QSize size = bitmap.deviceIndependentSize().toSize();
    const QRect target(place.left() + (place.width() - size.width()) / 2,
                       place.top() + (place.height() - size.height()) / 2, size.width(),
                       size.height());
    painter.save();
    painter.setClipRect(place);
    painter.drawPixmap(target.topLeft(), bitmap);
    painter.restore();
}

} // namespace

CBitmapPushButton::CBitmapPushButton(QWidget* parent) : CBitmapPushButton(QString(), parent) {}

CBitmapPushButton::CBitmapPushButton(const QString& caption, QWidget* parent)
    : QAbstractButton(parent) {
    setText(caption);
    // A click does not take the focus; Tab still reaches the button.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

bool CBitmapPushButton::LoadBitmaps(const QPixmap& normal, const QPixmap& highlight,
                                    const QPixmap& disabled) {
    normal_ = normal;
    highlight_ = highlight;
    disabled_ = disabled;
    updateGeometry();
    update();
    return !normal.isNull();
}

void CBitmapPushButton::SetLayout(int mode) {
    // Out-of-range modes are clamped: 7 becomes CaptionTop and -1 CaptionLeft.
    layout_ = std::clamp(mode, int(CaptionLeft), int(CaptionTop));
    updateGeometry();
    update();
}

void CBitmapPushButton::MakeDefault() {
    isDefault_ = true;
    // The shortcuts are made on the first call only, on the top-level window, so Return and Enter
    // work whatever has the focus; later calls just set the flag again.
    if (returnKey_ == nullptr) {
        QWidget* owner = window();
        returnKey_ = new QShortcut(QKeySequence(Qt::Key_Return), owner);
        enterKey_ = new QShortcut(QKeySequence(Qt::Key_Enter), owner);
        for (QShortcut* key : {returnKey_, enterKey_}) {
            connect(key, &QShortcut::activated, this, [this] {
                // A hidden or disabled default button ignores the keys; animateClick shows the
                // pressed look briefly, then emits clicked.
                if (isEnabled() && isVisible())
                    animateClick();
            });
            // The shortcuts belong to the window, not the button, so this deletes them with the
            // button and leaves Return and Enter free in the window.
            connect(this, &QObject::destroyed, key, &QObject::deleteLater);
        }
    }
    update();
}

CBitmapPushButton::Look CBitmapPushButton::CurrentLook() const {
    if (!isEnabled())
        return disabled_.isNull() ? Look::Normal : Look::Disabled;
    if ((hover_ || hasFocus()) && !highlight_.isNull())
        return Look::Highlight;
    return Look::Normal;
}

QColor CBitmapPushButton::CaptionColour() const {
    if (!isEnabled())
        return kDisabledCaption;
    // The focus brings the highlight bitmap but not the green caption; only the pointer does that.
    return hover_ ? kHoverCaption : kCaption;
}

const QPixmap& CBitmapPushButton::CurrentBitmap() const {
    switch (CurrentLook()) {
    case Look::Highlight:
        return highlight_;
    case Look::Disabled:
        return disabled_;
    case Look::Normal:
        break;
    }
    return normal_;
}

QSize CBitmapPushButton::sizeHint() const {
    const QSize caption = fontMetrics().size(kCaptionFlags, text());
    const QSize bitmap = normal_.deviceIndependentSize().toSize();
    QSize content;
    if (layout_ == CaptionLeft || layout_ == BitmapLeft)
        content = QSize(caption.width() + kGap + bitmap.width(),
                        std::max(caption.height(), bitmap.height()));
    else
        content = QSize(std::max(caption.width(), bitmap.width()),
                        caption.height() + kGap + bitmap.height());
    // Insets plus one pixel each way leave room for the press shift: a 40 × 14 caption with a 24 ×
    // 24 bitmap in BitmapTop gives 40 × 43 content and 52 × 49 overall.
    return content + QSize(2 * kSideInset + 2, 2 * kEndInset + 2);
}

QSize CBitmapPushButton::minimumSizeHint() const {
    return sizeHint();
}

void CBitmapPushButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kFace);

    QRect area = rect().adjusted(kSideInset, kEndInset, -kSideInset, -kEndInset);
    // Content shifts one pixel down and right while pressed; a disabled button does not move.
    if (isEnabled() && isDown())
        area.translate(1, 1);

    const QPixmap& bitmap = CurrentBitmap();
    const QSize bitmapSize = bitmap.deviceIndependentSize().toSize();
    const QSize captionSize = fontMetrics().size(kCaptionFlags, text());
    QRect bitmapPlace;
    QRect captionPlace = area;
    int captionAlign = Qt::AlignHCenter;
    switch (layout_) {
    case CaptionLeft:
        // Here the caption keeps the whole area, left aligned, and the bitmap starts just past the
        // caption's width; in BitmapTop the caption also keeps the whole area and alignment puts
        // it at the bottom.
        bitmapPlace = area.adjusted(captionSize.width() + kGap, 0, 0, 0);
        bitmapPlace.setWidth(std::min(bitmapPlace.width(), bitmapSize.width()));
        captionAlign = Qt::AlignLeft | Qt::AlignVCenter;
        break;
    case BitmapLeft:
        bitmapPlace = QRect(area.left(), area.top(), std::min(area.width(), bitmapSize.width()),
                            area.height());
        // The caption is offset by the full bitmap width even when the bitmap's place was narrowed
        // to fit.
        captionPlace = area.adjusted(bitmapSize.width() + kGap, 0, 0, 0);
        captionAlign = Qt::AlignLeft | Qt::AlignVCenter;
        break;
    case BitmapTop:
        bitmapPlace = QRect(area.left(), area.top(), area.width(),
                            std::min(area.height(), bitmapSize.height()));
        captionAlign = Qt::AlignHCenter | Qt::AlignBottom;
        break;
    case CaptionTop:
        bitmapPlace = area.adjusted(0, captionSize.height() + kGap, 0, 0);
        bitmapPlace.setHeight(std::min(bitmapPlace.height(), bitmapSize.height()));
        captionAlign = Qt::AlignHCenter | Qt::AlignTop;
        break;
    }
    if (!bitmap.isNull())
        DrawCentred(painter, bitmapPlace, bitmap);

    painter.setPen(CaptionColour());
    painter.drawText(captionPlace, captionAlign | kCaptionFlags, text());
}

void CBitmapPushButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (!isDown())
        SetHover(true);
}

void CBitmapPushButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    SetHover(false);
}

void CBitmapPushButton::mouseMoveEvent(QMouseEvent* event) {
    QAbstractButton::mouseMoveEvent(event);
    const bool inside = rect().contains(event->position().toPoint());
    // While held the button shows its pressed look, not the hover look.
    SetHover(inside && !(event->buttons() & Qt::LeftButton));
}

void CBitmapPushButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        SetHover(false);
    QAbstractButton::mousePressEvent(event);
}

void CBitmapPushButton::mouseReleaseEvent(QMouseEvent* event) {
    // The position is read before the base class handles the release, which may emit clicked;
    // isEnabled is read after, so a slot that disables the button leaves it without hover.
    const bool inside = rect().contains(event->position().toPoint());
    QAbstractButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        SetHover(inside && isEnabled());
}

void CBitmapPushButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    update();
}

void CBitmapPushButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    // Losing the focus clears hover even with the pointer still over the button, until the next
    // move or enter.
    SetHover(false);
    update();
}

void CBitmapPushButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            hover_ = false;
        update();
    }
}

void CBitmapPushButton::SetHover(bool hover) {
    if (hover_ == hover)
        return;
    hover_ = hover;
    update();
}
