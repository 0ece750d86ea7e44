#include "note/NoteLayout.h"

#include <QGuiApplication>

namespace notelook {

QFont TextFont() {
    // The desktop's usual size, so that measuring and drawing agree on it.
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    return font;
}

QFont LinkFont() {
    QFont font = TextFont();
    font.setUnderline(true);
    return font;
}

} // namespace notelook

CNoteLayout LayOutNote(const note::CNoteText& text, const QFontMetrics& font,
                       const QFontMetrics& linkFont) {
    using namespace notelook;
    constexpr int kTop = Qt::AlignLeft | Qt::AlignTop;
    CNoteLayout layout;
    layout.drawn = text.body;
    // The body is broken only at its own line ends; its widest line is the note's width.
    const QRect body = font.boundingRect(QRect(kMargin, kMargin, 0, 0), kTop, text.body);
    QRect t(kMargin, kMargin, body.width(), body.height());
    if (text.link) {
        layout.link = QRect(kMargin, t.bottom() + 1, linkFont.horizontalAdvance(note::kLinkMeasure),
                            linkFont.height());
        t.setHeight(t.height() + layout.link.height());
        layout.drawn += u'\n';
    }
    if (!text.note.isEmpty()) {
        layout.drawn += text.note;
        const QRect wrapped = font.boundingRect(QRect(kMargin, kMargin, t.width(), 0x7FFFFF),
                                                kTop | Qt::TextWordWrap, layout.drawn);
        // A word wider than the body still shows whole.
        t = QRect(kMargin, kMargin, std::max(t.width(), wrapped.width()), wrapped.height());
    }
    layout.text = t;
    layout.window = QSize(t.width() + kExtraWidth, t.height() + kExtraHeight);
    return layout;
}
