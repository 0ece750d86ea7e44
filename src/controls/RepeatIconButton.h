#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QTimer>
#include <functional>

// A push button with a centred icon that keeps stepping while it is held, faster the
// longer it is held. The steps run from a timer, so the window stays responsive.
class CRepeatIconButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(int controlId READ ControlId WRITE SetControlId)

public:
    using StepHandler = std::function<void(int controlId, int value)>;

    explicit CRepeatIconButton(QWidget* parent = nullptr);

    // The icon is drawn at cx × cy; false for a null icon.
    bool SetIcon(const QPixmap& icon, int cx, int cy);
    // Each step calls `step` with this button's control id and `value`.
    void SetRepeat(StepHandler step, int value, bool enabled);
    // Runs when the button is released, before its click is reported.
    void SetReleaseHandler(std::function<void()> handler);

    int ControlId() const { return controlId_; }
    void SetControlId(int id) { controlId_ = id; }

    // Steps sent since the button was last pressed, and the wait before the next one.
    int StepsSent() const { return steps_; }
    bool IsRepeating() const { return timer_.isActive(); }
    int NextWait() const { return timer_.interval(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Step();
    void StopRepeat();

    QPixmap icon_;
    QSize iconSize_;
    StepHandler step_;
    std::function<void()> release_;
    int value_ = 0;
    bool repeat_ = false;
    int controlId_ = 0;
    int steps_ = 0;
    bool held_ = false;
    QTimer timer_;
};
