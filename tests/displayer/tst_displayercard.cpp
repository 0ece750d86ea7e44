// The card as the built library lays it out, checked to the pixel against a surface
// whose fonts have fixed figures: its own font is 16 + 3 high (title line h = 19) and
// 8 wide per character, every font the library makes is 13 high and 6 wide.
//
// The text keeps 5 from the frame on the left, the right and the bottom. The card is
// never narrower than its title needs beside the 47-pixel buttons: 3 + title + 5 + 47,
// so the default title "Personal" (64) asks for a text width of 119 - 10 = 109.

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
constexpr int kRuleWidth = 33 * 6;
constexpr int kLinkWidth = 19 * 6; // "Visite the Homepage"
constexpr int kTitleTextWidth = 3 + 8 * 8 + 5 + 47 - 10;
// The default layout leaves 640 - 210 - 5 = 425 for a maximized card: the most any
// card may be wide.
constexpr int kFreeWidth = 425;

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
    void cardIsWideEnough_data();
    void cardIsWideEnough();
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

    // Three body lines of 13, the link line, the title line and a margin of 5. The link
    // area (114) is wider than the widest line "Work: 555-1234" (84) and than the title
    // needs (109): the text is 114 wide, with 5 on either side.
    QCOMPARE(d.host.moves.size(), std::size_t(1));
    QCOMPARE(d.host.moves[0], (DisplayRect{215, 52, 215 + 124, 52 + 3 * 13 + 13 + 19 + 5}));

    const RecordedText* body = Body(d.surface);
    QVERIFY(body);
    QCOMPARE(QByteArray::fromStdString(body->text), "Acme\nAnn Lee\nWork: 555-1234\n");
    QCOMPARE(body->rect, (DisplayRect{5, 19, 119, 19 + 4 * 13}));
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
    // Body and link below the title line, then the title line once more and 5; the link
    // sets the width.
    QCOMPARE(d.host.moves.at(0), (DisplayRect{215, 52, 215 + kLinkWidth + 10, 52 + 26 + h + 5}));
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
    // The widest line, or what the title needs when that is more.
    const int width = std::max(widestLine * 6, kTitleTextWidth);
    QCOMPARE(drawn->rect, (DisplayRect{5, 19, 5 + width, 19 + lines * 13}));
    QCOMPARE(d.host.moves.size(), std::size_t(1));
    QCOMPARE(d.host.moves[0], (DisplayRect{215, 52, 215 + width + 10, 52 + lines * 13 + 19 + 5}));
    QCOMPARE(d.result.linkArea, (DisplayRect{0, 0, 0, 0}));
}

void TestDisplayerCard::cardIsWideEnough_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("hostRight"); // 0: the default 640
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<int>("lines"); // without the link's
    QTest::addColumn<bool>("titleFits");

    QTest::newRow("company only with a homepage: the link")
        << QStringList{"companyName=Zeta", "homepage=https://zeta.example"} << 0 << kLinkWidth << 2
        << true;
    QTest::newRow("company only with a long title")
        << QStringList{"companyName=Zeta", "homepage=zeta.example",
                       "title=Business Contacts Abroad"}
        << 0 << 3 + 24 * 8 + 5 + 47 - 10 << 2 << true;
    QTest::newRow("no title: room for the buttons")
        << QStringList{"firstName=Al", "title="} << 0 << 3 + 5 + 47 - 10 << 1 << true;
    QTest::newRow("the widest line")
        << QStringList{"firstName=Ann", "lastName=Lee", "streetAddress=" + QString(40, 'S')} << 0
        << 40 * 6 << 3 << true;
    QTest::newRow("a note: its rule")
        << QStringList{"firstName=Al", "note=hi"} << 0 << kRuleWidth << 4 << true;
    QTest::newRow("a long group name is cut at the free area")
        << QStringList{"firstName=Al", "title=" + QString(300, 'T')} << 0 << kFreeWidth - 10 << 1
        << false;
    // "word" 100 times: 14 fit in 415, so 8 lines, after the name and the rule.
    QStringList words;
    for (int i = 0; i < 100; ++i)
        words << "word";
    QTest::newRow("a long address line wraps at the free area")
        << QStringList{"firstName=Al", "streetAddress=" + words.join(' ')} << 0 << kFreeWidth - 10
        << 10 << true;
    // 250 - 210 - 5 leaves 35; the text still gets 40, and "Ann Lee" wraps.
    QTest::newRow("a tiny main window: a floor")
        << QStringList{"firstName=Ann", "lastName=Lee"} << 250 << 40 << 2 << false;
}

// The card covers its title, its link and every line, 5 inside the frame, and stays
// within the free area of the main window.
void TestDisplayerCard::cardIsWideEnough() {
    QFETCH(QStringList, settings);
    QFETCH(int, hostRight);
    QFETCH(int, textWidth);
    QFETCH(int, lines);
    QFETCH(bool, titleFits);
    CardInput input;
    Apply(input, settings);
    if (hostRight)
        input.layout.hostArea.right = hostRight;
    const CardDrawing& d = Draw(input);

    const RecordedText* body = Body(d.surface);
    QVERIFY(body);
    const int lineCount = lines + (input.homepage.empty() ? 0 : 1);
    QCOMPARE(body->rect, (DisplayRect{5, 19, 5 + textWidth, 19 + lineCount * 13}));
    QCOMPARE(d.host.moves.size(), std::size_t(1));
    const DisplayRect& window = d.host.moves[0];
    const int width = window.right - window.left;
    QCOMPARE(width, textWidth + 10);
    QCOMPARE(window.bottom - window.top, body->rect.bottom + 5);
    const int free = input.layout.hostArea.right - input.layout.nameList.right - 5;
    QVERIFY(width <= std::max(free, 50));

    if (!input.homepage.empty()) {
        QCOMPARE(d.result.linkArea.left, 5);
        QCOMPARE(d.result.linkArea.top, 19 + lines * 13);
        QVERIFY(d.result.linkArea.right + 5 <= width);
    }
    const int title = d.surface.TextWidth(input.title, true);
    QCOMPARE(3 + title + 5 + 47 <= width, titleFits);
    // Unwrapped, each line fits unless the card had to wrap it.
    bool allFit = true;
    std::string line;
    for (const char c : body->text + '\n') {
        if (c != '\n') {
            line += c;
            continue;
        }
        allFit = allFit && d.surface.TextWidth(line, false) <= textWidth;
        line.clear();
    }
    QCOMPARE(allFit, lineCount == int(std::count(body->text.begin(), body->text.end(), '\n')) + 1);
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

    // The note's rule (198) is wider than "Work: 555-1234" (84) and the title (109): the
    // note wraps at 198, after "seven" (exactly 198), so the rule stays whole.
    QTest::newRow("normal: wraps at the width of its rule")
        << entry << text << DisplayRect{5, 19, 5 + kRuleWidth, 19 + 6 * 13}
        << DisplayRect{215, 52, 215 + kRuleWidth + 10, 52 + 6 * 13 + 19 + 5};
    // The window fills the free area, 640 - 215 wide; the text keeps 5 from either
    // edge, and the note still fits on one line.
    QTest::newRow("maximized: wraps at the window width")
        << (QStringList(entry) << "maximized=1") << text << DisplayRect{5, 19, 420, 19 + 5 * 13}
        << DisplayRect{215, 52, 640, 532};
    QTest::newRow("the link keeps its empty line above the note")
        << QStringList{"firstName=Ann", "lastName=Lee", "workPhone=555-1234",
                       "homepage=acme.example", "note=short"}
        << QByteArray("Ann Lee\nWork: 555-1234\n\n" + kRule + "\nNOTE:\nshort")
        << DisplayRect{5, 19, 5 + kRuleWidth, 19 + 6 * 13}
        << DisplayRect{215, 52, 215 + kRuleWidth + 10, 52 + 6 * 13 + 24};
    // 33 characters fill a line: "see" alone, then the word in nine full lines and
    // one of three characters.
    const QByteArray word(300, 'x');
    QTest::newRow("an unbroken word breaks only where nothing else fits")
        << QStringList{"firstName=Ann", "lastName=Lee", "note=see " + word}
        << QByteArray("Ann Lee\n" + kRule + "\nNOTE:\nsee " + word)
        << DisplayRect{5, 19, 5 + kRuleWidth, 19 + 14 * 13}
        << DisplayRect{215, 52, 215 + kRuleWidth + 10, 52 + 14 * 13 + 24};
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
    QTest::addColumn<int>("textWidth");

    // "Ann Lee" is one line: the body ends at 19 + 13 = 32, and the title makes the
    // text 109 wide, the card 119.
    const QStringList ann{"firstName=Ann", "lastName=Lee", "picture=/home/ann/ann.jpg"};
    QTest::newRow("wider than the text: the card takes it and its margins")
        << (QStringList(ann) << "pictureWidth=150"
                             << "pictureHeight=40")
        << 5 << 32 << DisplayRect{215, 52, 215 + 5 + 150 + 5, 52 + 13 + 40 + 24} << kTitleTextWidth;
    QTest::newRow("narrower than the text")
        << (QStringList(ann) << "pictureWidth=30"
                             << "pictureHeight=20")
        << 5 << 32 << DisplayRect{215, 52, 215 + 119, 52 + 13 + 20 + 24} << kTitleTextWidth;
    QTest::newRow("exactly as wide as the text")
        << (QStringList(ann) << "pictureWidth=109"
                             << "pictureHeight=10")
        << 5 << 32 << DisplayRect{215, 52, 215 + 119, 52 + 13 + 10 + 24} << kTitleTextWidth;
    QTest::newRow("not loaded: a place of no size")
        << ann << 5 << 32 << DisplayRect{215, 52, 215 + 119, 52 + 13 + 24} << kTitleTextWidth;
    QTest::newRow("negative size counts as none")
        << (QStringList(ann) << "pictureWidth=-150"
                             << "pictureHeight=-40")
        << 5 << 32 << DisplayRect{215, 52, 215 + 119, 52 + 13 + 24} << kTitleTextWidth;
    // Figures no window can have clamp instead of overflowing.
    QTest::newRow("absurd height")
        << (QStringList(ann) << "pictureWidth=30"
                             << "pictureHeight=2147483647")
        << 5 << 32 << DisplayRect{215, 52, 215 + 119, 2147483647} << kTitleTextWidth;
    QTest::newRow("size without a Picture text reserves nothing")
        << QStringList{"firstName=Ann", "lastName=Lee", "pictureWidth=150", "pictureHeight=40"} << 0
        << 0 << DisplayRect{215, 52, 215 + 119, 52 + 13 + 24} << kTitleTextWidth;
    QTest::newRow("below the link")
        << (QStringList(ann) << "homepage=x"
                             << "pictureWidth=30"
                             << "pictureHeight=20")
        << 5 << 45 << DisplayRect{215, 52, 215 + kLinkWidth + 10, 52 + 26 + 20 + 24} << kLinkWidth;
    QTest::newRow("below the note")
        << (QStringList(ann) << "note=hello"
                             << "pictureWidth=30"
                             << "pictureHeight=20")
        << 5 << 19 + 4 * 13 << DisplayRect{215, 52, 215 + kRuleWidth + 10, 52 + 4 * 13 + 20 + 24}
        << kRuleWidth;
    // The picture widens the card but not the text: the host fits the picture to the
    // room below the text, so the text must not depend on it. The note wraps at its
    // rule, and the picture starts right under the last of the word's ten lines.
    QTest::newRow("below a note with an unbroken word, wider than the text")
        << (QStringList(ann) << "note=" + QString(300, 'x') << "pictureWidth=300"
                             << "pictureHeight=20")
        << 5 << 19 + 13 * 13 << DisplayRect{215, 52, 215 + 310, 52 + 13 * 13 + 20 + 24}
        << kRuleWidth;
    // The card stops at the free area, and the picture is cut there, so that the
    // buttons stay on the main window.
    QTest::newRow("wider than the free area")
        << (QStringList(ann) << "pictureWidth=600"
                             << "pictureHeight=20")
        << 5 << 32 << DisplayRect{215, 52, 215 + kFreeWidth, 52 + 13 + 20 + 24} << kTitleTextWidth;
    QTest::newRow("maximized: the window is wide enough already")
        << (QStringList(ann) << "maximized=1"
                             << "pictureWidth=150"
                             << "pictureHeight=40")
        << 5 << 32 << DisplayRect{215, 52, 640, 532} << kFreeWidth - 10;
    QTest::newRow("maximized: right under a wrapped note")
        << (QStringList(ann) << "maximized=1"
                             << "note=" + QString(300, 'x') << "pictureWidth=150"
                             << "pictureHeight=40")
        << 5 << 19 + (3 + 5) * 13 << DisplayRect{215, 52, 640, 532} << kFreeWidth - 10;
}

void TestDisplayerCard::picture() {
    QFETCH(QStringList, settings);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(DisplayRect, window);
    QFETCH(int, textWidth);
    CardInput input;
    Apply(input, settings);
    const CardDrawing& d = Draw(input);

    QCOMPARE(d.result.pictureLeft, left);
    QCOMPARE(d.result.pictureTop, top);
    QCOMPARE(d.host.moves.size(), std::size_t(1));
    QCOMPARE(d.host.moves[0], window);
    // The text is drawn into the box it was measured for, and the picture starts where
    // that box ends: no gap.
    const DisplayRect& body = Body(d.surface)->rect;
    QCOMPARE(body.left, 5);
    QCOMPARE(body.right - body.left, textWidth);
    if (!input.picture.empty())
        QCOMPARE(body.bottom, top);
    QVERIFY(body.right + 5 <= window.right - window.left);
    const int pictureHeight = input.picture.empty() ? 0 : std::max(0, input.pictureHeight);
    if (!input.maximized && window.bottom != INT32_MAX)
        QCOMPARE(window.bottom - window.top, body.bottom + pictureHeight + 5);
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
