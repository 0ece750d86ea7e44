// The drawing surface the display plug-in paints through: colours, frames, bitmaps,
// fonts and above all text, whose measure must match what is drawn.

#include "display/QtDrawSurface.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextLayout>
#include <QtMath>
#include <array>
#include <memory>

namespace {

// Pixels are compared with alpha masked off, so white is 0xFFFFFF.
constexpr QRgb kWhite = 0xFFFFFF;

// A white image with a surface on it, in a known base font.
struct Canvas {
    // The canvas is an RGB32 image filled white, with a 12-pixel DejaVu Sans base font so that
    // line heights are known. The surface is built on the painter, so the painter is made first.
    // TextCodec(page) sets how the byte strings given to the surface are decoded.
    explicit Canvas(QSize size = QSize(200, 120), CodePage page = CodePage::Utf8)
        : image(size, QImage::Format_RGB32) {
        image.fill(Qt::white);
        font.setFamilies({QStringLiteral("DejaVu Sans")});
        font.setPixelSize(12);
        painter = std::make_unique<QPainter>(&image);
        surface = std::make_unique<CQtDrawSurface>(*painter, TextCodec(page), font);
    }
    // The surface is dropped before the painter, and the painter before the image is returned.
    // This way no painting is still in progress on the image the test reads.
    QImage Finish() {
        surface.reset();
        painter.reset();
        return image;
    }

    QImage image;
    QFont font;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<CQtDrawSurface> surface;
};

// RGB32 keeps 0xFF in the top byte; masking it leaves a plain 0xRRGGBB value to compare.
QRgb At(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

// Whether anything but white lies outside box.
bool InkOutside(const QImage& image, const QRect& box) {
    // Scans the whole image. An empty box contains no point, so with QRect() every non-white pixel
    // counts as ink.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!box.contains(x, y) && At(image, x, y) != kWhite)
                return true;
    return false;
}

// QRect's right() and bottom() are inclusive, so the loops cover exactly the rectangle's pixels.
bool AnyInk(const QImage& image, const QRect& box) {
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (At(image, x, y) != kWhite)
                return true;
    return false;
}

} // namespace

// DisplayTextLayout is declared a metatype so it can be used as a QTest data column.
Q_DECLARE_METATYPE(DisplayTextLayout)

class TestQtDrawSurface : public QObject {
    Q_OBJECT

private slots:
    void colourHasRedInTheLowByte();
    void fillCoversRightAndBottomExclusive();
    void frameEdges();
    void bitmapAtNaturalSize();
    void badBitmapIsRefused_data();
    void badBitmapIsRefused();

    void lineBreaks_data();
    void lineBreaks();
    void wordWrapStaysInsideTheWidth();
    void overlongWordIsCutWhereItFills_data();
    void overlongWordIsCutWhereItFills();
    void onlyTheVisibleLinesOfALongTextAreDrawn();
    void textIsClippedToItsRectangle();
    void transparentBackground();
    void storeBytesAreDecoded();

    void fontsByFaceWithFallBack();
    void fontSelectionAndRelease();
};

// DisplayColor keeps red in the low byte, as 0x00BBGGRR. For example, 0x00FE7C00 gives red 0,
// green 0x7C = 124 and blue 0xFE = 254.
void TestQtDrawSurface::colourHasRedInTheLowByte() {
    QCOMPARE(ToQColor(0x000000FF), QColor(255, 0, 0));
    QCOMPARE(ToQColor(0x0000FF00), QColor(0, 255, 0));
    QCOMPARE(ToQColor(0x00FE7C00), QColor(0, 124, 254));
}

// The rectangle is left, top, right, bottom with right and bottom exclusive. {10, 20, 30, 25}
// fills x 10..29 and y 20..24, which is QRect(10, 20, 20, 5).
void TestQtDrawSurface::fillCoversRightAndBottomExclusive() {
    Canvas canvas;
    canvas.surface->Fill({10, 20, 30, 25}, 0x000000FF);
    const QImage image = canvas.Finish();
    QCOMPARE(At(image, 10, 20), QRgb(0xFF0000));
    QCOMPARE(At(image, 29, 24), QRgb(0xFF0000));
    QCOMPARE(At(image, 30, 24), kWhite);
    QCOMPARE(At(image, 29, 25), kWhite);
    QVERIFY(!InkOutside(image, QRect(10, 20, 20, 5)));
}

// The frame is one pixel wide. The first colour, red here, draws the top and left edges, and the
// second, blue, draws the bottom and right ones at x 49 and y 39, inside the exclusive edges.
void TestQtDrawSurface::frameEdges() {
    Canvas canvas;
    canvas.surface->Fill({0, 0, 200, 120}, 0x00808080);
    canvas.surface->Frame({10, 10, 50, 40}, 0x000000FF, 0x00FF0000);
    const QImage image = canvas.Finish();
    QCOMPARE(At(image, 30, 10), QRgb(0xFF0000)); // top
    QCOMPARE(At(image, 10, 25), QRgb(0xFF0000)); // left
    QCOMPARE(At(image, 30, 39), QRgb(0x0000FF)); // bottom
    QCOMPARE(At(image, 49, 25), QRgb(0x0000FF)); // right
    QCOMPARE(At(image, 30, 25), QRgb(0x808080)); // inside untouched
    QCOMPARE(At(image, 50, 25), QRgb(0x808080)); // right is exclusive
}

void TestQtDrawSurface::bitmapAtNaturalSize() {
    // Palette indexes for a 3x2 bitmap, row by row. The first row, 0 1 2, is red, green and blue.
    // In the second row, index 7 lies past the three-entry palette and is drawn black.
    const std::array<std::uint8_t, 6> pixels = {0, 1, 2, 2, 1, 7};
    const std::array<DisplayColor, 3> palette = {0x000000FF, 0x0000FF00, 0x00FF0000};
    Canvas canvas;
    QVERIFY(canvas.surface->PutBitmap(5, 7, {3, 2, pixels.data(), palette.data(), 3}));
    const QImage image = canvas.Finish();
    QCOMPARE(At(image, 5, 7), QRgb(0xFF0000));
    QCOMPARE(At(image, 6, 7), QRgb(0x00FF00));
    QCOMPARE(At(image, 7, 7), QRgb(0x0000FF));
    QCOMPARE(At(image, 5, 8), QRgb(0x0000FF));
    QCOMPARE(At(image, 7, 8), QRgb(0x000000)); // index past the palette
    QVERIFY(!InkOutside(image, QRect(5, 7, 3, 2)));
}

// Each row breaks one rule the surface checks: a positive width and height, pixels present, and a
// palette size from 1 to 256.
void TestQtDrawSurface::badBitmapIsRefused_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("withPixels");
    QTest::addColumn<int>("paletteSize");
    QTest::newRow("zero width") << 0 << 2 << true << 3;
    QTest::newRow("negative height") << 3 << -2 << true << 3;
    QTest::newRow("no pixels") << 3 << 2 << false << 3;
    QTest::newRow("empty palette") << 3 << 2 << true << 0;
    QTest::newRow("palette over 256") << 3 << 2 << true << 257;
}

void TestQtDrawSurface::badBitmapIsRefused() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, withPixels);
    QFETCH(int, paletteSize);
    const std::array<std::uint8_t, 6> pixels = {};
    const std::array<DisplayColor, 257> palette = {};
    Canvas canvas;
    QVERIFY(!canvas.surface->PutBitmap(
        0, 0, {width, height, withPixels ? pixels.data() : nullptr, palette.data(), paletteSize}));
    // A refused bitmap must leave the canvas all white; with an empty box any ink fails the check.
    QVERIFY(!InkOutside(canvas.Finish(), QRect()));
}

// LF, CR LF and a lone CR each make one break, and a trailing break adds an empty line. So
// "Ann\r\n\r\nLee\n" is Ann, blank, Lee, blank: 4 lines. Empty text still measures one line,
// SingleLine ignores breaks, and WordWrap keeps them.
void TestQtDrawSurface::lineBreaks_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<DisplayTextLayout>("layout");
    QTest::addColumn<int>("lines");
    const auto multi = DisplayTextLayout::MultiLine;
    QTest::newRow("one line") << QByteArray("Ann Lee") << multi << 1;
    QTest::newRow("LF") << QByteArray("Ann\nLee") << multi << 2;
    QTest::newRow("CR LF is one break") << QByteArray("Ann\r\nLee") << multi << 2;
    QTest::newRow("lone CR") << QByteArray("Ann\rLee") << multi << 2;
    QTest::newRow("blank lines count") << QByteArray("Ann\r\n\r\nLee\n") << multi << 4;
    QTest::newRow("empty text") << QByteArray("") << multi << 1;
    QTest::newRow("single line ignores breaks")
        << QByteArray("Ann\r\nLee\nX") << DisplayTextLayout::SingleLine << 1;
    QTest::newRow("word wrap keeps breaks")
        << QByteArray("a\r\nb\nc") << DisplayTextLayout::WordWrap << 3;
}

void TestQtDrawSurface::lineBreaks() {
    QFETCH(QByteArray, text);
    QFETCH(DisplayTextLayout, layout);
    QFETCH(int, lines);
    Canvas canvas;
    const int lineHeight = QFontMetrics(canvas.font).height();
    // The width of 1000 is wider than any row's text, so only the explicit breaks add lines.
    const DisplaySize size = canvas.surface->Measure(text.constData(), layout, 1000);
    QCOMPARE(size.height, lines * lineHeight);
    // Drawn, the text stays in what it measured.
    canvas.surface->UseTransparentBackground();
    canvas.surface->PutText(text.constData(), {10, 10, 190, 110}, layout);
    const QImage image = canvas.Finish();
    // Drawn from (10, 10), the ink must stay in the measured size, widened by one pixel.
    QVERIFY(!InkOutside(image, QRect(10, 10, size.width + 1, size.height)));
}

void TestQtDrawSurface::wordWrapStaysInsideTheWidth() {
    // The text mixes ordinary words with a run of 120 x characters that has no place to break.
    Canvas canvas(QSize(300, 400));
    const QByteArray text = "Prefers e-mail for anything that can wait until the next morning, "
                            "and a word far too long for any card: " +
                            QByteArray(120, 'x');
    const int width = 120;
    const DisplaySize wrapped =
        canvas.surface->Measure(text.constData(), DisplayTextLayout::WordWrap, width);
    const DisplaySize single =
        canvas.surface->Measure(text.constData(), DisplayTextLayout::SingleLine, 0);
    // Wrapped, the text keeps within 120 pixels over at least five lines, while its single-line
    // width is over three times that. So wrapping really did take place.
    QVERIFY2(wrapped.width <= width, qPrintable(QString::number(wrapped.width)));
    QVERIFY(wrapped.height >= 5 * QFontMetrics(canvas.font).height());
    QVERIFY(single.width > 3 * width);

    canvas.surface->UseTransparentBackground();
    canvas.surface->PutText(text.constData(), {10, 10, 10 + width, 10 + wrapped.height},
                            DisplayTextLayout::WordWrap);
    const QImage image = canvas.Finish();
    // The bottom 14-pixel band of the wrapped box has ink, so the last wrapped line is drawn.
    QVERIFY(AnyInk(image, QRect(10, 10 + wrapped.height - 14, width, 14)));
    QVERIFY(!InkOutside(image, QRect(10, 10, width, wrapped.height)));
}

void TestQtDrawSurface::overlongWordIsCutWhereItFills_data() {
    QTest::addColumn<QString>("text");
    // 1500 m's is far wider than 100 pixels, so the word has to be cut across many lines; the rows
    // vary what surrounds it. The accents row mixes a precomposed letter with a letter followed by
    // a combining mark, so the cuts are compared with Qt's on characters made of two code points.
    const QString word(1500, QLatin1Char('m'));
    QTest::newRow("word alone") << word;
    QTest::newRow("after text") << QStringLiteral("Call ") + word;
    QTest::newRow("blanks before") << QStringLiteral("   ") + word;
    QTest::newRow("text follows") << word + QStringLiteral(" ok");
    QTest::newRow("short word follows") << word.left(1234) + QStringLiteral(" ok");
    QTest::newRow("between words") << QStringLiteral("a ") + word.left(700) + QStringLiteral(" b");
    QTest::newRow("mixed letters") << QStringLiteral("Note: ") + QString(900, QLatin1Char('i')) +
                                          QString(400, QLatin1Char('W')) + QStringLiteral(" end");
    QTest::newRow("accents") << QString(300, QChar(0x00E9)) +
                                    QStringLiteral("e\u0301").repeated(300);
}

// A word wider than the line breaks where Qt's own wrapping breaks it, on as many lines.
void TestQtDrawSurface::overlongWordIsCutWhereItFills() {
    QFETCH(QString, text);
    Canvas canvas(QSize(160, 120));
    const int width = 100;
    // Qt's own layout of the same text, in the same font at width 100 with
    // WrapAtWordBoundaryOrAnywhere, gives the expected number of lines.
    QTextLayout reference(text, canvas.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    reference.setTextOption(option);
    reference.beginLayout();
    int referenceLines = 0;
    for (QTextLine line = reference.createLine(); line.isValid(); line = reference.createLine())
        line.setLineWidth(width), ++referenceLines;
    reference.endLayout();

    const QByteArray bytes = text.toUtf8();
    const DisplaySize size =
        canvas.surface->Measure(bytes.constData(), DisplayTextLayout::WordWrap, width);
    const int lineHeight = QFontMetrics(canvas.font).height();
    QCOMPARE(size.height, referenceLines * lineHeight);
    QVERIFY2(size.width <= width, qPrintable(QString::number(size.width)));

    // Its last line is drawn too, inside the width.
    canvas.surface->UseTransparentBackground();
    // The rectangle is exactly as tall as the measured text, and its bottom sits at 10 + 2 *
    // lineHeight. So only the text's last two lines fall on the canvas, and the rest lies above it
    // at negative y.
    canvas.surface->PutText(
        bytes.constData(), {10, 10 + 2 * lineHeight - size.height, 10 + width, 10 + 2 * lineHeight},
        DisplayTextLayout::WordWrap);
    const QImage image = canvas.Finish();
    // The second visible band is the text's last line, and it must carry ink.
    QVERIFY(AnyInk(image, QRect(10, 10 + lineHeight, width, lineHeight)));
    // The check starts at y 0 because the earlier lines lie above the canvas.
    QVERIFY(!InkOutside(image, QRect(10, 0, width, 10 + 2 * lineHeight)));
}

void TestQtDrawSurface::onlyTheVisibleLinesOfALongTextAreDrawn() {
    // A note of many lines on a small window: its lines past the window are not drawn,
    // and those on it are, wherever the text begins.
    Canvas canvas(QSize(200, 60));
    const QByteArray line = "Line of the note\r\n";
    QByteArray text;
    // There are 20000 lines, each ending in CR LF, so the measured height passes 200000 pixels.
    for (int i = 0; i < 20000; ++i)
        text += line;
    const DisplaySize size =
        canvas.surface->Measure(text.constData(), DisplayTextLayout::WordWrap, 180);
    QVERIFY(size.height > 20000 * 10);
    canvas.surface->UseTransparentBackground();
    // The rectangle runs from -height/2 to height/2, so the canvas shows lines from the middle of
    // the text. The ink found there shows that lines well past the text's start are drawn.
    canvas.surface->PutText(text.constData(), {10, -size.height / 2, 190, size.height / 2},
                            DisplayTextLayout::WordWrap);
    const QImage image = canvas.Finish();
    QVERIFY(AnyInk(image, QRect(10, 0, 180, 60)));
}

void TestQtDrawSurface::textIsClippedToItsRectangle() {
    Canvas canvas;
    canvas.surface->UseTransparentBackground();
    canvas.surface->PutText("A title far longer than the bar it sits in", {20, 20, 80, 30},
                            DisplayTextLayout::SingleLine);
    // A rectangle with left equal to right is zero pixels wide, so this text leaves no ink.
    canvas.surface->PutText("nothing", {100, 100, 100, 110}, DisplayTextLayout::SingleLine);
    const QImage image = canvas.Finish();
    // The title is longer than the 60-pixel bar, so ink is found in the bar and nowhere outside
    // it.
    QVERIFY(AnyInk(image, QRect(20, 20, 60, 10)));
    QVERIFY(!InkOutside(image, QRect(20, 20, 60, 10)));
}

void TestQtDrawSurface::transparentBackground() {
    // A fresh surface paints behind its text, like a fresh device context.
    Canvas opaque;
    opaque.surface->Fill({0, 0, 200, 120}, 0x00000000);
    opaque.surface->UseTextColor(0x00FFFFFF);
    opaque.surface->PutText("Ann", {10, 10, 100, 40}, DisplayTextLayout::SingleLine);
    const QImage behind = opaque.Finish();
    // On a black fill with white text, pixel (10, 11) comes out white, from the background the
    // fresh surface paints behind its text.
    QCOMPARE(At(behind, 10, 11), kWhite);

    Canvas clear;
    clear.surface->Fill({0, 0, 200, 120}, 0x00000000);
    clear.surface->UseTransparentBackground();
    clear.surface->UseTextColor(0x000000FF);
    clear.surface->PutText("Ann", {10, 10, 100, 40}, DisplayTextLayout::SingleLine);
    const QImage image = clear.Finish();
    // With a transparent background the same pixel keeps the black fill, and the red text still
    // shows somewhere in the 30x15 area.
    QCOMPARE(At(image, 10, 11), QRgb(0));
    bool red = false;
    for (int y = 10; y < 25; ++y)
        for (int x = 10; x < 40; ++x)
            red = red || qRed(image.pixel(x, y)) > 128;
    QVERIFY(red);
}

void TestQtDrawSurface::storeBytesAreDecoded() {
    Canvas utf8;
    Canvas cp1252(QSize(200, 120), CodePage::Windows1252);
    // The same text, as UTF-8 bytes and as Windows-1252 bytes, is decoded by each surface's code
    // page, so both strings must measure the same.
    const DisplaySize a =
        utf8.surface->Measure("Jos\xC3\xA9 M\xC3\xBCller", DisplayTextLayout::SingleLine, 0);
    const DisplaySize b =
        cp1252.surface->Measure("Jos\xE9 M\xFCller", DisplayTextLayout::SingleLine, 0);
    QCOMPARE(a.width, b.width);
    // The width is Qt's fractional advance for the text, rounded up with qCeil.
    QCOMPARE(a.width,
             qCeil(QFontMetricsF(utf8.font).horizontalAdvance(QStringLiteral("José Müller"))));
}

// A face this machine has, found at run time: the test depends on no font of its own.
QString InstalledFace() {
    // Returns the first family that QFontInfo resolves to itself, so that asking for it gives that
    // face and no substitute. The list is empty if none does.
    for (const QString& family : QFontDatabase::families()) {
        QFont font;
        font.setFamilies({family});
        if (QFontInfo(font).family() == family)
            return family;
    }
    return {};
}

void TestQtDrawSurface::fontsByFaceWithFallBack() {
    const QString face = InstalledFace();
    QVERIFY2(!face.isEmpty(), "no font face resolves to itself");
    const QByteArray faceBytes = face.toUtf8();
    Canvas canvas;
    // The spec here asks for weight 700 and sets the field after it to 1; below, these come out as
    // QFont::Bold and underline. The second field, height, is 0 here.
    const DisplayFontId known =
        canvas.surface->MakeFont({faceBytes.constData(), 0, 700, 1, DisplayFontFamily::SansSerif});
    const DisplayFontId unknown = canvas.surface->MakeFont(
        {"No Such Face Anywhere", 0, 400, 0, DisplayFontFamily::SansSerif});
    const DisplayFontId sized = canvas.surface->MakeFont({"", 20, 400, 0, DisplayFontFamily::Any});
    QVERIFY(known && unknown && sized);
    // Each MakeFont returns a non-zero id, and the ids differ.
    QVERIFY(known != unknown && unknown != sized);

    canvas.surface->UseFont(known);
    const QFontInfo knownInfo(canvas.surface->SelectedFont());
    QCOMPARE(knownInfo.family(), face);
    QCOMPARE(canvas.surface->SelectedFont().weight(), QFont::Bold);
    QVERIFY(canvas.surface->SelectedFont().underline());

    canvas.surface->UseFont(unknown);
    const QFontInfo fallback(canvas.surface->SelectedFont());
    // A face that is not installed falls back to one that is, and weight 400 is not bold.
    QVERIFY(QFontDatabase::families().contains(fallback.family()));
    QVERIFY(!fallback.bold());
    // Measuring works in the face that stood in.
    QVERIFY(canvas.surface->Measure("Ann", DisplayTextLayout::SingleLine, 0).width > 0);

    canvas.surface->UseFont(sized);
    QCOMPARE(canvas.surface->SelectedFont().pixelSize(), 20);
    // The metrics follow the font now selected; at height 20 they match Qt's metrics for that
    // font.
    QCOMPARE(canvas.surface->Metrics().height,
             QFontMetrics(canvas.surface->SelectedFont()).height());
    // Height 0 is the base font's size.
    canvas.surface->UseFont(unknown);
    QCOMPARE(canvas.surface->SelectedFont().pixelSize(), 12);
}

void TestQtDrawSurface::fontSelectionAndRelease() {
    Canvas canvas;
    const DisplayFontMetrics base = canvas.surface->Metrics();
    QCOMPARE(base.height, QFontMetrics(canvas.font).height());
    const DisplayFontId big = canvas.surface->MakeFont({"", 30, 400, 0, DisplayFontFamily::Any});

    // UseFont returns the id that was selected before, and the surface's own font has an id of its
    // own.
    const DisplayFontId previous = canvas.surface->UseFont(big);
    QVERIFY2(previous != 0, "the surface's own font can be put back");
    QVERIFY(canvas.surface->Metrics().height > base.height);
    // Selecting 0 or an unknown id returns 0 and leaves the current font selected, as the
    // unchanged height shows.
    QCOMPARE(canvas.surface->UseFont(0), 0);
    QCOMPARE(canvas.surface->UseFont(12345), 0);
    QVERIFY(canvas.surface->Metrics().height > base.height);

    const std::size_t fonts = canvas.surface->FontCount();
    canvas.surface->DropFont(big); // selected: kept
    QCOMPARE(canvas.surface->FontCount(), fonts);
    // Putting the surface's own font back returns big and restores the base height. Once big is no
    // longer selected, dropping it removes one font.
    QCOMPARE(canvas.surface->UseFont(previous), big);
    QCOMPARE(canvas.surface->Metrics().height, base.height);
    canvas.surface->DropFont(big);
    QCOMPARE(canvas.surface->FontCount(), fonts - 1);
    canvas.surface->DropFont(previous); // the surface's own font stays
    QCOMPARE(canvas.surface->FontCount(), fonts - 1);
}

QTEST_MAIN(TestQtDrawSurface)
#include "tst_qtdrawsurface.moc"
