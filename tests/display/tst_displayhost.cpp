// The host's side of the plug-in contract, seen from a probe displayer: the records
// it hands over, what it does with odd moves, boxes and unterminated result texts.

#include "DisplayWindowFixture.h"
#include "ProbeDisplayer.h"
#include "TestFiles.h"
#include "controls/CommandIds.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <climits>
#include <dlfcn.h>

using namespace orvtest;

// This lets QCOMPARE compare DisplayRect values. All four edges must match.
inline bool operator==(const DisplayRect& a, const DisplayRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Found by QCOMPARE through argument-dependent lookup.
inline char* toString(const DisplayRect& rect) {
    // A failed comparison prints a rectangle as (left, top, right, bottom). QTest frees the string
    // this returns.
    return QTest::toString(QStringLiteral("(%1, %2, %3, %4)")
                               .arg(rect.left)
                               .arg(rect.top)
                               .arg(rect.right)
                               .arg(rect.bottom));
}

namespace {

// The probe library is opened once, with RTLD_NOW so that symbols resolve at load time, and the
// state pointer is cached in a function static. If the library or the export cannot be reached,
// the run stops with qFatal instead of going on with a null state.
ProbeState& Probe() {
    static ProbeState* state = [] {
        void* handle = ::dlopen(ORV_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
        auto* get = handle
                        ? reinterpret_cast<ProbeStateFunction>(::dlsym(handle, kProbeStateSymbol))
                        : nullptr;
        return get ? get() : nullptr;
    }();
    if (!state)
        qFatal("cannot reach the probe displayer at %s", ORV_PROBE_PATH);
    return *state;
}

struct ProbeFixture : DisplayWindowFixture {
    // This is the ordinary fixture, with the probe library as its only candidate displayer.
    ProbeFixture() : DisplayWindowFixture(QStringLiteral(ORV_PROBE_PATH)) {}
};

// A QRect's width and height become exclusive right and bottom edges. For example, QRect(10, 20,
// 30, 40) becomes {10, 20, 40, 60}.
DisplayRect Rect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

} // namespace

class TestDisplayHost : public QObject {
    Q_OBJECT

private slots:
    // This runs before every test function and resets both the recorded inputs and the armed
    // actions, so no test inherits a move, alert or result from the previous one.
    void init() { Probe() = ProbeState{}; }

    void recordsHandedOver();
    void layoutIsMeasuredAtEachPaint();
    void pictureSize_data();
    void pictureSize();
    void storeBytesPassUnchanged();
    void oddMoves_data();
    void oddMoves();
    void alertsFollowThePaint();
    void noBoxesStackBehindAnOpenBox();
    void unterminatedResultTexts();
    void areasHaveExclusiveEdges_data();
    void areasHaveExclusiveEdges();
};

void TestDisplayHost::recordsHandedOver() {
    ProbeFixture f;
    CFieldLabels labels;
    labels.Set(CFieldLabels::Work, "Office:");
    labels.Set(CFieldLabels::Mobile, "Cell:");
    f.display->SetLabels(labels);
    f.display->SetStyle({0x00112233, 0x00445566, 0x00778899}, QStringLiteral("Nimbus Sans"));
    f.display->SetGroupName("Business");
    CEntry entry = FullEntry();
    entry.SetFaxNumber("555-0111");
    entry.SetPagerNumber("555-0122");
    entry.SetMobilePhone("555-0133");
    f.Select(entry);

    const ProbeState& seen = Probe();
    // Showing and selecting may paint more than once, so only a lower bound on the number of calls
    // is checked.
    QVERIFY(seen.calls >= 1);
    // The 17 texts arrive in record order. The picture slot holds an empty string rather than
    // "<null>", and the group name comes last as the title.
    const std::vector<std::string> texts = {"Ann",
                                            "Lee",
                                            "Ann Lee",
                                            "Acme Anvils",
                                            "555-0199",
                                            "555-0100",
                                            "555-0133",
                                            "555-0111",
                                            "555-0122",
                                            "12 Elm Street",
                                            "Springfield, IL 62704",
                                            "USA",
                                            "ann@acme.example",
                                            entry.GetNote(),
                                            "www.acme.example",
                                            "",
                                            "Business"};
    QCOMPARE(seen.texts, texts);
    QCOMPARE(seen.style.textColor, DisplayColor(0x00112233));
    QCOMPARE(seen.style.backgroundColor, DisplayColor(0x00445566));
    QCOMPARE(seen.style.linkColor, DisplayColor(0x00778899));
    QCOMPARE(seen.fontFace, std::string("Nimbus Sans"));
    QCOMPARE(seen.style.maximized, 0);
    // Labels that were not set keep their default texts, while Work and Mobile carry the new ones.
    QCOMPARE(seen.labels,
             (std::vector<std::string>{"Office:", "Home:", "Fax:", "Pager:", "Cell:"}));

    // The host area is the main window's 800x600 client area. The item rectangle is the card in
    // its own coordinates, starting at 0,0, and the window rectangle is the card's geometry within
    // the main window.
    QCOMPARE(seen.layout.hostArea, (DisplayRect{0, 0, 800, 600}));
    QCOMPARE(seen.layout.nameList, Rect(DisplayWindowFixture::kNameList));
    QCOMPARE(seen.layout.groupSelector, Rect(DisplayWindowFixture::kGroupSelector));
    QCOMPARE(seen.layout.item, (DisplayRect{0, 0, f.display->width(), f.display->height()}));
    QCOMPARE(seen.layout.window, Rect(f.display->geometry()));

    f.display->SetMaximized(true);
    f.Settle();
    // The maximized flag reaches the displayer as 1 at the next paint.
    QCOMPARE(Probe().style.maximized, 1);
}

void TestDisplayHost::layoutIsMeasuredAtEachPaint() {
    ProbeFixture f;
    // A group selector inside a tool bar: still measured in the main window's terms.
    auto* bar = new QWidget(&f.main);
    bar->setGeometry(30, 40, 500, 50);
    auto* selector = new QWidget(bar);
    selector->setGeometry(10, 5, 300, 20);
    f.display->SetNeighbours(f.nameList, selector);
    f.Select(FullEntry());
    // The selector at (10, 5) sits inside a bar at (30, 40), so it starts at (40, 45). Adding its
    // 300x20 size gives right 340 and bottom 65.
    QCOMPARE(Probe().layout.groupSelector, (DisplayRect{40, 45, 340, 65}));

    f.nameList->setGeometry(4, 100, 222, 400);
    f.main.resize(900, 650);
    f.display->move(300, 200);
    // Settle repaints, so these values must come from measurements at this paint and not from the
    // earlier one.
    f.Settle();
    // The name list at (4, 100) with size 222x400 gives right 226 and bottom 500.
    QCOMPARE(Probe().layout.nameList, (DisplayRect{4, 100, 226, 500}));
    QCOMPARE(Probe().layout.hostArea, (DisplayRect{0, 0, 900, 650}));
    QCOMPARE(Probe().layout.window.left, 300);
    QCOMPARE(Probe().layout.window.top, 200);
}

// COPY: copies the rose JPEG into the fixture folder under the given name, and SAVE: writes a
// green 12x8 PNG there. A size of 0x0 means the host reports no picture.
void TestDisplayHost::pictureSize_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("none") << "" << 0 << 0;
    QTest::newRow("missing file") << "/nonexistent/ann.bmp" << 0 << 0;
    QTest::newRow("colour JPEG") << DataPath("pictures/colour_33x24.jpg") << 33 << 24;
    QTest::newRow("upper-case extension") << "COPY:rose_70x46.JPG" << 70 << 46;
    QTest::newRow("4-bit bitmap") << DataPath("pictures/pal4_5x3.bmp") << 5 << 3;
    QTest::newRow("jpeg extension") << "COPY:rose_70x46.jpeg" << 70 << 46;
    QTest::newRow("PNG") << "SAVE:ann.png" << 12 << 8;
    // This file holds JPEG bytes, so the 0x0 result comes from its .gif name alone. The upper-case
    // and .jpeg rows show which names are still accepted.
    QTest::newRow("kind we do not show") << "COPY:rose_70x46.gif" << 0 << 0;
}

void TestDisplayHost::pictureSize() {
    QFETCH(QString, picture);
    QFETCH(int, width);
    QFETCH(int, height);
    ProbeFixture f;
    if (picture.startsWith("COPY:")) {
        const QString target = f.folder.filePath(picture.mid(5));
        QVERIFY(QFile::copy(DataPath("pictures/rose_70x46.jpg"), target));
        picture = target;
    } else if (picture.startsWith("SAVE:")) {
        const QString target = f.folder.filePath(picture.mid(5));
        QImage image(12, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(target, "PNG"));
        picture = target;
    }
    CEntry entry = FullEntry();
    entry.SetPicture(picture.toStdString());
    f.Select(entry);
    // The picture path itself passes through unchanged as text number 15.
    QCOMPARE(Probe().texts[15], picture.toStdString());
    QCOMPARE(Probe().style.pictureWidth, width);
    QCOMPARE(Probe().style.pictureHeight, height);
}

void TestDisplayHost::storeBytesPassUnchanged() {
    ProbeFixture f;
    // A Windows-1252 codec is set, yet byte 0xE9 reaches the displayer as it is, because texts are
    // handed over in their stored bytes.
    f.display->SetCodec(TextCodec(CodePage::Windows1252));
    CEntry entry;
    entry.SetFirstName("Jos\xE9");
    entry.SetNote("line one\r\nline two");
    f.Select(entry);
    QCOMPARE(Probe().texts[0], std::string("Jos\xE9"));
    // The full name is the first name, a space and the last name. With no last name, that leaves a
    // trailing space.
    QCOMPARE(Probe().texts[2], std::string("Jos\xE9 "));
    QCOMPARE(Probe().texts[13], std::string("line one\r\nline two"));
    // An empty entry still has its blank full name and empty, not missing, texts.
    f.Select(CEntry());
    QCOMPARE(Probe().texts[2], std::string(" "));
    // The city line, at index 10, arrives as an empty string.
    QCOMPARE(Probe().texts[10], std::string());
}

void TestDisplayHost::oddMoves_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<QRect>("expected");
    // The probe asks for left, top, right and bottom. For example, 400 - 200 = 200 wide and 250 -
    // 100 = 150 high, while an inverted rectangle keeps its corner and gets zero size.
    QTest::newRow("plain") << 200 << 100 << 400 << 250 << QRect(200, 100, 200, 150);
    QTest::newRow("inverted") << 200 << 100 << 150 << 50 << QRect(200, 100, 0, 0);
    QTest::newRow("off to the left") << -500 << -20 << -300 << 40 << QRect(-500, -20, 200, 60);
    // Extreme values end up clamped to 16777215, which is Qt's widget size limit, both for the
    // size and, negated, for the position.
    QTest::newRow("absurd") << INT_MIN << INT_MIN << INT_MAX << INT_MAX
                            << QRect(-16777215, -16777215, 16777215, 16777215);
}

void TestDisplayHost::oddMoves() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, right);
    QFETCH(int, bottom);
    QFETCH(QRect, expected);
    ProbeFixture f;
    Probe().move = true;
    Probe().moveTo = {left, top, right, bottom};
    // Instead of Select, one show and one grab give a single paint, in which the requested move is
    // applied.
    f.display->SetEntry(FullEntry());
    f.display->show();
    f.display->grab();
    // Both the geometry the card asked for and the geometry it actually got must equal the
    // expected rectangle.
    QCOMPARE(f.display->LastRequestedGeometry(), expected);
    QCOMPARE(f.display->geometry(), expected);
}

void TestDisplayHost::alertsFollowThePaint() {
    ProbeFixture f;
    // These alerts are raised during the paint that Select causes. They are cleared right after,
    // so later paints raise no more.
    Probe().alerts = {"Can't load bitmap", "Error"};
    f.Select(FullEntry());
    Probe().alerts.clear();
    QVERIFY2(f.prompter.messages.empty(), "no modal box inside a paint");
    QCoreApplication::processEvents();
    // Paints before the clearing may have queued the pair more than once, so only the first two
    // boxes are checked.
    QVERIFY(f.prompter.messages.size() >= 2);
    QCOMPARE(f.prompter.Texts().mid(0, 2), (QStringList{"Can't load bitmap", "Error"}));
    QCOMPARE(f.prompter.messages[0].caption, QStringLiteral("probe"));
    QCOMPARE(f.prompter.messages[0].buttons, platform::Buttons::Ok);
}

void TestDisplayHost::noBoxesStackBehindAnOpenBox() {
    // The card repaints behind an open box, and a broken plug-in complains again.
    struct RepaintingPrompter final : platform::Prompter {
        // Each box repaints the card up to three times while it is open, as a real modal box would
        // let happen behind it. With the alert armed, every one of those paints complains again.
        platform::Answer Message(const platform::MessageBox& box) override {
            texts << box.text;
            for (int i = 0; i < 3 && display; ++i)
                display->grab();
            return platform::Answer::Ok;
        }
        std::optional<QString> OpenFileName(const platform::FileDialogRequest&) override {
            return {};
        }
        std::optional<QStringList> OpenFileNames(const platform::FileDialogRequest&) override {
            return {};
        }
        std::optional<QString> SaveFileName(const platform::FileDialogRequest&) override {
            return {};
        }
        std::optional<std::uint32_t> ChooseColor(std::uint32_t) override { return {}; }
        // Terminate throws FatalExit, so a fatal end leaves the test function instead of the
        // process.
        [[noreturn]] void Terminate(int code) override { throw FatalExit{code}; }

        QStringList texts;
        CButtonDialog* display = nullptr;
    } prompter;
    FakeDesktop desktop;
    QWidget main;
    main.resize(400, 300);
    CButtonDialog display(prompter, desktop, &main, {QStringLiteral(ORV_PROBE_PATH)});
    prompter.display = &display;
    display.SetEntry(FullEntry());
    display.show();
    main.show();
    QCoreApplication::processEvents(); // the paints of showing, before the plug-in breaks
    Probe().alerts = {"Error"};
    display.grab();
    // The first round shows the queued box. The second lets any alert queued by the repaints
    // inside that box surface, and none may.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(prompter.texts, QStringList{"Error"});
    // Once the box is closed, the next paint may tell again.
    prompter.display = nullptr;
    // With the box no longer repainting the card, a later paint is free to queue a second box.
    display.grab();
    QCoreApplication::processEvents();
    QCOMPARE(prompter.texts, (QStringList{"Error", "Error"}));
}

void TestDisplayHost::unterminatedResultTexts() {
    ProbeFixture f;
    // Creator and comments are filled to their full length with no terminating zero.
    std::fill(std::begin(Probe().result.creator), std::end(Probe().result.creator), 'A');
    std::fill(std::begin(Probe().result.comments), std::end(Probe().result.comments), 'B');
    f.Select(FullEntry());
    f.display->OnCommand(cmd::DisplayAbout);
    // About shows exactly kDisplayResultTextSize characters of each text, so the host reads no
    // further than the end of each array.
    QCOMPARE(f.prompter.Texts(),
             QStringList{QStringLiteral("Creator : ") + QString(kDisplayResultTextSize, 'A') +
                         QStringLiteral("\n\nComments : ") + QString(kDisplayResultTextSize, 'B')});
}

void TestDisplayHost::areasHaveExclusiveEdges_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("closes");
    // The close area {50, 0, 60, 10} covers x 50 to 59 and y 0 to 9. Points at x 60, y 10 or x 49
    // must miss it.
    QTest::newRow("top-left corner") << QPoint(50, 0) << true;
    QTest::newRow("last pixel") << QPoint(59, 9) << true;
    QTest::newRow("right edge") << QPoint(60, 5) << false;
    QTest::newRow("bottom edge") << QPoint(55, 10) << false;
    QTest::newRow("left of it") << QPoint(49, 5) << false;
}

void TestDisplayHost::areasHaveExclusiveEdges() {
    QFETCH(QPoint, point);
    QFETCH(bool, closes);
    ProbeFixture f;
    Probe().move = true;
    // The move fixes the card's place, and the close area is given in the card's own coordinates.
    Probe().moveTo = {200, 100, 300, 200};
    Probe().result.closeArea = {50, 0, 60, 10};
    f.Select(FullEntry());
    f.Press(point);
    f.Release(point);
    QCOMPARE(f.display->isHidden(), closes);
}

QTEST_MAIN(TestDisplayHost)
#include "tst_displayhost.moc"
