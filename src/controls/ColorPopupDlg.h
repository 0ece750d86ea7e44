#pragma once

#include <QDialog>
#include <optional>

class CColorPalette;
class CColorPickerButton;
class QAbstractButton;

namespace platform {
class Prompter;
}

// The small window a colour picker opens under itself: twenty cells of the shared
// palette and "Other...". A cell click takes that
// colour; a press outside the window dismisses it.
class CColorPopupDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kIdDialog = 5100;
    // The twenty cells are numbered on from the first.
    static constexpr int kIdFirstCell = 5101;
    static constexpr int kIdOther = 5121;

    CColorPopupDlg(CColorPickerButton* button, platform::Prompter& prompter,
                   CColorPalette& palette);

    // Shows the popup at its button until a colour is taken or the popup is
    // dismissed. The palette cell taken, or nothing.
    std::optional<int> Run();

    // A cell or "Other..." by its control number.
    QAbstractButton* Control(int id) const;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The end of one showing that asks for the colour chooser.
    static constexpr int kOtherRequested = 2;

    void OnCell(int cell);
    void Place();

    CColorPickerButton* button_;
    platform::Prompter& prompter_;
    CColorPalette& palette_;
    int chosen_ = -1;
};
