#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

class QShortcut;

// A flat tool button on the main window's blue header: a bitmap and a white caption,
// a highlight bitmap and green caption under the pointer or with the focus, the
// content shifted by one pixel while pressed, a disabled bitmap and grey caption.
class CBitmapPushButton : public QAbstractButton {
    Q_OBJECT

public:
    enum Layout {
        CaptionLeft = 0, // caption, then the bitmap to its right
        BitmapLeft = 1,  // bitmap, then the caption to its right
        BitmapTop = 2,   // bitmap centred at the top, caption centred at the bottom
        CaptionTop = 3,  // caption centred at the top, bitmap below it
    };
    enum class Look { Normal, Highlight, Disabled };

    explicit CBitmapPushButton(QWidget* parent = nullptr);
    CBitmapPushButton(const QString& caption, QWidget* parent = nullptr);

    // The highlight and disabled bitmaps may be null (the normal one stands in);
    // false when the normal one is null.
    bool LoadBitmaps(const QPixmap& normal, const QPixmap& highlight, const QPixmap& disabled);
    void SetLayout(int mode);
    int LayoutMode() const { return layout_; }
    // Return and Enter anywhere in the window click this button.
    void MakeDefault();
    bool IsDefault() const { return isDefault_; }

    bool IsHovered() const { return hover_; }
    // What the button shows now: which bitmap, and the caption's colour.
    Look CurrentLook() const;
    QColor CaptionColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetHover(bool hover);
    const QPixmap& CurrentBitmap() const;

    QPixmap normal_;
    QPixmap highlight_;
    QPixmap disabled_;
    int layout_ = BitmapTop;
    bool hover_ = false;
    bool isDefault_ = false;
    QShortcut* returnKey_ = nullptr;
    QShortcut* enterKey_ = nullptr;
};
