/*
 * Checks UsableWindowRect, which fits a stored window rectangle onto the current screens. It
 * returns the rectangle, moved or shrunk into a screen's available area, or nothing when the
 * caller should use the centred default. Rows cover moving onto the screen holding most of the
 * window, keeping the title bar below the top, keeping clear of the panel, and rejecting
 * rectangles that cannot be placed. Rejected cases include unset positions, empty or negative
 * sizes, values near the int limits, and windows covering a whole screen.
 */
#include "settings/WindowGeometry.h"

#include <QTest>
#include <climits>
#include <optional>

// QFETCH and the test data columns can carry only registered types.
Q_DECLARE_METATYPE(std::optional<QRect>)
Q_DECLARE_METATYPE(StoredWindowRect)

namespace {

// A wide primary screen with a panel at its bottom, and a smaller one to its right.
const QList<ScreenArea> kTwoScreens{
    {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
    {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)},
};
// Rows expect every placed window's top to be at least this far down, so its title bar stays
// reachable.
constexpr int kTitleRoom = 24;

StoredWindowRect Stored(int x, int y, int width, int height) {
    return {x, y, width, height, true};
}

} // namespace

class TestWindowGeometry : public QObject {
    Q_OBJECT

private slots:
    void storedRectangles_data() {
        QTest::addColumn<StoredWindowRect>("stored");
        QTest::addColumn<std::optional<QRect>>("expected"); // none: the centred default
        const std::optional<QRect> centred;

        QTest::newRow("on the primary screen")
            << Stored(100, 100, 800, 600) << std::optional(QRect(100, 100, 800, 600));
        QTest::newRow("on the second screen")
            << Stored(2000, 200, 800, 600) << std::optional(QRect(2000, 200, 800, 600));
        // Spanning x 1800 to 2600 puts 120 pixels on the first screen and 680 on the second, so
        // the window moves to the second screen's left edge at 1920.
        QTest::newRow("straddling, mostly on the second")
            << Stored(1800, 200, 800, 600) << std::optional(QRect(1920, 200, 800, 600));
        QTest::newRow("title bar above the top")
            << Stored(100, 0, 800, 600) << std::optional(QRect(100, kTitleRoom, 800, 600));
        // The bottom edge at 1300 passes the panel's top at 1040, so y becomes 1040 - 600 = 440.
        QTest::newRow("under the panel")
            << Stored(100, 700, 800, 600) << std::optional(QRect(100, 440, 800, 600));
        // Height is cut to the available 1040 minus the title room, starting at y = 24.
        QTest::newRow("taller than the screen")
            << Stored(100, 100, 800, 2000)
            << std::optional(QRect(100, kTitleRoom, 800, 1040 - kTitleRoom));
        QTest::newRow("wider than the screen it is on")
            << Stored(0, 100, 3300, 600) << std::optional(QRect(0, 100, 1920, 600));
        // At y 1100 the window lies below the second screen's 1024 rows and right of the first
        // screen, so it is on no screen.
        QTest::newRow("in the gap below the smaller screen")
            << Stored(2000, 1100, 400, 300) << centred;
        QTest::newRow("far off") << Stored(-100000, -100000, 800, 600) << centred;
        // Computing the right or bottom edge from these values would overflow int, yet the result
        // must still be the default.
        QTest::newRow("extreme position") << Stored(INT_MAX, INT_MIN + 1, 800, 600) << centred;
        QTest::newRow("huge size") << Stored(100, 100, INT_MAX, INT_MAX) << centred;
        QTest::newRow("huge size at the origin") << Stored(0, 0, INT_MAX, INT_MAX) << centred;
        QTest::newRow("zero height") << Stored(100, 100, 800, 0) << centred;
        QTest::newRow("negative width") << Stored(100, 100, -800, 600) << centred;
        QTest::newRow("no position") << StoredWindowRect{100, 100, 800, 600, false} << centred;
        // A window filling the whole primary screen, with or without 8-pixel frame borders around
        // it, also yields the default.
        QTest::newRow("covering the primary screen") << Stored(0, 0, 1920, 1080) << centred;
        QTest::newRow("covering it with the frame's borders")
            << Stored(-8, -8, 1936, 1096) << centred;
    }
    void storedRectangles() {
        QFETCH(StoredWindowRect, stored);
        QFETCH(std::optional<QRect>, expected);
        const std::optional<QRect> usable = UsableWindowRect(stored, kTwoScreens, kTitleRoom);
        // Presence is compared first, so usable is only dereferenced when a value is expected.
        QCOMPARE(usable.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(*usable, *expected);
    }

    void noScreenGivesTheDefault() {
        QVERIFY(!UsableWindowRect(Stored(100, 100, 800, 600), {}, kTitleRoom));
    }
};

QTEST_APPLESS_MAIN(TestWindowGeometry)
#include "tst_windowgeometry.moc"
