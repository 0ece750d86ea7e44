/*
 * A Qt Test suite for the note window. LayOut passes an entry through NoteTextOf and then
 * LayOutNote with the text and link font metrics, so the first tests can check rectangles and the
 * drawn string without a window. The later tests build a CNoteDlg with a fresh FakeDesktop, which
 * records the URLs it is asked to open. Tests that grab pixels or send mouse input first show the
 * window and wait until it is exposed. The final test drives RunNote through a FakePrompter.
 */
#include "FakeDesktop.h"
#include "FakePrompter.h"
#include "controls/MenuBuilder.h"
#include "note/NoteDlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

using note::CPostFields;
using note::PostField;
using orvtest::FakeDesktop;
using orvtest::FakePrompter;

namespace {

// Sets a fixed name, group and work label first, then applies the given pairs in order, so callers
// add fields on top of those defaults.
CPostFields Fields(std::initializer_list<std::pair<PostField, QString>> texts) {
    CPostFields fields;
    fields.Set(PostField::FullName, QStringLiteral("Grace Hopper"));
    fields.Set(PostField::GroupName, QStringLiteral("Business"));
    fields.Set(PostField::WorkLabel, QStringLiteral("Work:"));
    for (const auto& [field, text] : texts)
        fields.Set(field, text);
    return fields;
}

// One line as the note measures it, unwrapped.
int LineWidth(const QString& line) {
    // The zero-sized rect and the absence of Qt::TextWordWrap make this the width of the whole
    // string on one line. Layout widths are compared with it exactly.
    return QFontMetrics(notelook::TextFont())
        .boundingRect(QRect(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, line)
        .width();
}

// A height of about that many lines: line spacing is fractional, so each line may
// round a pixel either way.
bool AboutLines(int height, int lines) {
    // The tolerance grows by one pixel per line. With a spacing of 15.6, two lines expect 31.2, so
    // a difference of 30 to 33 passes and 29 fails.
    return qAbs(height - lines * QFontMetricsF(notelook::TextFont()).lineSpacing()) <= lines;
}

CNoteLayout LayOut(const CPostFields& fields) {
    return LayOutNote(note::NoteTextOf(fields), QFontMetrics(notelook::TextFont()),
                      QFontMetrics(notelook::LinkFont()));
}

// Must be wider than a company-only body so that it has to wrap. theNoteWrapsToTheBodysWidth
// checks this before relying on it.
const QString kLong =
    QStringLiteral("an entry whose note runs on far longer than its name is wide");

} // namespace

class TestNoteDlg : public QObject {
    Q_OBJECT

private slots:
    // The text rect starts at the margin and is as wide as its widest unwrapped line. One added
    // phone line adds about one line of height.
    void theWidestLineSetsTheWidth() {
        const CNoteLayout name = LayOut(Fields({}));
        const CNoteLayout longer = LayOut(Fields({{PostField::WorkPhone, "555 0100 0200 0300"}}));
        QCOMPARE(name.text.topLeft(), QPoint(notelook::kMargin, notelook::kMargin));
        QCOMPARE(name.text.width(), LineWidth(QStringLiteral("Grace Hopper")));
        QCOMPARE(longer.text.width(), LineWidth(QStringLiteral("Work: 555 0100 0200 0300")));
        QVERIFY(AboutLines(longer.text.height() - name.text.height(), 1));
        // The window fits around the text.
        QCOMPARE(name.window,
                 name.text.size() + QSize(notelook::kExtraWidth, notelook::kExtraHeight));
        // With no homepage the layout has an empty link rect.
        QVERIFY(name.link.isEmpty());
    }

    void theLinkGoesBelowTheBody() {
        const CNoteLayout plain = LayOut(Fields({}));
        const CNoteLayout linked = LayOut(Fields({{PostField::Homepage, "example.org"}}));
        // QRect::bottom() is top + height - 1, so the link starts on the first row after the body.
        QCOMPARE(linked.link.top(), plain.text.bottom() + 1);
        QCOMPARE(linked.link.left(), notelook::kMargin);
        // The link width comes from kLinkMeasure in the link font, not from the homepage text.
        QCOMPARE(linked.link.width(),
                 QFontMetrics(notelook::LinkFont()).horizontalAdvance(note::kLinkMeasure));
        QCOMPARE(linked.text.height(), plain.text.height() + linked.link.height());
        QCOMPARE(linked.text.width(), plain.text.width());
        // The drawn string is the body plus a line break. The homepage is not part of it.
        QCOMPARE(linked.drawn, QStringLiteral("Grace Hopper\n"));
    }

    void theNoteWrapsToTheBodysWidth() {
        const QFontMetrics metrics(notelook::TextFont());
        // A body wider than the note's heading rule, which cannot be broken.
        const QString company = QStringLiteral("Naval Computer Programming Laboratory");
        // A precondition: the company line, not the 33-dash rule, must be the widest unbreakable
        // line, or the width comparison below would test the rule instead.
        QVERIFY(LineWidth(company) > LineWidth(QString(33, u'-')));
        const CNoteLayout plain = LayOut(Fields({{PostField::CompanyName, company}}));
        const CNoteLayout noted =
            LayOut(Fields({{PostField::CompanyName, company}, {PostField::Note, kLong}}));
        QVERIFY(LineWidth(kLong) > plain.text.width());
        QCOMPARE(noted.text.width(), plain.text.width());
        // Heading (a line break, the rule, NOTE:) and the note over several lines.
        QVERIFY(noted.text.height() >= 5 * metrics.lineSpacing());
        // kLong has no line breaks of its own and still ends the drawn string whole, so wrapping
        // happens when drawing, not by inserting breaks.
        QVERIFY(noted.drawn.endsWith(QStringLiteral("NOTE:\n") + kLong));
        // Line breaks of the note are kept.
        const CNoteLayout lines = LayOut(Fields({{PostField::Note, "a\nb\nc"}}));
        const CNoteLayout line = LayOut(Fields({{PostField::Note, "a"}}));
        // Three note lines against one should differ by about two line spacings.
        QVERIFY(AboutLines(lines.text.height() - line.text.height(), 2));
    }

    void aLongWordWidensTheNote() {
        // The heading's rule is such a word for a short name.
        const CNoteLayout ruled = LayOut(Fields({{PostField::Note, "x"}}));
        // For the short name "Grace Hopper", the rule that heads any note is wider than the name
        // and sets the minimum width.
        QVERIFY(ruled.text.width() >= LineWidth(QString(33, u'-')));
        const QString word(60, u'W');
        const CNoteLayout noted = LayOut(Fields({{PostField::Note, word}}));
        // An unbreakable 60-character word widens the note to its full width rather than being
        // cut.
        QVERIFY(noted.text.width() >= LineWidth(word));
    }

    void theWindowShowsTheEntry() {
        FakeDesktop desktop;
        CNoteDlg window(Fields({{PostField::Homepage, "example.org"}}), desktop);
        // The title comes from the group name, not the full name.
        QCOMPARE(window.windowTitle(), QStringLiteral("Business"));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(window.windowType(), Qt::Window); // a tool window would lose its task-bar entry
        QCOMPARE(window.size(), window.Layout().window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shot = window.grab().toImage();
        // Near the bottom-right corner the window lies outside the text, which starts at the
        // top-left margin, so the pixel there shows the background.
        QCOMPARE(shot.pixelColor(window.width() - 4, window.height() - 4),
                 QColor(CNoteDlg::kBackground));
        bool linkInk = false;
        const QRect link = window.Layout().link;
        // Stops at the first pixel inside the link rect that has green above 200 and red and blue
        // below 100. One such pixel is enough to pass.
        for (int x = link.left(); x <= link.right() && !linkInk; ++x) {
            for (int y = link.top(); y <= link.bottom() && !linkInk; ++y)
                linkInk = shot.pixelColor(x, y).green() > 200 &&
                          shot.pixelColor(x, y).blue() < 100 && shot.pixelColor(x, y).red() < 100;
        }
        QVERIFY(linkInk);
    }

    void aClickOnTheLinkOpensTheHomepage() {
        FakeDesktop desktop;
        CNoteDlg window(Fields({{PostField::Homepage, "example.org/grace"}}), desktop);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(&window, Qt::LeftButton, {}, window.Layout().link.center());
        QCOMPARE(desktop.opened.size(), std::size_t(1));
        QCOMPARE(desktop.opened[0], QUrl(QStringLiteral("http://example.org/grace")));
        QTest::mouseMove(&window, window.Layout().link.center());
        QCOMPARE(window.cursor().shape(), Qt::PointingHandCursor);
        // (2, 2) lies outside the link rect, so the cursor must revert to the arrow.
        QTest::mouseMove(&window, QPoint(2, 2));
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    }

    void theBodyDragsTheNote() {
        FakeDesktop desktop;
        CNoteDlg window(Fields({}), desktop);
        window.move(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint start = window.pos();
        const QSize size = window.size();
        const QPoint grab(window.width() / 2, window.height() / 2);
        QTest::mousePress(&window, Qt::LeftButton, {}, grab);
        // Built by hand so that the event reports the held left button in its buttons and carries
        // a global position from mapToGlobal.
        QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(30, 20)),
                         window.mapToGlobal(QPointF(grab + QPoint(30, 20))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        // The window moves by exactly the pointer's offset from the press point.
        QCOMPARE(window.pos(), start + QPoint(30, 20));
        QCOMPARE(window.size(), size);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, grab);
        // After release, a move with no buttons held must leave the window where the drag put it.
        QMouseEvent after(QEvent::MouseMove, QPointF(grab + QPoint(5, 5)),
                          window.mapToGlobal(QPointF(grab + QPoint(5, 5))), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &after);
        QCOMPARE(window.pos(), start + QPoint(30, 20));
        // Without a home page a click is only a drag.
        QVERIFY(desktop.opened.empty());
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    }

    void theMenuCopiesAndCloses() {
        FakeDesktop desktop;
        CNoteDlg window(Fields({{PostField::StreetAddress, QString::fromUtf8("Straße 1")}}),
                        desktop);
        window.show();
        QMenu menu;
        QList<int> run;
        // The run callback records each triggered id, and the second callback returns true for
        // every id.
        FillMenu(menu, NoteMenu(), {[&](int id) { run << id; }, [](int) { return true; }});
        const QList<QAction*> top = menu.actions();
        QCOMPARE(top.size(), 3);
        QCOMPARE(top[0]->text(), QStringLiteral("&Copy"));
        // Thirteen entries, one per copy command listed by note::CopyCommands in the text tests.
        QCOMPARE(top[0]->menu()->actions().size(), 13);
        QVERIFY(top[1]->isSeparator());
        QCOMPARE(top[2]->text(), QStringLiteral("C&lose"));
        top[2]->trigger();
        // Triggering Close only reports its id through the callback. Closing is checked separately
        // through OnCommand.
        QCOMPARE(run, QList<int>{note::noteid::Close});

        // The non-ASCII street text must reach the clipboard unchanged. Copy commands leave the
        // window open.
        window.OnCommand(note::noteid::CopyStreetAddress);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("Straße 1"));
        window.OnCommand(note::noteid::CopyFullName);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Grace Hopper"));
        QVERIFY(window.isVisible());
        window.OnCommand(note::noteid::Close);
        QVERIFY(!window.isVisible());
        // Close hides the window with an Accepted result.
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }

    // Keys are stored as int and converted back to Qt::Key in the test.
    void enterAndEscapeClose_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("escape") << int(Qt::Key_Escape);
    }
    void enterAndEscapeClose() {
        QFETCH(int, key);
        FakeDesktop desktop;
        CNoteDlg window(Fields({}), desktop);
        window.show();
        QTest::keyClick(&window, Qt::Key(key));
        QVERIFY(!window.isVisible());
    }

    void withoutDataTheProgramSaysSoAndEnds() {
        FakePrompter prompter;
        FakeDesktop desktop;
        // With empty fields RunNote returns 0, shows one OK message without an icon, and leaves no
        // top-level widget behind.
        QCOMPARE(RunNote({}, prompter, desktop), 0);
        QCOMPARE(prompter.Texts(), QStringList{"No data. The program will exit now"});
        QCOMPARE(prompter.messages[0].icon, platform::Icon::None);
        QCOMPARE(prompter.messages[0].buttons, platform::Buttons::Ok);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }
};

// QTEST_MAIN creates the QApplication that widgets, grabbing and the clipboard need.
QTEST_MAIN(TestNoteDlg)
#include "tst_notedlg.moc"
