/*
 * Plays the card-flip frames from artwork once, advancing one frame every 55 ms on a timer and
 * emitting Finished at the last frame; Play restarts from frame 0, and Stop returns to frame 0.
 */
#include "controls/AnimateCtrl.h"

#include "controls/Artwork.h"

#include <QPainter>

namespace {

constexpr int kFrameInterval = 55;
const QColor kBorder(0, 68, 119);

} // namespace

CAnimateCtrl::CAnimateCtrl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    timer_.setInterval(kFrameInterval);
    connect(&timer_, &QTimer::timeout, this, &CAnimateCtrl::Advance);
}

void CAnimateCtrl::Play() {
    frame_ = 0;
    timer_.start();
    update();
}

void CAnimateCtrl::Stop() {
    timer_.stop();
    frame_ = 0;
    update();
}

int CAnimateCtrl::FrameCount() const {
    return artwork::kAnimationFrames;
}

QSize CAnimateCtrl::sizeHint() const {
    return QSize(artwork::kAnimationWidth, artwork::kAnimationHeight);
}

void CAnimateCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage frame = artwork::AnimationFrame(frame_);
    painter.drawImage((width() - frame.width()) / 2, (height() - frame.height()) / 2, frame);
    painter.setPen(kBorder);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CAnimateCtrl::Advance() {
    ++frame_;
    // Playback ends on index FrameCount() - 1 (13 of 14 frames), which stays shown; the timer
    // never wraps back to frame 0.
    if (frame_ >= FrameCount() - 1) {
        frame_ = FrameCount() - 1;
        timer_.stop();
        emit Finished();
    }
    update();
}
