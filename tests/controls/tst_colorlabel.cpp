/*
 * Checks the colour label: that its font family follows the system general font, and that the
 * 32-bit colours it is given come back as QColor with red in the low byte. It also checks that a
 * grab shows the background colour with some ink of the text colour, and that changing the text
 * colour repaints inside the call.
 */
#include "InkPixels.h"
#include "controls/ColorLabel.h"

#include <QFontDatabase>
#include <QTest>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Counts paint events only; every event is let through.
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the label still paints.
        return false;
    }
};

} // namespace

class TestColorLabel : public QObject {
    Q_OBJECT

private slots:
    void usesTheDesktopGuiFont() {
        CColorLabel label(QStringLiteral("Group"));
        QCOMPARE(label.font().family(),
                 QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    }

    void paintsItsColours_data() {
        QTest::addColumn<quint32>("text");
        QTest::addColumn<quint32>("back");
        QTest::addColumn<QColor>("textColour");
        QTest::addColumn<QColor>("backColour");
        // The 32-bit values hold red in the low byte and blue in the high byte: 0x000000FF reads
        // as (255, 0, 0).
        QTest::newRow("header") << 0x00FFFFFFu << 0x00FE7C00u << QColor(255, 255, 255)
                                << QColor(0, 124, 254);
        QTest::newRow("red on green")
            << 0x000000FFu << 0x0000FF00u << QColor(255, 0, 0) << QColor(0, 255, 0);
        QTest::newRow("blue on black")
            << 0x00FF0000u << 0x00000000u << QColor(0, 0, 255) << QColor(0, 0, 0);
    }
    void paintsItsColours() {
        QFETCH(quint32, text);
        QFETCH(quint32, back);
        QFETCH(QColor, textColour);
        QFETCH(QColor, backColour);
        CColorLabel label;
        label.SetLabelText(QStringLiteral("HHHH Name List"));
        label.SetLabelTextColour(text);
        label.SetLabelBackColour(back);
        label.resize(200, 30);
        QCOMPARE(label.text(), QStringLiteral("HHHH Name List"));
        QCOMPARE(label.LabelTextColour(), textColour);
        QCOMPARE(label.LabelBackColour(), backColour);

        const QImage shot = label.grab().toImage();
        // Two pixels in from the bottom-right corner lies past the end of the text and shows only
        // the background.
        QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2).rgb(), backColour.rgb());
        QVERIFY2(orvtest::HasInk(shot, backColour, textColour), "no pixel of the text colour");
    }

    void newTextColourIsPaintedAtOnce() {
        QWidget window;
        auto* label = new CColorLabel(QStringLiteral("Quick Search"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintCounter counter;
        // The filter is installed only after exposure, so the paints that showed the window are
        // not counted.
        label->installEventFilter(&counter);
        label->SetLabelTextColour(0x000000FF);
        // No event loop has run: the repaint happened inside the call.
        QCOMPARE(counter.paints, 1);
    }
};

QTEST_MAIN(TestColorLabel)
#include "tst_colorlabel.moc"
