// Bitmaps the shipped library never meets, fed to its card painter directly.

#include "CardDrawing.h"
#include "CardPainter.h"

#include <QTest>
#include <array>

using namespace orvtest;

namespace {

// Two-entry palette for the hand-made bitmaps, so the only valid pixel indices are 0 and 1.
constexpr std::array<DisplayColor, 2> kPalette = {0x00C0C0C0, 0x00000000};
// 200 zero bytes: one index per pixel of a 20 by 10 bitmap, all pointing at the palette's first
// entry.
constexpr std::array<std::uint8_t, 20 * 10> kBlankPixels{};
// Pixels for a 2 by 2 bitmap; the index 2 points past the end of the two-entry palette.
constexpr std::array<std::uint8_t, 4> kStrayIndex = {0, 1, 2, 0};

struct Painted {
    CardDrawing drawing;
    CardInput input;
};

// Paints a fixed "Ann Lee" card straight through PaintCard with the given button bitmap instead of
// the library's own, and leaves the recorded surface, host calls and result in painted.
void Paint(const displayer::BitmapResource& buttons, Painted& painted) {
    painted.input.firstName = "Ann";
    painted.input.lastName = "Lee";
    const CardRecords records(painted.input);
    CardDrawing& d = painted.drawing;
    d.result = displayer::PaintCard(d.surface, records.texts, records.style, records.layout, d.host,
                                    buttons);
}

} // namespace

// Lets the bitmap struct serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(displayer::BitmapResource)

class TestDisplayerFaults : public QObject {
    Q_OBJECT

private slots:
    void unusableBitmap_data();
    void unusableBitmap();
    void buttonsTakeTheBitmapsOwnWidth();
};

// Each row breaks one check the painter must make before drawing: positive width and height, at
// least width times height pixel bytes (199 is one short of 20 * 10), non-null pixels and palette,
// and every index inside the palette.
void TestDisplayerFaults::unusableBitmap_data() {
    QTest::addColumn<displayer::BitmapResource>("buttons");
    const auto* pixels = kBlankPixels.data();
    const auto* palette = kPalette.data();
    QTest::newRow("no width") << displayer::BitmapResource{0, 10, pixels, 0, palette, 2};
    QTest::newRow("negative height") << displayer::BitmapResource{20, -10, pixels, 200, palette, 2};
    QTest::newRow("fewer pixels than its size")
        << displayer::BitmapResource{20, 10, pixels, 199, palette, 2};
    QTest::newRow("no pixels") << displayer::BitmapResource{20, 10, nullptr, 200, palette, 2};
    QTest::newRow("no palette") << displayer::BitmapResource{20, 10, pixels, 200, nullptr, 0};
    QTest::newRow("index past the palette")
        << displayer::BitmapResource{2, 2, kStrayIndex.data(), 4, palette, 2};
}

// The box is shown and the card is drawn without buttons: their areas collapse at
// the right edge and the title may use the whole bar.
void TestDisplayerFaults::unusableBitmap() {
    QFETCH(displayer::BitmapResource, buttons);
    Painted painted;
    Paint(buttons, painted);
    const CardDrawing& d = painted.drawing;

    // One alert for the whole paint, not one per button.
    QCOMPARE(d.host.alerts.size(), std::size_t(1));
    QCOMPARE(QByteArray::fromStdString(d.host.alerts[0].text), "Can't load bitmap");
    QCOMPARE(QByteArray::fromStdString(d.host.alerts[0].caption), "orvdisplay");
    QVERIFY(d.surface.bitmaps.empty());
    // With no usable bitmap the areas start at 200, the title's right edge, and step by 16: 200,
    // 216, 232.
    QCOMPARE(d.result.restoreArea, (DisplayRect{200, 0, 168, 19}));
    QCOMPARE(d.result.maximizeArea, (DisplayRect{216, 0, 184, 19}));
    QCOMPARE(d.result.closeArea, (DisplayRect{232, 0, 200, 19}));
    QCOMPARE(d.surface.texts.at(0).rect, (DisplayRect{3, 0, 200, 19}));
    QCOMPARE(QByteArray::fromStdString(d.surface.texts.at(1).text), "Ann Lee");
    // A failed bitmap still leaves the window moved exactly once.
    QCOMPARE(d.host.moves.size(), std::size_t(1));
    QVERIFY(d.surface.Faults().empty());
}

// The painter places the buttons from the width of the bitmap it is handed, not from a fixed size.
void TestDisplayerFaults::buttonsTakeTheBitmapsOwnWidth() {
    Painted painted;
    Paint({20, 10, kBlankPixels.data(), kBlankPixels.size(), kPalette.data(), kPalette.size()},
          painted);
    const CardDrawing& d = painted.drawing;

    QVERIFY(d.host.alerts.empty());
    QCOMPARE(d.surface.bitmaps.size(), std::size_t(1));
    // 180 is the right edge 200 minus the bitmap's 20 pixel width; the areas then start at 180,
    // 196 and 212, and the title stops at 180.
    QCOMPARE(d.surface.bitmaps[0].x, 180);
    QCOMPARE(d.surface.bitmaps[0].width, 20);
    QCOMPARE(d.surface.bitmaps[0].height, 10);
    QCOMPARE(d.result.restoreArea, (DisplayRect{180, 0, 168, 19}));
    QCOMPARE(d.result.maximizeArea, (DisplayRect{196, 0, 184, 19}));
    QCOMPARE(d.result.closeArea, (DisplayRect{212, 0, 200, 19}));
    QCOMPARE(d.surface.texts.at(0).rect, (DisplayRect{3, 0, 180, 19}));
}

QTEST_GUILESS_MAIN(TestDisplayerFaults)
#include "tst_displayerfaults.moc"
