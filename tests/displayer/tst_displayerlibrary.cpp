// The built library as a whole: what it exports, its bitmap, its result texts, and
// that it keeps nothing between calls, even when the host repaints inside one.

#include "CardDrawing.h"
#include "DisplayerLibrary.h"

#include <QTest>
#include <cstring>
#include <set>

using namespace orvtest;

namespace {

// Colour of the one-pixel columns that separate the three button faces in the library's bitmap.
constexpr DisplayColor kSeparatorBlue = 0x00F40000;

// Compares every result field; creator and comments are compared as C strings, by their text.
bool SameResult(const DisplayResult& a, const DisplayResult& b) {
    return a.closeArea == b.closeArea && a.maximizeArea == b.maximizeArea &&
           a.restoreArea == b.restoreArea && a.linkArea == b.linkArea &&
           std::strcmp(a.creator, b.creator) == 0 && std::strcmp(a.comments, b.comments) == 0 &&
           a.pictureLeft == b.pictureLeft && a.pictureTop == b.pictureTop;
}

// Fills most fields, including a picture, so that repeated paints of this card exercise texts,
// link and picture placement.
CardInput FullCard() {
    CardInput input;
    input.firstName = "Ann";
    input.lastName = "Lee";
    input.companyName = "Acme";
    input.workPhone = "555-1234";
    input.country = "USA";
    input.homepage = "acme.example";
    input.note = "call after five";
    input.picture = "/pictures/ann.bmp";
    input.pictureWidth = 64;
    input.pictureHeight = 48;
    return input;
}

} // namespace

class TestDisplayerLibrary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void exportsOnlyDrawDisplay();
    void buttonsBitmap();
    void resultTexts();
    void repaintInsideMove_data();
    void repaintInsideMove();
    void keepsNothingBetweenCalls();
    void surfaceRefusingTheBitmap();
};

// Stops the whole run, showing the loader's error, if the library or its DrawDisplay entry cannot
// be reached.
void TestDisplayerLibrary::initTestCase() {
    const auto& library = DisplayerLibrary::Instance();
    QVERIFY2(library.Draw(), library.Error().c_str());
}

void TestDisplayerLibrary::exportsOnlyDrawDisplay() {
    std::string error;
    const auto symbols = DefinedDynamicSymbols(DisplayerLibrary::Path(), &error);
    QVERIFY2(error.empty(), error.c_str());
    QStringList names;
    for (const std::string& name : symbols)
        names << QString::fromStdString(name);
    // The defined dynamic symbols must be exactly this one name, so no helper leaks out of the
    // library.
    QCOMPARE(names, QStringList{"DrawDisplay"});
    // Under its plain name, so other displayers need no C++ name mangling.
    QVERIFY(!DisplayerLibrary::Instance().Symbol("_Z11DrawDisplay"));
}

void TestDisplayerLibrary::buttonsBitmap() {
    CardDrawing d;
    // A default, empty card is enough because the buttons bitmap does not depend on the card's
    // contents.
    DrawCard(CardInput(), d);
    QCOMPARE(d.surface.bitmaps.size(), std::size_t(1));
    const RecordedBitmap& bitmap = d.surface.bitmaps[0];
    QCOMPARE(bitmap.width, 47);
    QCOMPARE(bitmap.height, 14);
    QVERIFY(!bitmap.palette.empty() && bitmap.palette.size() <= 256);

    // A column counts as a separator only when all 14 rows are blue; exactly columns 15 and 31
    // qualify, so 47 = 3 faces of 15 plus 2 separators.
    for (int x = 0; x < bitmap.width; ++x) {
        bool allBlue = true;
        for (int y = 0; y < bitmap.height; ++y)
            allBlue = allBlue && bitmap.ColorAt(x, y) == kSeparatorBlue;
        QVERIFY2(allBlue == (x == 15 || x == 31), qPrintable(QString("column %1").arg(x)));
    }

    // Three different faces on one light grey ground, each with a dark glyph.
    std::set<std::vector<DisplayColor>> faces;
    // Each face is the 15 by 14 block right of a separator, read row by row, so face[15 + 7] is
    // row 1, column 7.
    for (const int left : {0, 16, 32}) {
        std::vector<DisplayColor> face;
        int dark = 0;
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = left; x < left + 15; ++x) {
                const DisplayColor color = bitmap.ColorAt(x, y);
                face.push_back(color);
                // Pure black pixels count as the glyph; at least 10 are required so no face is
                // just ground.
                dark += color == 0;
            }
        QVERIFY2(dark >= 10, qPrintable(QString("face at %1").arg(left)));
        QCOMPARE(face[15 + 7], bitmap.ColorAt(1, 1)); // inside, near the top left corner
        faces.insert(face);
    }
    // Three entries in the set means no two faces are pixel-for-pixel the same.
    QCOMPARE(faces.size(), std::size_t(3));
    const DisplayColor ground = bitmap.ColorAt(1, 1);
    QVERIFY(ground != kSeparatorBlue);
    // Each of the three colour bytes must exceed 0xA0, which keeps the ground light.
    QVERIFY((ground & 0xFF) > 0xA0 && ((ground >> 8) & 0xFF) > 0xA0 && (ground >> 16) > 0xA0);
}

void TestDisplayerLibrary::resultTexts() {
    CardDrawing d;
    DrawCard(FullCard(), d);
    QCOMPARE(QByteArray(d.result.comments), "Default Displayer(v1.01)");
    // strnlen is bounded by the array, so creator < sizeof proves the terminator lies inside it,
    // and creator > 0 proves the text is not empty.
    const std::size_t creator = strnlen(d.result.creator, sizeof d.result.creator);
    QVERIFY(creator > 0);
    QVERIFY(creator < sizeof d.result.creator);
}

void TestDisplayerLibrary::repaintInsideMove_data() {
    QTest::addColumn<int>("maximized");
    QTest::newRow("normal") << 0;
    QTest::newRow("maximized") << 1;
}

// Moving the window repaints it at once, calling the library again from inside the
// move. The nested paint must ask for the same place, so the nesting ends, and the
// outer paint must carry on as if nothing had happened.
void TestDisplayerLibrary::repaintInsideMove() {
    QFETCH(int, maximized);
    CardInput input = FullCard();
    // Run once normal and once maximized, since the two states place the window differently.
    input.maximized = maximized;

    CardDrawing plain;
    DrawCard(input, plain);
    QCOMPARE(plain.host.moves.size(), std::size_t(1));

    CardDrawing outer;
    CardDrawing inner;
    int nested = 0;
    // Only the first move re-enters the library; nested counts every call so a second move by the
    // outer paint would show up as 2.
    outer.host.onMove = [&](const DisplayRect& moved) {
        if (nested++)
            return;
        CardInput again = input;
        // The nested paint is told the window already sits where it was moved to, with its item at
        // the origin and the moved size.
        again.layout.window = moved;
        again.layout.item = {0, 0, moved.right - moved.left, moved.bottom - moved.top};
        DrawCard(again, inner);
    };
    DrawCard(input, outer);

    QCOMPARE(nested, 1);
    QCOMPARE(inner.host.moves.size(), std::size_t(1));
    // The inner paint must ask for the same rectangle, otherwise each repaint would move the
    // window again and never settle.
    QCOMPARE(inner.host.moves[0], outer.host.moves.at(0));
    // The outer paint must match one done without nesting, showing the nested call changed nothing
    // it shares.
    QVERIFY(outer.surface.SameDrawingAs(plain.surface));
    QVERIFY(SameResult(outer.result, plain.result));
    QVERIFY(inner.surface.Faults().empty());
    QVERIFY(outer.surface.Faults().empty());
}

void TestDisplayerLibrary::keepsNothingBetweenCalls() {
    CardInput other;
    other.companyName = "Zeta Works";
    other.title = "Business";
    other.maximized = 1;

    CardDrawing first, between, again;
    DrawCard(FullCard(), first);
    // A card differing in company, title and maximized state sits between the two equal paints, so
    // leftover state from it would show in the third.
    DrawCard(other, between);
    DrawCard(FullCard(), again);

    QVERIFY(!between.surface.SameDrawingAs(first.surface));
    QVERIFY(again.surface.SameDrawingAs(first.surface));
    QCOMPARE(again.host.moves.size(), first.host.moves.size());
    QCOMPARE(again.host.moves.at(0), first.host.moves.at(0));
    QVERIFY(SameResult(again.result, first.result));
}

void TestDisplayerLibrary::surfaceRefusingTheBitmap() {
    CardDrawing plain;
    DrawCard(FullCard(), plain);
    CardDrawing refused;
    // Makes the recording surface refuse to draw any bitmap.
    refused.surface.refuseBitmaps = true;
    DrawCard(FullCard(), refused);

    QCOMPARE(refused.host.alerts.size(), std::size_t(1));
    // The text differs from "Can't load bitmap", which tells a refused bitmap apart from one that
    // failed its checks.
    QCOMPARE(QByteArray::fromStdString(refused.host.alerts[0].text), "Error");
    QCOMPARE(QByteArray::fromStdString(refused.host.alerts[0].caption), "orvdisplay");
    QVERIFY(plain.host.alerts.empty());
    // Only the buttons are missing; the areas still cover where they would be.
    QVERIFY(refused.surface.bitmaps.empty());
    QVERIFY(refused.surface.texts == plain.surface.texts);
    QVERIFY(SameResult(refused.result, plain.result));
    QCOMPARE(refused.host.moves.at(0), plain.host.moves.at(0));
}

// Runs the tests with a plain core application, without a GUI; the moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDisplayerLibrary)
#include "tst_displayerlibrary.moc"
