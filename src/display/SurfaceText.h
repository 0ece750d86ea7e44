#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

// Text laid out the way the card asks for it: one line, lines at the text's own
// breaks, or those lines wrapped to a width. Measuring and drawing share one layout,
// so text always fits the box it was measured for. Every line is one font height tall.
class CSurfaceText {
public:
    enum class Mode { SingleLine, MultiLine, WordWrap };

    CSurfaceText(const QString& text, const QFont& font, Mode mode, int wrapWidth);

    QSize Size() const { return size_; }
    // Draws with the painter's pen, top-left at origin; the caller clips.
    void Draw(QPainter& painter, QPoint origin) const;
    // The rectangles the lines cover, for an opaque background.
    std::vector<QRect> LineRects(QPoint origin) const;

    // "\r\n", "\n" and a lone "\r" each end a line.
    static QStringList SplitLines(const QString& text);

private:
    struct Paragraph {
        std::unique_ptr<QTextLayout> layout;
        // Without a layout, one line of text laid out when drawn.
        QString line;
    };

    QFont font_;
    std::vector<Paragraph> paragraphs_;
    // Where each paragraph ends, from the top; rising.
    std::vector<int> bottoms_;
    std::vector<QRect> lines_;
    QSize size_;
};
