// The card as the built library lays it out, checked to the pixel against a surface
// whose fonts have fixed figures: its own font is 16 + 3 high (title line h = 19) and
// 8 wide per character, every font the library makes is 13 high and 6 wide.

#include "CardDrawing.h"
#include "DisplayerLibrary.h"

#include <QTest>

using namespace orvtest;

namespace {

constexpr DisplayColor kTitleBar = 0x00FE7C00;
constexpr DisplayColor kWhite = 0x00FFFFFF;
constexpr DisplayColor kFrameTopLeft = 0x0088E2EB;
constexpr DisplayColor kFrameBottomRight = 0x0092ECF5;
const QByteArray kRule = "---------------------------------";

CardInput AnnLee() {
    CardInput input;
    input.firstName = "Ann";
    input.lastName = "Lee";
    return input;
}

// The texts the library draws in its own fonts; the title comes first, in the
// surface's font.
const RecordedText* Body(const RecordingSurface& surface) {
    for (const RecordedText& text : surface.texts)
        if (!text.ownFont && !text.font.underline)
            return &text;
    return nullptr;
}

} // namespace

class TestDisplayerCard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void workedExample();
    void titleBarAndButtons_data();
    void titleBarAndButtons();
    void lineHeightComesFromTheSurfaceFont_data();
    void lineHeightComesFromTheSurfaceFont();
    void bodyLines_data();
    void bodyLines();
    void note_data();
    void note();
    void picture_data();
    void picture();
    void maximizedFillsTheFreeArea_data();
    void maximizedFillsTheFreeArea();
    void withoutHomepageThereIsNoLink();
    void entryAndLinkFonts_data();
    void entryAndLinkFonts();
    void nullTextsCountAsEmpty();

private:
    CardDrawing* drawing_ = nullptr;
    CardDrawing& Draw(const CardInput& input);
};

void TestDisplayerCard::initTestCase() {
    const auto& library = DisplayerLibrary::Instance();
    QVERIFY2(library.Draw(), library.Error().c_str());
}

CardDrawing& TestDisplayerCard::Draw(const CardInput& input) {
    delete drawing_;
    drawing_ = new CardDrawing;
    DrawCard(input, *drawing_);
    return *drawing_;
}

// Every call must leave the surface's font selected and release what it made.
void TestDisplayerCard::cleanup() {
    if (drawing_) {
        const auto faults = drawing_->surface.Faults();
        QVERIFY2(faults.empty(), qPrintable(Describe(faults)));
        QVERIFY(drawing_->host.alerts.empty());
    }
    delete drawing_;
    drawing_ = nullptr;
}

void TestDisplayerCard::workedExample() {
    CardInput input = AnnLee();
    input.companyName = "Acme";
    input.workPhone = "555-1234";
    input.homepage = "http://acme.example";
    const CardDrawing& d = Draw(input);

    // Three body lines of 13, the link line, the title line and a margin of 5; the
    // widest line "Work: 555-1234" is 84 wide, plus 5.
    QCOMPARE(d.host.moves.size(), std::size_t(1));
    QCOMPARE(d.host.moves[0], (DisplayRect{215, 52, 215 + 89, 52 + 3 * 13 + 13 + 19 + 5}));

    const RecordedText* body = Body(d.surface);
    QVERIFY(body);
    QCOMPARE(QByteArray::fromStdString(body->text), "Acme\nAnn Lee\nWork: 555-1234\n");
    QCOMPARE(body->rect, (DisplayRect{5, 19, 89, 19 + 4 * 13}));
    QCOMPARE(body->layout, DisplayTextLayout::WordWrap);
    QCOMPARE(body->color, input.textColor);

    // The link sits right under the number line and is measured one "e" wider than
    // it is drawn.
    const RecordedText* link = d.surface.FindText("Visit the Homepage");
    QVERIFY(link);
    const DisplayRect area{5, 19 + 3 * 13, 5 + 19 * 6, 19 + 4 * 13};
    QCOMPARE(d.result.linkArea, area);
    QCOMPARE(link->rect, area);
    QCOMPARE(area.right - area.left,
             d.surface.TextWidth(link->text, false) + d.surface.TextWidth("e", false));
    QCOMPARE(link->layout, DisplayTextLayout::SingleLine);
    QVERIFY(link->font.underline);
    QCOMPARE(link->color, input.linkColor);
    QVERIFY(link->transparent);

    QCOMPARE(d.result.pictureLeft, 0);
    QCOMPARE(d.result.pictureTop, 0);
}

void TestDisplayerCard::titleBarAndButtons_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("first paint") << 200 << 101;
    QTest::newRow("wide card") << 333 << 240;
}

void TestDisplayerCard::titleBarAndButtons() {
    QFETCH(int, width);
    QFETCH(int, height);
    CardInput input = AnnLee();
    input.title = "Business";
    input.layout.item = {0, 0, width, height};
    const CardDrawing& d = Draw(input);
    const RecordingSurface& s = d.surface;

    QCOMPARE(s.fills.size(), std::size_t(2));
    QCOMPARE(s.fills[0].rect, input.layout.item);
    QCOMPARE(s.fills[0].color, input.backgroundColor);
    QCOMPARE(s.fills[1].rect, (DisplayRect{0, 0, width, 19}));
    QCOMPARE(s.fills[1].color, kTitleBar);

    QCOMPARE(s.bitmaps.size(), std::size_t(1));
    QCOMPARE(s.bitmaps[0].x, width - 47);
    QCOMPARE(s.bitmaps[0].y, 0);

    QCOMPARE(s.frames.size(), std::size_t(1));
    QCOMPARE(s.frames[0].rect, input.layout.item);
    QCOMPARE(s.frames[0].topLeft, kFrameTopLeft);
    QCOMPARE(s.frames[0].bottomRight, kFrameBottomRight);

    const RecordedText& title = s.texts.at(0);
    QCOMPARE(QByteArray::fromStdString(title.text), "Business");
    QCOMPARE(title.rect, (DisplayRect{3, 0, width - 47, 19}));
    QCOMPARE(title.layout, DisplayTextLayout::SingleLine);
    QVERIFY(title.ownFont);
    QCOMPARE(title.color, kWhite);
    QVERIFY(title.transparent);

    // Each area is 15 wide and covers its face of the bitmap: restore, maximize, close.
    const int x = width - 47;
    QCOMPARE(d.result.restoreArea, (DisplayRect{x, 0, x + 15, 19}));
    QCOMPARE(d.result.maximizeArea, (DisplayRect{x + 16, 0, x + 31, 19}));
    QCOMPARE(d.result.closeArea, (DisplayRect{x + 32, 0, width, 19}));
}

void TestDisplayerCard::lineHeightComesFromTheSurfaceFont_data() {
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<int>("leading");
    QTest::newRow("16 + 3") << 16 << 3;
    QTest::newRow("20, no leading") << 20 << 0;
    QTest::newRow("10 + 5") << 10 << 5;
}

void TestDisplayerCard::lineHeightComesFromTheSurfaceFont() {
    QFETCH(int, fontHeight);
    QFETCH(int, leading);
    const int h = fontHeight + leading;
    CardInput input = AnnLee();
    input.homepage = "x";

    delete drawing_;
    drawing_ = new CardDrawing;
    drawing_->surface.ownFigures = {fontHeight, leading, 8};
    DrawCard(input, *drawing_);
    const CardDrawing& d = *drawing_;

    QCOMPARE(d.surface.fills.at(1).rect.bottom, h);
    QCOMPARE(d.result.closeArea.bottom, h);
    QCOMPARE(d.surface.texts.at(0).rect.bottom, h);
    QCOMPARE(Body(d.surface)->rect.top, h);
    QCOMPARE(d.result.linkArea, (DisplayRect{5, h + 13, 5 + 19 * 6, h + 26}));
    // Body and link below the title line, then the title line once more and 5.
    QCOMPARE(d.host.moves.at(0), (DisplayRect{215, 52, 215 + 42 + 5, 52 + 26 + h + 5}));
}

void TestDisplayerCard::bodyLines_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("widestLine");

    QTest::newRow("one name") << QStringList{"firstName=Ann"} << QByteArray("Ann ") << 4;
    QTest::newRow("company only: a blank second line")
        << QStringList{"companyName=Acme"} << QByteArray("Acme\n ") << 4;
    QTest::newRow("company and name")
        << QStringList{"companyName=Acme", "firstName=Ann", "lastName=Lee"}
        << QByteArray("Acme\nAnn Lee") << 7;
    QTest::newRow("every text empty") << QStringList{} << QByteArray(" ") << 1;
    QTest::newRow("company without full name")
        << QStringList{"companyName=Acme", "fullName="} << QByteArray("Acme") << 4;
    QTest::newRow("changed label")
        << QStringList{"firstName=Ann", "lastName=Lee", "workPhone=555-1234", "workLabel=Office"}
        << QByteArray("Ann Lee\nOffice 555-1234") << 15;
    QTest::newRow("all numbers, work first and mobile last")
        << QStringList{"firstName=Ann", "lastName=Lee", "mobilePhone=5", "pagerNumber=4",
                       "faxNumber=3",   "homePhone=2",  "workPhone=1"}
        << QByteArray("Ann Lee\nWork: 1\nHome: 2\nFax: 3\nPager: 4\nMobile: 5") << 9;
    QTest::newRow("country without street")
        << QStringList{"firstName=Ann", "lastName=Lee", "country=France"}
        << QByteArray("Ann Lee\n" + kRule + "\nFrance") << 33;
    QTest::newRow("e-mail alone is behind the rule")
        << QStringList{"firstName=Ann", "emailAddress=ann@example.com"}
        << QByteArray("Ann \n" + kRule + "\nann@example.com") << 33;
    QTest::newRow("whole address in order")
        << QStringList{"firstName=Ann",
                       "lastName=Lee",
                       "emailAddress=ann@example.com",
                       "country=USA",
                       "cityLine=Springfield, IL 62701",
                       "streetAddress=1 Main St"}
        << QByteArray("Ann Lee\n" + kRule +
                      "\n1 Main St\nSpringfield, IL 62701\nUSA\nann@example.com")
        << 33;
}

void TestDisplayerCard::bodyLines() {
    QFETCH(QStringList, settings);
    QFETCH(QByteArray, body);
    QFETCH(int, widestLine);
    CardInput input;
    Apply(input, settings);
    const CardDrawing& d = Draw(input);

    const RecordedText* drawn = Body(d.surface);
    QVERIFY(drawn);
    QCOMPARE(QByteArray::fromStdString(drawn->text), body);
    const int lines = int(body.count('\n')) + 1;
    QCOMPARE(drawn->rect, (DisplayRect{5, 19, 5 + widestLine * 6, 19 + lines * 13}));
    QCOMPARE(d.host.moves.size(), std::size_t(1));
    QCOMPARE(d.host.moves[0],
             (DisplayRect{215, 52, 215 + widestLine * 6 + 5, 52 + lines * 13 + 19 + 5}));
    QCOMPARE(d.result.linkArea, (DisplayRect{0, 0, 0, 0}));
}

void TestDisplayerCard::note_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<DisplayRect>("bodyRect");
    QTest::addColumn<DisplayRect>("window");

    const QStringList entry{"firstName=Ann", "lastName=Lee", "workPhone=555-1234",
                            "note=one two three four five six seven eight"};
    const QByteArray text =
        "Ann Lee\nWork: 555-1234\n" + kRule + "\nNOTE:\none two three four five six seven eight";

    // Wrapped at 84, the width of "Work: 555-1234": three note lines, seven in all.
    QTest::newRow("normal: wraps at the widest line above")
        << entry << text << DisplayRect{5, 19, 89, 19 + 7 * 13}
        << DisplayRect{215, 52, 215 + 89, 52 + 7 * 13 + 19 + 5};
    // The window fills the free area, 640 - 215 wide; the text keeps 5 from either
    // edge, and the note still fits on one line.
    QTest::newRow("maximized: wraps at the window width")
        << (QStringList(entry) << "maximized=1") << text << DisplayRect{5, 19, 420, 19 + 5 * 13}
        << DisplayRect{215, 52, 640, 532};
    QTest::newRow("the link keeps its empty line above the note")
        << QStringList{"firstName=Ann", "lastName=Lee", "workPhone=555-1234",
                       "homepage=acme.example", "note=short"}
        << QByteArray("Ann Lee\nWork: 555-1234\n\n" + kRule + "\nNOTE:\nshort")
        << DisplayRect{5, 19, 89, 19 + 6 * 13} << DisplayRect{215, 52, 215 + 89, 52 + 6 * 13 + 24};
}

void TestDisplayerCard::note() {
    QFETCH(QStringList, settings);
    QFETCH(QByteArray, body);
    QFETCH(DisplayRect, bodyRect);
    QFETCH(DisplayRect, window);
    CardInput input;
    Apply(input, settings);
    const CardDrawing& d = Draw(input);

    const RecordedText* drawn = Body(d.surface);
    QVERIFY(drawn);
    QCOMPARE(QByteArray::fromStdString(drawn->text), body);
    QCOMPARE(drawn->rect, bodyRect);
    QCOMPARE(d.host.moves.size(), std::size_t(1));
    QCOMPARE(d.host.moves[0], window);
    if (!input.homepage.empty())
        QCOMPARE(d.result.linkArea, (DisplayRect{5, 19 + 2 * 13, 5 + 19 * 6, 19 + 3 * 13}));
}

void TestDisplayerCard::picture_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<DisplayRect>("window");

    // "Ann Lee" is one line, 42 wide: the body ends at 19 + 13 = 32.
    const QStringList ann{"firstName=Ann", "lastName=Lee", "picture=/home/ann/ann.jpg"};
    QTest::newRow("wider than the text: widened by its whole width")
        << (QStringList(ann) << "pictureWidth=150"
                             << "pictureHeight=40")
        << 5 << 32 << DisplayRect{215, 52, 215 + 42 + 150 + 5, 52 + 13 + 40 + 24};
    QTest::newRow("narrower than the text")
        << (QStringList(ann) << "pictureWidth=30"
                             << "pictureHeight=20")
        << 5 << 32 << DisplayRect{215, 52, 215 + 42 + 5, 52 + 13 + 20 + 24};
    QTest::newRow("exactly as wide as the text")
        << (QStringList(ann) << "pictureWidth=42"
                             << "pictureHeight=10")
        << 5 << 32 << DisplayRect{215, 52, 215 + 42 + 5, 52 + 13 + 10 + 24};
    QTest::newRow("not loaded: a place of no size")
        << ann << 5 << 32 << DisplayRect{215, 52, 215 + 42 + 5, 52 + 13 + 24};
    QTest::newRow("negative size counts as none")
        << (QStringList(ann) << "pictureWidth=-150"
                             << "pictureHeight=-40")
        << 5 << 32 << DisplayRect{215, 52, 215 + 42 + 5, 52 + 13 + 24};
    // Figures no window can have clamp instead of overflowing.
    QTest::newRow("absurd height") << (QStringList(ann) << "pictureWidth=30"
                                                        << "pictureHeight=2147483647")
                                   << 5 << 32 << DisplayRect{215, 52, 215 + 42 + 5, 2147483647};
    QTest::newRow("size without a Picture text reserves nothing")
        << QStringList{"firstName=Ann", "lastName=Lee", "pictureWidth=150", "pictureHeight=40"} << 0
        << 0 << DisplayRect{215, 52, 215 + 42 + 5, 52 + 13 + 24};
    QTest::newRow("below the link")
        << (QStringList(ann) << "homepage=x"
                             << "pictureWidth=30"
                             << "pictureHeight=20")
        << 5 << 45 << DisplayRect{215, 52, 215 + 42 + 5, 52 + 26 + 20 + 24};
    QTest::newRow("below the note")
        << (QStringList(ann) << "note=hello"
                             << "pictureWidth=30"
                             << "pictureHeight=20")
        << 5 << 19 + 4 * 13 << DisplayRect{215, 52, 215 + 42 + 5, 52 + 4 * 13 + 20 + 24};
    QTest::newRow("maximized: the window is wide enough already")
        << (QStringList(ann) << "maximized=1"
                             << "pictureWidth=150"
                             << "pictureHeight=40")
        << 5 << 32 << DisplayRect{215, 52, 640, 532};
}

void TestDisplayerCard::picture() {
    QFETCH(QStringList, settings);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(DisplayRect, window);
    CardInput input;
    Apply(input, settings);
    const CardDrawing& d = Draw(input);

    QCOMPARE(d.result.pictureLeft, left);
    QCOMPARE(d.result.pictureTop, top);
    QCOMPARE(d.host.moves.size(), std::size_t(1));
    QCOMPARE(d.host.moves[0], window);
    // The text is drawn into the same box the window was sized from.
    const DisplayRect& body = Body(d.surface)->rect;
    if (!input.maximized && window.bottom != INT32_MAX) {
        QCOMPARE(body.right - body.left + 5, window.right - window.left);
        QCOMPARE(body.bottom - body.top + 19 + 5, window.bottom - window.top);
    }
}

void TestDisplayerCard::maximizedFillsTheFreeArea_data() {
    QTest::addColumn<DisplayLayout>("layout");
    QTest::addColumn<DisplayRect>("window");

    QTest::newRow("first paint") << CardInput().layout << DisplayRect{215, 52, 640, 532};
    // Wherever the window was, and however the main window is laid out: right of the
    // name list, below the group selector, and as high as the whole client area.
    QTest::newRow("dragged, bigger main window") << DisplayLayout{{0, 0, 800, 600},
                                                                  {4, 90, 300, 590},
                                                                  {4, 30, 300, 80},
                                                                  {0, 0, 120, 60},
                                                                  {500, 400, 620, 460}}
                                                 << DisplayRect{305, 82, 800, 682};
}

void TestDisplayerCard::maximizedFillsTheFreeArea() {
    QFETCH(DisplayLayout, layout);
    QFETCH(DisplayRect, window);
    CardInput input = AnnLee();
    input.maximized = 1;
    input.note = "a note";
    input.layout = layout;
    const CardDrawing& d = Draw(input);

    QCOMPARE(d.host.moves.size(), std::size_t(1));
    QCOMPARE(d.host.moves[0], window);
    // The text keeps the same 5-pixel margin on the right as on the left, so a wrapped
    // note stays inside the card.
    const DisplayRect& body = Body(d.surface)->rect;
    QCOMPARE(body.left, 5);
    QCOMPARE(body.right, (window.right - window.left) - 5);
}

void TestDisplayerCard::withoutHomepageThereIsNoLink() {
    CardInput input = AnnLee();
    input.workPhone = "1";
    const CardDrawing& d = Draw(input);

    QCOMPARE(d.result.linkArea, (DisplayRect{0, 0, 0, 0}));
    QVERIFY(!d.surface.FindText("Visit the Homepage"));
    QCOMPARE(d.surface.madeFonts.size(), std::size_t(1));
    QCOMPARE(QByteArray::fromStdString(Body(d.surface)->text), "Ann Lee\nWork: 1");
}

void TestDisplayerCard::entryAndLinkFonts_data() {
    QTest::addColumn<QByteArray>("face");
    QTest::newRow("chosen face") << QByteArray("DejaVu Serif");
    QTest::newRow("empty face: the platform's default") << QByteArray();
}

void TestDisplayerCard::entryAndLinkFonts() {
    QFETCH(QByteArray, face);
    CardInput input = AnnLee();
    input.fontFace = face.toStdString();
    input.homepage = "https://example.org";
    const CardDrawing& d = Draw(input);

    QCOMPARE(d.surface.madeFonts.size(), std::size_t(2));
    const RecordedFont& entry = d.surface.madeFonts[0];
    QCOMPARE(QByteArray::fromStdString(entry.face), face);
    QCOMPARE(entry.height, 0);
    QCOMPARE(entry.weight, 400);
    QVERIFY(!entry.underline);
    QCOMPARE(entry.family, DisplayFontFamily::SansSerif);
    RecordedFont twin = entry;
    twin.underline = true;
    QVERIFY(d.surface.madeFonts[1] == twin);

    QCOMPARE(Body(d.surface)->font, entry);
    QVERIFY(d.surface.FindText("Visit the Homepage")->font == twin);
}

void TestDisplayerCard::nullTextsCountAsEmpty() {
    DisplayTexts texts{};
    DisplayStyle style{};
    const DisplayLayout layout = CardInput().layout;
    delete drawing_;
    drawing_ = new CardDrawing;
    CardDrawing& d = *drawing_;
    d.result = DisplayerLibrary::Instance().Draw()(d.surface, texts, style, layout, d.host);

    QCOMPARE(d.surface.texts.size(), std::size_t(2));
    QCOMPARE(QByteArray::fromStdString(d.surface.texts[0].text), QByteArray());
    QCOMPARE(QByteArray::fromStdString(d.surface.texts[1].text), QByteArray());
    QCOMPARE(QByteArray::fromStdString(d.surface.madeFonts.at(0).face), QByteArray());
    QCOMPARE(d.result.linkArea, (DisplayRect{0, 0, 0, 0}));
    QCOMPARE(d.result.pictureTop, 0);
}

QTEST_GUILESS_MAIN(TestDisplayerCard)
#include "tst_displayercard.moc"
