/*
 * Draws a fixed-size sample of the card in the settings dialog. The setters store the colours or
 * the font face and call update(), and paintEvent then fills the area below the inset with the
 * background and draws the name and the underlined link text in SampleFont at NamePosition and
 * LinkPosition. The gap between the two lines comes from the widget's own font, while the text
 * itself is drawn in the sample font.
 */
#include "settings/SettingsPreview.h"

#include "controls/ColorRef.h"

#include <QApplication>
#include <QPainter>

CSettingsPreview::CSettingsPreview(QWidget* parent) : QWidget(parent) {}

void CSettingsPreview::SetColours(std::uint32_t background, std::uint32_t text,
                                  std::uint32_t link) {
    background_ = background;
    text_ = text;
    link_ = link;
    update();
}

void CSettingsPreview::SetFontFace(const QString& face) {
    face_ = face;
    update();
}

QFont CSettingsPreview::SampleFont() const {
    // Starting from the application font keeps the system's size. The family is replaced only when
    // a face was set, and weight, italic and underline are reset so that no style of the
    // application font reaches the sample.
    QFont font(QApplication::font());
    if (!face_.isEmpty())
        font.setFamilies({face_});
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    return font;
}

QPoint CSettingsPreview::NamePosition() const {
    return {5, kTopInset + 5};
}

QPoint CSettingsPreview::LinkPosition() const {
    // One line of the widget's own font lower, as the sample always was.
    const QFontMetrics system(font());
    // Example: a widget font of height 13 and leading 2 puts the link at (5, 7 + 5 + 15) = (5,
    // 27).
    return NamePosition() + QPoint(0, system.height() + system.leading());
}

QSize CSettingsPreview::sizeHint() const {
    return {116, 60};
}

void CSettingsPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The top kTopInset rows stay unpainted so that the frame's line shows there; the clip keeps
    // long text inside the filled area.
    const QRect area = rect().adjusted(0, kTopInset, 0, 0);
    painter.fillRect(area, controls::ColorFromRef(background_));
    painter.setClipRect(area);

    QFont font = SampleFont();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    painter.setPen(controls::ColorFromRef(text_));
    // drawText takes a baseline, so the ascent is added to make the text's top sit at the
    // position.
    painter.drawText(NamePosition() + QPoint(0, metrics.ascent()), QStringLiteral("Orvanta"));

    // The link reuses the sample font with only the underline added, so the same metrics place it.
    font.setUnderline(true);
    painter.setFont(font);
    painter.setPen(controls::ColorFromRef(link_));
    painter.drawText(LinkPosition() + QPoint(0, metrics.ascent()), QStringLiteral("Link..."));
}
