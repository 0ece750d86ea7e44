#pragma once

#include <QTimer>
#include <QWidget>

// The main window's little animation: a contact card flips over once whenever
// something happens, then rests. Its background shows the parent through it.
class CAnimateCtrl : public QWidget {
    Q_OBJECT

public:
    explicit CAnimateCtrl(QWidget* parent = nullptr);

    // Plays from the first frame to the last, once; a new call starts it over.
    void Play();
    // Stops and shows the resting frame.
    void Stop();

    bool IsPlaying() const { return timer_.isActive(); }
    int CurrentFrame() const { return frame_; }
    int FrameCount() const;
    // Milliseconds between frames.
    int FrameInterval() const { return timer_.interval(); }

    QSize sizeHint() const override;

signals:
    void Finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Advance();

    QTimer timer_;
    int frame_ = 0;
};
