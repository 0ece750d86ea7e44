#pragma once

#include <QColor>
#include <QLabel>
#include <cstdint>

// A caption label with its own text and background colour, in the desktop's GUI font.
class CColorLabel : public QLabel {
    Q_OBJECT

public:
    explicit CColorLabel(QWidget* parent = nullptr);
    explicit CColorLabel(const QString& text, QWidget* parent = nullptr);

    void SetLabelText(const QString& text);
    // Colours are 0x00BBGGRR.
    void SetLabelTextColour(std::uint32_t colour);
    void SetLabelBackColour(std::uint32_t colour);

    QColor LabelTextColour() const { return text_; }
    QColor LabelBackColour() const { return back_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor text_;
    QColor back_;
};
