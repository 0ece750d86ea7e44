#include "controls/ColorLabel.h"

#include "controls/ColorRef.h"

#include <QFontDatabase>
#include <QPainter>

CColorLabel::CColorLabel(QWidget* parent) : CColorLabel(QString(), parent) {}

CColorLabel::CColorLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), text_(palette().color(QPalette::WindowText)),
      back_(palette().color(QPalette::Button)) {
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, text_);
    setPalette(colours);
}

void CColorLabel::SetLabelText(const QString& text) {
    setText(text);
}

void CColorLabel::SetLabelTextColour(std::uint32_t colour) {
    text_ = controls::ColorFromRef(colour);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, text_);
    setPalette(colours);
    repaint();
}

void CColorLabel::SetLabelBackColour(std::uint32_t colour) {
    back_ = controls::ColorFromRef(colour);
    update();
}

void CColorLabel::paintEvent(QPaintEvent* event) {
    // Filled here rather than through the palette, so that a style sheet on the main
    // window cannot repaint the header band behind the caption.
    {
        QPainter painter(this);
        painter.fillRect(rect(), back_);
    }
    QLabel::paintEvent(event);
}
