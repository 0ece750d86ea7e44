/*
 * Checks CColorPalette and PlacePopup without a GUI. Each of the 20 cells has a rank from 1 to 20,
 * where 1 is the most recently used. `Use` moves a cell to rank 1 and moves every cell that ranked
 * above it down by one. `UseColour` picks the cell already holding a colour, or else overwrites
 * the least recent cell. `Reset` restores the starting state, and PlacePopup computes where the
 * popup opens from the button, popup size and screen rectangles.
 */
#include "PaletteContents.h"

#include <QList>
#include <QStringList>
#include <QTest>
#include <algorithm>

using orvtest::Colours;
using orvtest::Ranks;

namespace {

// Turns the ranks into text for the failure message.
QString RankText(const CColorPalette& palette) {
    QStringList ranks;
    for (int rank : Ranks(palette))
        ranks << QString::number(rank);
    return ranks.join(' ');
}

// Takes the list by value, so sorting leaves the caller's list alone.
bool IsPermutation(QList<int> ranks) {
    std::sort(ranks.begin(), ranks.end());
    for (int i = 0; i < ranks.size(); ++i)
        if (ranks[i] != i + 1)
            return false;
    // A shorter list holding 1 to k passes the loop and is rejected here.
    return ranks.size() == CColorPalette::kCells;
}

// At start cell 0 is the most recent and cell 10 the least recent. The odd ranks rise over cells 0
// to 9, and the even ranks fall over cells 10 to 19.
const QList<int> kInitialRanks = {1,  3,  5,  7,  9,  11, 13, 15, 17, 19,
                                  20, 18, 16, 14, 12, 10, 8,  6,  4,  2};

} // namespace

class TestColorPalette : public QObject {
    Q_OBJECT

private slots:
    void startsWithTheProgramsColours() {
        const CColorPalette palette;
        QCOMPARE(Ranks(palette), kInitialRanks);
        QCOMPARE(palette.Colour(0), 0x000000u);
        QCOMPARE(palette.Colour(1), 0x000080u);  // 128, 0, 0
        QCOMPARE(palette.Colour(9), 0xF0CAA6u);  // 166, 202, 240
        QCOMPARE(palette.Colour(10), 0xF0FBFFu); // 255, 251, 240
        QCOMPARE(palette.Colour(11), 0xA4A0A0u); // 160, 160, 164
        QCOMPARE(palette.Colour(13), 0x0000FFu); // 255, 0, 0
        QCOMPARE(palette.Colour(16), 0xFF0000u); // 0, 0, 255
        QCOMPARE(palette.Colour(19), 0xFFFFFFu);
    }

    void usingCellsReordersRanks_data() {
        QTest::addColumn<QList<int>>("cells");
        QTest::addColumn<QList<int>>("ranks");
        // Cell 10 goes from rank 20 to 1, and every other rank grows by one.
        QTest::newRow("least recent first")
            << QList<int>{10}
            << QList<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 1, 19, 17, 15, 13, 11, 9, 7, 5, 3};
        QTest::newRow("most recent again") << QList<int>{0} << kInitialRanks;
        // Cell 7 goes from rank 15 to 1. Ranks under 15 grow by one (cell 13 goes from 14 to 15),
        // and ranks over 15 stay (cell 12 keeps 16).
        QTest::newRow("middle: later cells keep their ranks")
            << QList<int>{7}
            << QList<int>{2, 4, 6, 8, 10, 12, 14, 1, 17, 19, 20, 18, 16, 15, 13, 11, 9, 7, 5, 3};
        // After cell 10 is used, cell 9 has rank 20, so it is replaced next and takes rank 1.
        QTest::newRow("the new least recent next")
            << QList<int>{10, 9}
            << QList<int>{3, 5, 7, 9, 11, 13, 15, 17, 19, 1, 2, 20, 18, 16, 14, 12, 10, 8, 6, 4};
        // -1 and 20 fall outside cells 0 to 19.
        QTest::newRow("out of range changes nothing") << QList<int>{-1, 20} << kInitialRanks;
    }
    void usingCellsReordersRanks() {
        QFETCH(QList<int>, cells);
        QFETCH(QList<int>, ranks);
        CColorPalette palette;
        for (int cell : cells) {
            palette.Use(cell);
            QVERIFY2(IsPermutation(Ranks(palette)), qPrintable(RankText(palette)));
        }
        QCOMPARE(Ranks(palette), ranks);
        // Use never changes a colour.
        QCOMPARE(Colours(palette), Colours(CColorPalette()));
    }

    void chosenColourFindsOrReplacesACell_data() {
        QTest::addColumn<QList<quint32>>("chosen");
        QTest::addColumn<QList<int>>("cells");
        QTest::addColumn<QList<int>>("changedCells");
        // A new colour takes the least recently used cell (255, 251, 240 at start).
        QTest::newRow("new colour") << QList<quint32>{0x123456} << QList<int>{10} << QList<int>{10};
        // A colour already there is that cell's; no colour changes.
        QTest::newRow("present colour")
            << QList<quint32>{0xFF0000} << QList<int>{16} << QList<int>{};
        // The second new colour goes to cell 9, which became the least recent once cell 10 was
        // used.
        QTest::newRow("two new colours")
            << QList<quint32>{0x123456, 0x654321} << QList<int>{10, 9} << QList<int>{10, 9};
        // Chosen a second time, the colour is found in cell 10 instead of taking another cell.
        QTest::newRow("new colour, then chosen again")
            << QList<quint32>{0x123456, 0x123456} << QList<int>{10, 10} << QList<int>{10};
    }
    void chosenColourFindsOrReplacesACell() {
        QFETCH(QList<quint32>, chosen);
        QFETCH(QList<int>, cells);
        QFETCH(QList<int>, changedCells);
        CColorPalette palette;
        const CColorPalette initial;
        for (int i = 0; i < chosen.size(); ++i) {
            const QList<int> before = Ranks(palette);
            // UseColour returns the cell it used, which then holds the colour at rank 1.
            QCOMPARE(palette.UseColour(chosen[i]), cells[i]);
            QCOMPARE(palette.Colour(cells[i]), chosen[i]);
            QCOMPARE(palette.Rank(cells[i]), 1);
            for (int cell = 0; cell < CColorPalette::kCells; ++cell) {
                // Only cells that ranked above the used cell move down by one.
                if (cell != cells[i] && before[cell] < before[cells[i]])
                    QCOMPARE(palette.Rank(cell), before[cell] + 1);
                else if (cell != cells[i])
                    QCOMPARE(palette.Rank(cell), before[cell]);
            }
        }
        // Every cell not listed in changedCells keeps its starting colour.
        for (int cell = 0; cell < CColorPalette::kCells; ++cell) {
            if (!changedCells.contains(cell))
                QCOMPARE(palette.Colour(cell), initial.Colour(cell));
        }
    }

    void resetRestoresTheStart() {
        CColorPalette palette;
        palette.UseColour(0x123456);
        palette.Use(4);
        palette.Reset();
        QCOMPARE(Ranks(palette), kInitialRanks);
        QCOMPARE(Colours(palette), Colours(CColorPalette()));
    }

    void popupPlacement_data() {
        QTest::addColumn<QRect>("button");
        QTest::addColumn<QSize>("popup");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1280, 900);
        const QSize popup(84, 120);
        // Below: y = 200 + 22 = 222, level with the button's left edge.
        QTest::newRow("below") << QRect(100, 200, 60, 22) << popup << screen << QPoint(100, 222);
        // 758 + 22 = 780, and 780 + 120 = 900 reaches the screen's height exactly, so the popup
        // still goes below.
        QTest::newRow("exactly fits below")
            << QRect(100, 758, 60, 22) << popup << screen << QPoint(100, 780);
        // 781 + 120 = 901 passes 900, so the popup goes above: 759 − 120 = 639.
        QTest::newRow("above near the bottom")
            << QRect(100, 759, 60, 22) << popup << screen << QPoint(100, 639);
        // x is pulled in to 1280 − 84 = 1196.
        QTest::newRow("inside the right edge")
            << QRect(1240, 200, 60, 22) << popup << screen << QPoint(1196, 222);
        // Pulled in on both axes: x = 1196 and y = 870 − 120 = 750.
        QTest::newRow("bottom right corner")
            << QRect(1250, 870, 30, 22) << popup << screen << QPoint(1196, 750);
        // The screen covers x 1280 to 2303. Below would end at 1020, past 900, so the popup goes
        // above: 880 − 120 = 760.
        QTest::newRow("second screen")
            << QRect(1300, 880, 60, 20) << popup << QRect(1280, 0, 1024, 900) << QPoint(1300, 760);
        // x is raised to the screen's left edge, 0.
        QTest::newRow("button partly left of the screen")
            << QRect(-30, 100, 60, 22) << popup << screen << QPoint(0, 122);
        // Below ends at 182, past 150, and above starts at −80, so the popup is pinned to the
        // screen's top, y = 0.
        QTest::newRow("screen too short either way")
            << QRect(10, 40, 60, 22) << popup << QRect(0, 0, 400, 150) << QPoint(10, 0);
    }
    void popupPlacement() {
        QFETCH(QRect, button);
        QFETCH(QSize, popup);
        QFETCH(QRect, screen);
        QFETCH(QPoint, expected);
        QCOMPARE(PlacePopup(button, popup, screen), expected);
    }
};

QTEST_GUILESS_MAIN(TestColorPalette)
#include "tst_colorpicker_palette.moc"
