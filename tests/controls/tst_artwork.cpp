/*
 * Checks the generated artwork by measuring pixels rather than comparing stored images. Measure
 * counts pixels with alpha of at least 128 and records their mean brightness and their largest
 * channel spread; the tool tests compare normal, highlighted and disabled looks with it. Other
 * tests cover sizes, transparent corners, distinct glyphs, arrow direction and null results for
 * unknown ids. Comparing cacheKey shows that artwork::Bitmap returns the very pixmap the specific
 * accessor gives.
 */
#include "controls/Artwork.h"

#include <QTest>

namespace {

struct Tally {
    int opaque = 0;
    double brightness = 0; // mean over opaque pixels
    int maxChroma = 0;     // largest channel spread of an opaque pixel
};

Tally Measure(const QImage& source) {
    // Converting to ARGB32 first means pixelColor reports alpha the same way whatever format the
    // source had.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Tally tally;
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128)
                continue;
            ++tally.opaque;
            // For a pixel (200, 100, 50), brightness adds 116.67 and the spread is 200 - 50 = 150.
            sum += (c.red() + c.green() + c.blue()) / 3.0;
            const int spread =
                std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            tally.maxChroma = std::max(tally.maxChroma, spread);
        }
    tally.brightness = tally.opaque > 0 ? sum / tally.opaque : 0;
    return tally;
}

} // namespace

class TestArtwork : public QObject {
    Q_OBJECT

private slots:
    void toolLooks_data() {
        QTest::addColumn<int>("normal");
        QTest::addColumn<int>("highlight");
        QTest::addColumn<int>("disabled");
        // A disabled id of 0 marks a tool that has no disabled look; that check is skipped.
        QTest::newRow("add") << 198 << 199 << 0;
        QTest::newRow("delete") << 200 << 201 << 202;
        QTest::newRow("call") << 203 << 205 << 204;
        QTest::newRow("email") << 206 << 208 << 207;
        QTest::newRow("exit") << 209 << 210 << 0;
        QTest::newRow("find") << 211 << 212 << 219;
        QTest::newRow("print") << 253 << 255 << 254;
    }
    void toolLooks() {
        QFETCH(int, normal);
        QFETCH(int, highlight);
        QFETCH(int, disabled);
        const QPixmap plain = artwork::ToolBitmap(normal);
        const QPixmap bright = artwork::ToolBitmap(highlight);
        QCOMPARE(plain.deviceIndependentSize().toSize(), QSize(24, 24));
        QCOMPARE(bright.deviceIndependentSize().toSize(), QSize(24, 24));
        const Tally plainTally = Measure(plain.toImage());
        const Tally brightTally = Measure(bright.toImage());
        // 24 * 24 / 5 is 115 in integer division, so at least 116 opaque pixels are needed.
        QVERIFY2(plainTally.opaque > 24 * 24 / 5, "the glyph covers a fair part of its square");
        QCOMPARE(plain.toImage().pixelColor(0, 0).alpha(), 0);
        QVERIFY2(brightTally.brightness > plainTally.brightness, "highlight is brighter");
        if (disabled != 0) {
            const QPixmap grey = artwork::ToolBitmap(disabled);
            QCOMPARE(grey.deviceIndependentSize().toSize(), QSize(24, 24));
            const Tally greyTally = Measure(grey.toImage());
            QVERIFY(greyTally.opaque > 0);
            // A spread of at most 8 in every opaque pixel leaves it near grey. The normal look
            // must exceed 40 somewhere.
            QVERIFY2(greyTally.maxChroma <= 8, "disabled is grey");
            QVERIFY2(plainTally.maxChroma > 40, "normal has colour");
        }
        // An equal cacheKey means both calls give the same pixmap.
        QCOMPARE(artwork::Bitmap(normal).cacheKey(), plain.cacheKey());
    }

    void toolGlyphsDiffer() {
        const int ids[] = {198, 200, 203, 206, 209, 211, 253};
        // Only pairs with a < b are compared, so each of the 21 pairs of the seven ids is checked
        // once.
        for (int a : ids)
            for (int b : ids)
                if (a < b)
                    QVERIFY2(artwork::ToolBitmap(a).toImage() != artwork::ToolBitmap(b).toImage(),
                             qPrintable(QStringLiteral("%1 and %2").arg(a).arg(b)));
    }

    void unknownIdsGiveNothing() {
        QVERIFY(artwork::ToolBitmap(197).isNull());
        QVERIFY(artwork::ToolBitmap(215).isNull());
        QVERIFY(artwork::Bitmap(1).isNull());
        QVERIFY(artwork::NavigationIcon(153).isNull());
        QVERIFY(artwork::ListBitmap(238).isNull());
        QVERIFY(artwork::AppIcon(129).isNull());
    }

    void navigationArrowsPoint_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("down");
        QTest::newRow("next") << 154 << true;
        QTest::newRow("previous") << 155 << false;
    }
    void navigationArrowsPoint() {
        QFETCH(int, id);
        QFETCH(bool, down);
        const QImage icon = artwork::NavigationIcon(id).toImage();
        QCOMPARE(icon.size(), QSize(16, 16));
        // A triangle is widest at its base: the heavier half is the one it points away from.
        int top = 0, bottom = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                (y < 8 ? top : bottom) += icon.pixelColor(x, y).alpha();
        QCOMPARE(top > bottom, down);
    }

    void listBitmapsHaveTransparentGround_data() {
        QTest::addColumn<int>("id");
        QTest::newRow("group") << 236;
        QTest::newRow("entry") << 237;
    }
    void listBitmapsHaveTransparentGround() {
        QFETCH(int, id);
        const QImage bitmap = artwork::ListBitmap(id).toImage();
        QCOMPARE(bitmap.size(), QSize(16, 15));
        QCOMPARE(bitmap.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(bitmap.pixelColor(15, 14).alpha(), 0);
        // 16 * 15 / 3 = 80, so more than 80 opaque pixels are needed.
        QVERIFY(Measure(bitmap).opaque > 16 * 15 / 3);
        QCOMPARE(artwork::Bitmap(id).cacheKey(), artwork::ListBitmap(id).cacheKey());
    }

    void aboutPictureAndIcons() {
        const QPixmap about = artwork::AboutPicture();
        QCOMPARE(about.size(), QSize(64, 64));
        // More than 2048 opaque pixels, half the 64 by 64 square.
        QVERIFY(Measure(about.toImage()).opaque > 64 * 64 / 2);
        QCOMPARE(artwork::Bitmap(215).cacheKey(), about.cacheKey());
        for (int id : {128, 214}) {
            const QIcon icon = artwork::AppIcon(id);
            QVERIFY(!icon.isNull());
            const QList<QSize> sizes = icon.availableSizes();
            // Each icon must offer all four square sizes.
            for (int edge : {16, 32, 48, 256})
                QVERIFY2(sizes.contains(QSize(edge, edge)), qPrintable(QString::number(edge)));
        }
    }
};

QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
