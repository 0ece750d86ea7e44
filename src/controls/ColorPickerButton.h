#pragma once

#include <QAbstractButton>
#include <cstdint>

class CColorPalette;
class CColorPopupDlg;

namespace platform {
class Prompter;
}

// A push button showing a colour swatch and a small drop-down arrow. A click opens the
// palette popup under it; the colour taken there becomes the button's. The owner
// reads the colour when it needs it, or follows colorChosen to redraw at once.
class CColorPickerButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit CColorPickerButton(platform::Prompter& prompter, QWidget* parent = nullptr);
    // The palette the popup offers; the process's shared one unless a test gives its own.
    CColorPickerButton(platform::Prompter& prompter, CColorPalette& palette,
                       QWidget* parent = nullptr);
    ~CColorPickerButton() override;

    // 0x00BBGGRR; white until the owner sets another.
    std::uint32_t Color() const { return colour_; }
    void SetColor(std::uint32_t colour);

    // The popup, once the button has been clicked; null before.
    CColorPopupDlg* Popup() const { return popup_; }

    QSize sizeHint() const override;

signals:
    // A colour was taken in the popup (also the one the button already had).
    void colorChosen(std::uint32_t colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnClicked();

    platform::Prompter& prompter_;
    CColorPalette& palette_;
    std::uint32_t colour_ = 0xFFFFFF;
    CColorPopupDlg* popup_ = nullptr;
};
