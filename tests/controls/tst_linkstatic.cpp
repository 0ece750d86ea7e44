/*
 * Drives CLinkStatic, a clickable text link, inside a shown window. A fake desktop records the
 * URLs it is asked to open, and a fake prompter records message boxes instead of showing them. The
 * tests cover how text, target and tooltip fill each other in, and the colours for the normal,
 * hovered and visited states. They also check that a click opens the target only when pressed and
 * released over the link, which warning appears when opening fails, and how the link resizes
 * itself to its text. Pointer entry and exit are simulated with PointerEnters and PointerLeaves
 * rather than a real mouse.
 */
#include "FakeDesktop.h"
#include "FakePrompter.h"
#include "PointerEvents.h"
#include "controls/LinkStatic.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A shown window holding one link, with the fakes it talks to.
struct LinkWindow {
    // The fakes are declared before window, so they are destroyed after it and outlive the link
    // that was given them.
    orvtest::FakeDesktop desktop;
    orvtest::FakePrompter prompter;
    QWidget window;
    CLinkStatic* link = nullptr;

    LinkWindow(const QString& text, const QString& target) {
        window.resize(400, 200);
        // The link is a child of window, which deletes it. setText runs before SetLinkTarget;
        // setUpRules shows the target filling an empty text and the text filling an empty target.
        link = new CLinkStatic(desktop, prompter, &window);
        link->setGeometry(20, 20, 300, 40);
        link->setText(text);
        link->SetLinkTarget(target);
        window.show();
    }
    bool Exposed() { return QTest::qWaitForWindowExposed(&window); }
    // rect() is read after SetLinkTarget may have shrunk the link to its text, so the centre lies
    // inside the link as it now is.
    void MoveInside() { PointerEnters(link, link->rect().center()); }
    void MoveOutside() { PointerLeaves(link); }
};

// The colours expected when none are set: kLink before a successful open and kVisited after one.
const QColor kLink(0, 0, 238);
const QColor kVisited(85, 26, 139);

} // namespace

class TestLinkStatic : public QObject {
    Q_OBJECT

private slots:
    void setUpRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("opens");
        QTest::newRow("empty target takes the text") << "www.example.org"
                                                     << ""
                                                     << "www.example.org"
                                                     << "www.example.org"
                                                     << "https://www.example.org";
        QTest::newRow("empty text shows the target") << ""
                                                     << "https://example.org/home"
                                                     << "https://example.org/home"
                                                     << "https://example.org/home"
                                                     << "https://example.org/home";
        QTest::newRow("both given") << "Our home page"
                                    << "https://example.org"
                                    << "Our home page"
                                    << "https://example.org"
                                    << "https://example.org";
    }
    void setUpRules() {
        QFETCH(QString, text);
        QFETCH(QString, target);
        QFETCH(QString, shown);
        QFETCH(QString, tip);
        QFETCH(QString, opens);
        LinkWindow w(text, target);
        QVERIFY(w.Exposed());
        QCOMPARE(w.link->text(), shown);
        QCOMPARE(w.link->LinkTarget(), tip);
        QCOMPARE(w.link->toolTip(), tip);
        // The click lands at the default position, the centre, without a hover first, and must
        // still open exactly one URL.
        QTest::mouseClick(w.link, Qt::LeftButton);
        QCOMPARE(w.desktop.opened.size(), std::size_t(1));
        QCOMPARE(w.desktop.opened.front(), QUrl(opens));
    }

    void startsUnderlinedInTheLinkColour() {
        LinkWindow w(QStringLiteral("Home"), QStringLiteral("https://example.org"));
        QVERIFY(w.Exposed());
        QVERIFY(w.link->font().underline());
        QCOMPARE(w.link->CurrentColour(), kLink);
        QCOMPARE(w.link->palette().color(QPalette::WindowText), kLink);
        // Besides colour and underline, the link shows the pointing-hand cursor.
        QCOMPARE(w.link->cursor().shape(), Qt::PointingHandCursor);
        w.link->SetUnderlined(false);
        QVERIFY(!w.link->font().underline());
    }

    // A hover of -1 asks for the desktop palette's Highlight colour; any other value is taken as
    // an explicit colour.
    void hoverColourInAndOut_data() {
        QTest::addColumn<qint64>("hover");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("desktop highlight")
            << qint64(-1) << QApplication::palette().color(QPalette::Highlight);
        QTest::newRow("green") << qint64(0x0000FF00) << QColor(0, 255, 0);
    }
    void hoverColourInAndOut() {
        QFETCH(qint64, hover);
        QFETCH(QColor, expected);
        LinkWindow w(QStringLiteral("Home"), QStringLiteral("https://example.org"));
        // The values put red in the lowest byte: 0x00FF0000 is expected to show as QColor(0, 0,
        // 255) and 0x0000FF00 as pure green. The link is therefore blue until the pointer enters.
        w.link->SetLinkColours(0x00FF0000, 0x0000FF00, hover);
        QVERIFY(w.Exposed());
        QCOMPARE(w.link->CurrentColour(), QColor(0, 0, 255));

        w.MoveInside();
        QVERIFY(w.link->IsOver());
        QCOMPARE(w.link->CurrentColour(), expected);
        QCOMPARE(w.link->palette().color(QPalette::WindowText), expected);

        // On leaving, WindowText returns to the normal blue, not a visited colour, because nothing
        // was clicked.
        w.MoveOutside();
        QVERIFY(!w.link->IsOver());
        QCOMPARE(w.link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }

    void pointerMovingOffTheLinkEndsTheHover() {
        // Without a leave report, as while a button is held: the position decides.
        LinkWindow w(QStringLiteral("Home"), QStringLiteral("https://example.org"));
        QVERIFY(w.Exposed());
        w.MoveInside();
        QVERIFY(w.link->IsOver());
        // The point lies 30 pixels right of the link in its own coordinates. The buttons argument
        // reports the left button held, so the link gets a move but no leave.
        QMouseEvent move(QEvent::MouseMove, QPointF(w.link->width() + 30, 5),
                         w.link->mapToGlobal(QPointF(w.link->width() + 30, 5)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.link, &move);
        QVERIFY(!w.link->IsOver());
        // With the hover ended, the colour is back to kLink.
        QCOMPARE(w.link->CurrentColour(), kLink);
    }

    void clickOpensAndMarksVisited() {
        LinkWindow w(QStringLiteral("Home"), QStringLiteral("https://example.org/"));
        QVERIFY(w.Exposed());
        // LinkOpened must be emitted once for the one successful open.
        QSignalSpy opened(w.link, &CLinkStatic::LinkOpened);
        w.MoveInside();
        QTest::mouseClick(w.link, Qt::LeftButton, {}, w.link->rect().center());
        QCOMPARE(w.desktop.opened.size(), std::size_t(1));
        QCOMPARE(w.desktop.opened.front(), QUrl(QStringLiteral("https://example.org/")));
        QVERIFY(w.link->IsVisited());
        QCOMPARE(opened.size(), 1);
        // A successful open shows no message box.
        QVERIFY(w.prompter.messages.empty());
        w.MoveOutside();
        QVERIFY(!w.link->IsOver());
        // After a visit, leaving the link shows kVisited instead of the normal colour.
        QCOMPARE(w.link->palette().color(QPalette::WindowText), kVisited);
    }

    void pressThenLeaveOpensNothing() {
        LinkWindow w(QStringLiteral("Home"), QStringLiteral("https://example.org/"));
        QVERIFY(w.Exposed());
        QTest::mousePress(w.link, Qt::LeftButton, {}, w.link->rect().center());
        // The release at (-20, -20) is outside the link, so the press is dropped: nothing is
        // opened and the link stays unvisited.
        QTest::mouseRelease(w.link, Qt::LeftButton, {}, QPoint(-20, -20));
        QVERIFY(w.desktop.opened.empty());
        QVERIFY(!w.link->IsVisited());
    }

    // "@dir" is replaced by the temporary folder, in which only here.xyz exists. asksDesktop says
    // whether the desktop is asked at all. A missing file, a missing folder and plain words are
    // stopped before it. A web address and the existing file reach it and fail because succeed is
    // false.
    void failedOpenShowsWhyAndStaysUnvisited_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("asksDesktop");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no handler for the address")
            << "https://example.org" << true
            << "There is no application associated\nwith this address.";
        QTest::newRow("missing file")
            << "@dir/gone.htm" << false << "The specified file was not found.";
        QTest::newRow("missing folder")
            << "@dir/none/gone.htm" << false << "The specified path was not found.";
        QTest::newRow("file nothing opens")
            << "@dir/here.xyz" << true
            << "There is no application associated\nwith the given filename extension.";
        QTest::newRow("not an address")
            << "just words" << false << "The address is empty or not valid.";
    }
    void failedOpenShowsWhyAndStaysUnvisited() {
        QFETCH(QString, target);
        QFETCH(bool, asksDesktop);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile present(dir.filePath(QStringLiteral("here.xyz")));
        QVERIFY(present.open(QIODevice::WriteOnly));
        present.close();
        target.replace(QStringLiteral("@dir"), dir.path());

        LinkWindow w(QStringLiteral("Home"), target);
        // succeed is cleared before the click, which is when the desktop is asked.
        w.desktop.succeed = false;
        QVERIFY(w.Exposed());
        QTest::mouseClick(w.link, Qt::LeftButton);
        QCOMPARE(w.desktop.opened.size(), std::size_t(asksDesktop ? 1 : 0));
        QVERIFY(!w.link->IsVisited());
        QCOMPARE(w.prompter.messages.size(), std::size_t(1));
        const platform::MessageBox& box = w.prompter.messages.front();
        // Whatever the cause, the text is the fixed heading, a blank line, then the reason. It
        // appears in a warning box with only an OK button and the application name as caption.
        QCOMPARE(box.text, QStringLiteral("Unable to open hyperlink:\n\n") + reason);
        QCOMPARE(box.icon, platform::Icon::Warning);
        QCOMPARE(box.buttons, platform::Buttons::Ok);
        QCOMPARE(box.caption, QStringLiteral("Orvanta"));
    }

    void showOpenErrorForAShellCode() {
        LinkWindow w(QStringLiteral("Home"), QStringLiteral("https://example.org"));
        // The window is never shown; ShowOpenError reports straight through the prompter. Code 26
        // gives the same text as in OpenErrorText's table, trailing space included.
        w.link->ShowOpenError(26);
        QCOMPARE(w.prompter.Texts(),
                 QStringList{QStringLiteral("Unable to open hyperlink:\n\nA sharing violation "
                                            "occurred. ")});
    }

    void fitToTextKeepsTheAlignedEdge_data() {
        QTest::addColumn<int>("alignment");
        QTest::newRow("left, top") << int(Qt::AlignLeft | Qt::AlignTop);
        QTest::newRow("right, top") << int(Qt::AlignRight | Qt::AlignTop);
        QTest::newRow("centred") << int(Qt::AlignHCenter | Qt::AlignVCenter);
        QTest::newRow("left, vertically centred") << int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    void fitToTextKeepsTheAlignedEdge() {
        QFETCH(int, alignment);
        orvtest::FakeDesktop desktop;
        orvtest::FakePrompter prompter;
        QWidget window;
        auto* link = new CLinkStatic(desktop, prompter, &window);
        link->setAlignment(Qt::Alignment(alignment));
        // A 301 by 41 rectangle is shrunk to the text. Integer halving when centring can move the
        // centre by a pixel, so the centred rows allow a difference of one.
        const QRect before(10, 10, 301, 41);
        link->setGeometry(before);
        link->setText(QStringLiteral("Home page"));
        link->SetLinkTarget(QStringLiteral("https://example.org"));
        // Fitting is done by the time SetLinkTarget returns: the geometry is read straight after,
        // with no event loop run.
        const QRect after = link->geometry();

        const QSize text = link->fontMetrics().size(Qt::TextSingleLine, link->text());
        // The new size is exactly the single-line size of the text in the link's font.
        QCOMPARE(after.size(), text);
        QVERIFY(after.width() < before.width());
        const Qt::Alignment align(alignment);
        // The aligned edge stays put: right keeps the right edge, HCenter keeps the centre,
        // otherwise the left edge is kept. Vertically, VCenter keeps the centre and otherwise the
        // top is kept.
        if (align & Qt::AlignRight)
            QCOMPARE(after.right(), before.right());
        else if (align & Qt::AlignHCenter)
            QVERIFY(qAbs(after.center().x() - before.center().x()) <= 1);
        else
            QCOMPARE(after.left(), before.left());
        if (align & Qt::AlignVCenter)
            QVERIFY(qAbs(after.center().y() - before.center().y()) <= 1);
        else
            QCOMPARE(after.top(), before.top());
    }

    void noFittingWhenTurnedOff() {
        orvtest::FakeDesktop desktop;
        orvtest::FakePrompter prompter;
        CLinkStatic link(desktop, prompter);
        link.SetFitToText(false);
        link.setGeometry(10, 10, 300, 40);
        link.SetLinkTarget(QStringLiteral("https://example.org"));
        // With fitting off, the geometry stays what setGeometry gave even after a target is set,
        // on a link with no parent and no text.
        QCOMPARE(link.geometry(), QRect(10, 10, 300, 40));
    }
};

QTEST_MAIN(TestLinkStatic)
#include "tst_linkstatic.moc"
