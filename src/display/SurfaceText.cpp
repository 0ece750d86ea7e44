#include "display/SurfaceText.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {

// Wide enough to never wrap, small enough to keep the layout's arithmetic exact.
constexpr qreal kUnwrapped = 1.0e6;

// Widths of single graphemes, measured once each per text.
class GraphemeWidths {
public:
    explicit GraphemeWidths(const QFont& font) : metrics_(font) {}

    qreal Of(QStringView grapheme) {
        if (grapheme.size() == 1)
            return metrics_.horizontalAdvance(grapheme.front());
        const QString key = grapheme.toString();
        const auto found = known_.constFind(key);
        if (found != known_.constEnd())
            return *found;
        return *known_.insert(key, metrics_.horizontalAdvance(key));
    }

private:
    QFontMetricsF metrics_;
    QHash<QString, qreal> known_;
};

struct Cut {
    qsizetype start; // in the word
    qreal width;     // of the piece before it
};

// Where a word wider than the line is cut into pieces that fit: the offsets, relative
// to the word, at which each following piece starts. The first line has indent taken.
std::vector<Cut> CutsOf(QStringView word, GraphemeWidths& widths, qreal width, qreal indent) {
    std::vector<Cut> cuts;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word.data(), word.size());
    qsizetype from = 0;
    qsizetype pieceFrom = 0;
    qreal used = indent;
    for (qsizetype to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary()) {
        const qreal advance = widths.Of(word.mid(from, to - from));
        // A piece holds at least one grapheme, however narrow the line.
        if (from > pieceFrom && used + advance > width) {
            cuts.push_back({from, used});
            used = 0;
            pieceFrom = from;
        }
        used += advance;
        from = to;
    }
    return cuts;
}

struct Piece {
    QString text;
    // A piece of a cut word is one line as it stands, this wide.
    bool oneLine;
    qreal width;
};

// Qt's own wrapping of a word wider than the line costs time by the square of the
// word's length, so such a word is cut here, in one pass, and each piece laid out on a
// line of its own, as Qt would have placed it: the text before the word ends its line,
// the word's last piece goes on with the text after it. Returns the text in pieces
// that each start a line.
std::vector<Piece> CutOverlongWords(const QString& paragraph, const QFont& font, qreal width) {
    const QFontMetricsF metrics(font);
    // A word this short fits whatever its letters.
    const qsizetype safeLength = metrics.maxWidth() > 0 ? qsizetype(width / metrics.maxWidth()) : 0;
    GraphemeWidths widths(font);
    std::vector<Piece> pieces;
    qsizetype pieceStart = 0;
    qsizetype at = 0;
    const qsizetype size = paragraph.size();
    while (at < size) {
        while (at < size && paragraph.at(at).isSpace())
            ++at;
        const qsizetype wordStart = at;
        while (at < size && !paragraph.at(at).isSpace())
            ++at;
        const QStringView word = QStringView(paragraph).mid(wordStart, at - wordStart);
        if (word.size() <= safeLength)
            continue;
        // Blanks alone before the word stay on its first line.
        bool blanksOnly = true;
        for (qsizetype i = pieceStart; i < wordStart && blanksOnly; ++i)
            blanksOnly = paragraph.at(i).isSpace();
        const qreal indent =
            blanksOnly && wordStart > pieceStart
                ? metrics.horizontalAdvance(paragraph.mid(pieceStart, wordStart - pieceStart))
                : 0;
        const std::vector<Cut> cuts = CutsOf(word, widths, width, indent);
        if (cuts.empty())
            continue;
        qsizetype cut = blanksOnly ? pieceStart : wordStart;
        if (cut > pieceStart)
            pieces.push_back({paragraph.mid(pieceStart, cut - pieceStart), false, 0});
        for (const Cut& next : cuts) {
            const qsizetype end = wordStart + next.start;
            pieces.push_back({paragraph.mid(cut, end - cut), true, next.width});
            cut = end;
        }
        pieceStart = cut;
    }
    pieces.push_back({paragraph.mid(pieceStart), false, 0});
    return pieces;
}

} // namespace

QStringList CSurfaceText::SplitLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

CSurfaceText::CSurfaceText(const QString& text, const QFont& font, Mode mode, int wrapWidth)
    : font_(font) {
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
    std::vector<Piece> pieces;
    for (QString& paragraph : paragraphs) {
        if (mode == Mode::WordWrap) {
            std::vector<Piece> cut = CutOverlongWords(paragraph, font, width);
            std::move(cut.begin(), cut.end(), std::back_inserter(pieces));
        } else {
            pieces.push_back({std::move(paragraph), false, 0});
        }
    }

    for (Piece& piece : pieces) {
        if (piece.oneLine) {
            // Laid out only when it shows: a word of a million letters is a great many
            // lines, of which a screen shows a few.
            const int lineWidth = int(std::ceil(piece.width));
            lines_.emplace_back(0, y, lineWidth, lineHeight);
            widest = std::max(widest, lineWidth);
            y += lineHeight;
            paragraphs_.push_back({nullptr, std::move(piece.text)});
            bottoms_.push_back(y);
            continue;
        }
        auto layout = std::make_unique<QTextLayout>(piece.text, font);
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
        paragraphs_.push_back({std::move(layout), QString()});
        bottoms_.push_back(y);
    }
    size_ = QSize(widest, y);
}

void CSurfaceText::Draw(QPainter& painter, QPoint origin) const {
    // Only what can show is drawn, so a long note costs no more than a short one.
    QRectF visible = painter.window();
    if (painter.hasClipping())
        visible &= painter.clipBoundingRect();
    const qreal top = visible.top() - origin.y();
    const qreal bottom = visible.bottom() - origin.y();
    const auto first = std::upper_bound(bottoms_.begin(), bottoms_.end(), top);
    for (auto at = first; at != bottoms_.end(); ++at) {
        const std::size_t index = std::size_t(at - bottoms_.begin());
        const qreal paragraphTop = index == 0 ? 0 : bottoms_[index - 1];
        if (paragraphTop > bottom)
            break;
        const Paragraph& paragraph = paragraphs_[index];
        if (paragraph.layout) {
            paragraph.layout->draw(&painter, origin);
            continue;
        }
        QTextLayout line(paragraph.line, font_);
        line.beginLayout();
        QTextLine only = line.createLine();
        only.setLineWidth(kUnwrapped);
        only.setPosition(QPointF(0, paragraphTop));
        line.endLayout();
        line.draw(&painter, origin);
    }
}

std::vector<QRect> CSurfaceText::LineRects(QPoint origin) const {
    std::vector<QRect> rects;
    rects.reserve(lines_.size());
    for (const QRect& line : lines_)
        rects.push_back(line.translated(origin));
    return rects;
}
