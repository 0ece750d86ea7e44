/*
 * A push button that paints a scaled icon, with an optional caption beside it, and calls a step
 * handler again and again while the left mouse button is held. A press starts a single-shot timer.
 * Each timeout runs Step, which calls the handler and restarts the timer with RepeatDelay of the
 * step count, so the waits shrink from 100 ms to 25 ms. Release, disabling or hiding ends the hold
 * through StopRepeat. Step checks held_, so a timeout that comes after the stop does nothing.
 */
#include "controls/RepeatIconButton.h"

#include "controls/RepeatSchedule.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOption>
#include <QStylePainter>

namespace {

constexpr int kLeftMargin = 4;
constexpr int kCaptionGap = 8;

} // namespace

CRepeatIconButton::CRepeatIconButton(QWidget* parent) : QAbstractButton(parent) {
    // Single-shot, so each wait can be set anew from the step count; a repeating timer would keep
    // its first interval.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CRepeatIconButton::Step);
}

bool CRepeatIconButton::SetIcon(const QPixmap& icon, int cx, int cy) {
    if (icon.isNull() || cx <= 0 || cy <= 0)
        return false;
    iconSize_ = QSize(cx, cy);
    // Rescales only when the pixmap's device-independent size differs from cx × cy. Multiplying by
    // the pixel ratio keeps high-density pixmaps sharp.
    icon_ = icon.deviceIndependentSize().toSize() == iconSize_
                ? icon
                : icon.scaled(iconSize_ * icon.devicePixelRatio(), Qt::KeepAspectRatio,
                              Qt::SmoothTransformation);
    updateGeometry();
    update();
    return true;
}

void CRepeatIconButton::SetRepeat(StepHandler step, int value, bool enabled) {
    step_ = std::move(step);
    value_ = value;
    repeat_ = enabled;
}

void CRepeatIconButton::SetReleaseHandler(std::function<void()> handler) {
    release_ = std::move(handler);
}

QSize CRepeatIconButton::sizeHint() const {
    QStyleOptionButton option;
    option.initFrom(this);
    QSize content = iconSize_;
    // Example: a 16-pixel icon with a caption 50 pixels wide gives a content width of 16 + 4 + 8 +
    // 50 = 78, before the 4-pixel padding added below.
    if (!text().isEmpty())
        content.rwidth() += kLeftMargin + kCaptionGap + fontMetrics().horizontalAdvance(text());
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content + QSize(4, 4), this);
}

void CRepeatIconButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    QRect area = rect();
    // Shifting the content by one pixel while the button is down makes it look pressed along with
    // the sunken bevel.
    if (isDown())
        area.translate(1, 1);
    QPixmap icon = icon_;
    if (!isEnabled() && !icon.isNull())
        icon = style()->generatedIconPixmap(QIcon::Disabled, icon, &option);

    if (text().isEmpty()) {
        if (!icon.isNull())
            painter.drawPixmap(area.left() + (area.width() - iconSize_.width()) / 2,
                               area.top() + (area.height() - iconSize_.height()) / 2, icon);
        return;
    }
    // With a caption, the icon sits kLeftMargin from the left and the caption starts after the
    // icon and the gap. This matches the width that sizeHint adds up.
    const int iconLeft = area.left() + kLeftMargin;
    if (!icon.isNull())
        painter.drawPixmap(iconLeft, area.top() + (area.height() - iconSize_.height()) / 2, icon);
    const QRect captionPlace =
        area.adjusted(kLeftMargin + iconSize_.width() + kCaptionGap, 0, 0, 0);
    if (isEnabled()) {
        painter.setPen(Qt::black);
        painter.drawText(captionPlace, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                         text());
    } else {
        style()->drawItemText(&painter, captionPlace,
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                              option.palette, false, text(), QPalette::ButtonText);
    }
}

void CRepeatIconButton::mousePressEvent(QMouseEvent* event) {
    QAbstractButton::mousePressEvent(event);
    // The base press runs first so the button is down. Only the left button, with repeat enabled,
    // starts a hold; the first wait is RepeatDelay(0), which is 100 ms.
    if (event->button() != Qt::LeftButton || !repeat_)
        return;
    held_ = true;
    steps_ = 0;
    timer_.start(controls::RepeatDelay(0));
}

void CRepeatIconButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Step must run before StopRepeat, because Step returns at once once held_ is false.
        if (held_) {
            // A click shorter than the first wait still moves one line.
            if (steps_ == 0)
                Step();
            StopRepeat();
        }
        // This runs before the base handler, so the release handler comes before the button
        // reports its click.
        if (release_)
            release_();
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void CRepeatIconButton::keyReleaseEvent(QKeyEvent* event) {
    // The space bar moves one line, as a quick click does.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && isDown()) {
        // The key path calls step_ directly rather than Step, since no hold is active and Step
        // would return at once.
        if (repeat_ && step_)
            step_(controlId_, value_);
        if (release_)
            release_();
    }
    QAbstractButton::keyReleaseEvent(event);
}

void CRepeatIconButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Disabling the button during a hold must stop the timer; otherwise steps would go on firing
    // from a disabled button.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        StopRepeat();
}

void CRepeatIconButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    StopRepeat();
}

void CRepeatIconButton::Step() {
    if (!held_)
        return;
    if (step_)
        step_(controlId_, value_);
    // Example: steps 1 to 9 are followed by 100 ms waits, and after step 10 the wait drops to 75
    // ms. From step 20 it is 50 ms, and from step 30 it is 25 ms.
    ++steps_;
    // The step may have disabled or hidden the button, which ends the hold.
    if (held_)
        timer_.start(controls::RepeatDelay(steps_));
}

void CRepeatIconButton::StopRepeat() {
    held_ = false;
    timer_.stop();
}
