#include "display/SurfaceText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {

// Wide enough to never wrap, small enough to keep the layout's arithmetic exact.
constexpr qreal kUnwrapped = 1.0e6;

} // namespace

QStringList CSurfaceText::SplitLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

CSurfaceText::CSurfaceText(const QString& text, const QFont& font, Mode mode, int wrapWidth) {
    const int lineHeight = QFontMetrics(font).height();
    QStringList paragraphs;
    if (mode == Mode::SingleLine) {
        QString line = text;
        line.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        paragraphs << line;
    } else {
        paragraphs = SplitLines(text);
    }

    QTextOption option;
    option.setWrapMode(mode == Mode::WordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                              : QTextOption::NoWrap);
    const qreal width = mode == Mode::WordWrap ? std::max(1, wrapWidth) : kUnwrapped;

    int y = 0;
    int widest = 0;
    for (const QString& paragraph : paragraphs) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            const int lineWidth = int(std::ceil(line.naturalTextWidth()));
            lines_.emplace_back(0, y, lineWidth, lineHeight);
            widest = std::max(widest, lineWidth);
            y += lineHeight;
        }
        layout->endLayout();
        paragraphs_.push_back(std::move(layout));
    }
    size_ = QSize(widest, y);
}

void CSurfaceText::Draw(QPainter& painter, QPoint origin) const {
    for (const auto& layout : paragraphs_)
        layout->draw(&painter, origin);
}

std::vector<QRect> CSurfaceText::LineRects(QPoint origin) const {
    std::vector<QRect> rects;
    rects.reserve(lines_.size());
    for (const QRect& line : lines_)
        rects.push_back(line.translated(origin));
    return rects;
}
