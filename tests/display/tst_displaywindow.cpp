// The card with the real display library: its size, its picture, dragging, the
// window buttons, the home-page link, the hot areas and the placement.

#include "DecodeGate.h"
#include "DisplayWindowFixture.h"
#include "TestFiles.h"
#include "display/QtDrawSurface.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QtEndian>

using namespace orvtest;

namespace {

// A 24-bit bitmap file written here, byte by byte: left half red, right half blue.
std::string TwoColourBitmap(int width, int height) {
    // Each row of 3-byte pixels is padded to a multiple of 4 bytes. For example, width 24 gives 72
    // bytes, width 5 gives 15 rounded up to 16, and width 420 gives 1260.
    const int stride = (width * 3 + 3) / 4 * 4;
    std::string rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        // The split falls at width / 2. For width 24, x 0 to 11 takes the first colour and x 12 to
        // 23 the second.
        for (int x = 0; x < width; ++x)
            row += x < width / 2 ? std::string("\x00\x00\xFF", 3) : std::string("\xFF\x00\x00", 3);
        row.resize(std::size_t(stride), '\0');
        rows += row;
    }
    // Bitmap header fields are little-endian. These helpers write integers as 4-byte and 2-byte
    // strings.
    const auto le32 = [](std::uint32_t v) {
        std::string s(4, '\0');
        qToLittleEndian(v, s.data());
        return s;
    };
    const auto le16 = [](std::uint16_t v) {
        std::string s(2, '\0');
        qToLittleEndian(v, s.data());
        return s;
    };
    // This is the 40-byte info header: its own size, the width, a positive height (rows stored
    // bottom-up, which cannot matter since every row is the same), 1 plane, 24 bits, no
    // compression, the pixel data size, and zero resolution and palette fields.
    const std::string info = le32(40) + le32(std::uint32_t(width)) + le32(std::uint32_t(height)) +
                             le16(1) + le16(24) + le32(0) + le32(std::uint32_t(rows.size())) +
                             le32(0) + le32(0) + le32(0) + le32(0);
    // The 14-byte file header holds "BM", the total size, a reserved zero, and the pixel data
    // offset 14 + 40 = 54. For 24x16 that gives 54 + 72 * 16 = 1206 bytes.
    return "BM" + le32(std::uint32_t(14 + info.size() + rows.size())) + le32(0) + le32(14 + 40) +
           info + rows;
}

QRgb PixelAt(const QPixmap& shot, QPoint point) {
    // Alpha is masked off, so comparisons use red, green and blue only.
    return shot.toImage().pixel(point) & 0xFFFFFF;
}

int Height(const DisplayWindowFixture& f) {
    return f.display->geometry().height();
}

// Widths as the card's own surface measures them: the title in the card's font, the
// rest in the entry font the displayer asks for.
struct CardMeasures {
    // This is the height of one line of the card's own font, including its external leading.
    int titleHeight;
    // This is the width of the group name in the card's font.
    int title;
    // This is the width of the link text in the entry font.
    int link;
    // This is the height of one line in the entry font.
    int entryLine;
};

CardMeasures Measure(const CButtonDialog& card, const std::string& title) {
    // A 1x1 image gives the surface something to paint on. Only the measurements are used.
    QImage image(1, 1, QImage::Format_RGB32);
    QPainter painter(&image);
    CQtDrawSurface surface(painter, TextCodec(CodePage::Utf8), card.font());
    const DisplayFontMetrics own = surface.Metrics();
    CardMeasures measures{own.height + own.externalLeading,
                          surface.Measure(title.c_str(), DisplayTextLayout::SingleLine, 0).width, 0,
                          0};
    const DisplayFontId entry =
        surface.MakeFont({"DejaVu Sans", 0, 400, 0, DisplayFontFamily::SansSerif});
    // The previous font is restored and the made font dropped afterwards, so the surface ends as
    // it started.
    const DisplayFontId previous = surface.UseFont(entry);
    measures.link = surface.Measure("Visite the Homepage", DisplayTextLayout::SingleLine, 0).width;
    measures.entryLine = surface.Metrics().height;
    surface.UseFont(previous);
    surface.DropFont(entry);
    return measures;
}

// Whether any pixel of box differs from colour.
bool AnyOtherThan(const QImage& image, const QRect& box, QRgb colour) {
    // QRect's right() and bottom() are the last pixel inside the box, so both loops include them.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != colour)
                return true;
    return false;
}

} // namespace

class TestDisplayWindow : public QObject {
    Q_OBJECT

private slots:
    void cardTakesTheSizeThePluginAsks();
    void cardFitsItsWidestLine();
    void noteMakesTheCardTallerNotWider();
    void nothingRunsOffTheCard_data();
    void nothingRunsOffTheCard();

    void pictureIsDrawnAtItsPlace();
    void pictureIsLoadedOncePerSelection();
    void failedPictureIsTriedAgainAtEachPaint();
    void unreadablePicture_data();
    void unreadablePicture();
    void jpegPictureReservesItsSize();
    void selectionAnswersBeforeASlowDecodeEnds();
    void bigPictureIsScaledToTheRoom();
    void maximizedPictureFitsBelowItsText();

    void dragKeepsTheCardInsideTheLimits_data();
    void dragKeepsTheCardInsideTheLimits();
    void noDragWhileMaximized();
    void closeHidesUntilTheNextSelection();
    void maximizeAndRestore();
    void maximizeTwiceStillRestoresToTheCorner();
    void maximizedCardFollowsTheMainWindow();

    void linkOpensTheHomepage_data();
    void linkOpensTheHomepage();
    void noHomepageNoLink();
    void hotAreasAndTips_data();
    void hotAreasAndTips();

    void placementFromTheProfile_data();
    void placementFromTheProfile();
    void storedMaximizedWinsOverARestore();
    void placementBeforeAnySelectionIsTheDefault();
    void placementIsSavedForTheNextRun();
};

void TestDisplayWindow::cardTakesTheSizeThePluginAsks() {
    DisplayWindowFixture f;
    f.display->SetEntry(FullEntry());
    f.display->show();
    // With an empty profile, Place puts the card at the limit corner, and the following grab
    // paints once.
    f.display->Place(*f.profile);
    f.display->grab();
    const QRect asked = f.display->LastRequestedGeometry();
    QCOMPARE(f.display->geometry(), asked);
    QCOMPARE(asked.topLeft(), DisplayWindowFixture::Limit());
    QVERIFY2(asked.width() > 100 && asked.height() > 100, "a full entry makes a real card");
    // Painting again with the same inputs asks for the same rectangle: no paint loop.
    f.display->grab();
    QCOMPARE(f.display->LastRequestedGeometry(), asked);
    QCOMPARE(f.display->geometry(), asked);
}

void TestDisplayWindow::cardFitsItsWidestLine() {
    DisplayWindowFixture f;
    CEntry entry = FullEntry();
    entry.SetNote("");
    entry.SetStreetAddress("1234 A Rather Long Street Name With Many Words");
    f.Select(entry);
    QFont font = f.display->font();
    font.setFamilies({QStringLiteral("DejaVu Sans")});
    const QFontMetrics metrics(font);
    // The street line is the widest line once the note is empty. It is measured in the card's font
    // with the family the card draws entries in.
    const int widest =
        metrics.horizontalAdvance(QStringLiteral("1234 A Rather Long Street Name With Many Words"));
    // Five pixels of margin on either side; the line must not be cut on the right.
    QVERIFY2(
        f.display->width() >= widest + 10,
        qPrintable(QStringLiteral("card %1 wide, line %2").arg(f.display->width()).arg(widest)));
    // The card may be at most 3 pixels wider than the line plus its two 5-pixel margins.
    QVERIFY(f.display->width() <= widest + 10 + 3);
}

void TestDisplayWindow::noteMakesTheCardTallerNotWider() {
    DisplayWindowFixture f;
    CEntry entry = FullEntry();
    entry.SetNote("");
    f.Select(entry);
    const QRect plain = f.display->geometry();

    // This note has two lines, a 40-character word and a 300-character unbroken word. The width
    // stays the same, so the long word must be wrapped instead of widening the card.
    entry.SetNote("first line\r\nsecond line\r\n" + std::string(40, 'w') + " " +
                  std::string(300, 'x'));
    f.Select(entry);
    const QRect noted = f.display->geometry();
    QCOMPARE(noted.width(), plain.width());
    // The heading, two lines and a long word broken over several lines.
    QVERIFY2(noted.height() > plain.height() + 4 * QFontMetrics(f.display->font()).height(),
             qPrintable(QStringLiteral("%1 -> %2").arg(plain.height()).arg(noted.height())));
}

void TestDisplayWindow::nothingRunsOffTheCard_data() {
    QTest::addColumn<QString>("kind");
    // When capped is set, the content is wider than the free area, so the card must be exactly as
    // wide as that area.
    QTest::addColumn<bool>("capped"); // wider than the free area would need
    QTest::newRow("full entry") << "full" << false;
    QTest::newRow("company only with a homepage") << "company" << false;
    QTest::newRow("long note with an unbroken word") << "note" << false;
    QTest::newRow("picture wider than the text") << "picture" << false;
    QTest::newRow("long group name") << "title" << true;
    QTest::newRow("long street address") << "address" << true;
}

// Whatever the entry, the card covers its title, its link and its text with 5 pixels
// of card colour inside the frame on the right and at the bottom, and the picture
// starts right under the text.
void TestDisplayWindow::nothingRunsOffTheCard() {
    QFETCH(QString, kind);
    QFETCH(bool, capped);
    DisplayWindowFixture f;
    std::string title = "Personal";
    CEntry entry = FullEntry();
    if (kind == "company") {
        entry = CEntry();
        entry.SetCompanyName("Zeta");
        entry.SetHomepage("https://zeta.example");
    } else if (kind == "note") {
        entry.SetNote("Met at the fair; wants a quote before the end of the quarter. " +
                      std::string(300, 'x') + " and that is all.");
    } else if (kind == "picture") {
        const QString path = f.folder.filePath(QStringLiteral("wide.bmp"));
        // A 420x30 picture is wider than any text line of the full entry.
        WriteBytes(path, TwoColourBitmap(420, 30));
        entry.SetPicture(path.toStdString());
    } else if (kind == "title") {
        title.clear();
        // 40 repetitions of a 19-character phrase give a 760-character group name.
        for (int i = 0; i < 40; ++i)
            title += "Friends and family ";
    } else if (kind == "address") {
        std::string street;
        // 200 repetitions of "Long Street " give a 2400-character address.
        for (int i = 0; i < 200; ++i)
            street += "Long Street ";
        entry.SetStreetAddress(street);
    }
    f.display->SetGroupName(title);
    const QImage shot = f.Select(entry).toImage();
    const CardMeasures m = Measure(*f.display, title);
    const DisplayResult& result = f.display->LastResult();
    const int width = f.display->width();
    const int height = f.display->height();
    QCOMPARE(shot.size(), f.display->size());

    // The free width is the main window's width, minus the right edge of the name list, minus 5
    // pixels.
    const int freeWidth =
        f.main.width() -
        (DisplayWindowFixture::kNameList.x() + DisplayWindowFixture::kNameList.width()) - 5;
    QVERIFY(width <= freeWidth);
    if (capped)
        QCOMPARE(width, freeWidth);
    else
        QVERIFY2(width >= 3 + m.title + 47, qPrintable(QString::number(width)));
    if (!entry.Get(CEntry::Field::Homepage).empty()) {
        // The whole link text must fit inside the link area, which must end at least 5 pixels
        // before the card's right edge.
        QVERIFY(result.linkArea.right - result.linkArea.left >= m.link);
        QVERIFY(result.linkArea.right + 5 <= width);
    }

    // The text starts 5 from the card's left edge, 4 pixels clear of the frame; on the
    // right and at the bottom the same 4 pixels inside the frame hold nothing but the
    // card's colour.
    const QRect rightMargin(width - 5, m.titleHeight, 4, height - m.titleHeight - 1);
    QVERIFY2(!AnyOtherThan(shot, rightMargin, 0xFFFFFF), "something reaches the right frame");
    // The bottom band covers rows height - 5 to height - 2, between the left and right frame
    // columns.
    const QRect bottomMargin(1, height - 5, width - 2, 4);
    QVERIFY2(!AnyOtherThan(shot, bottomMargin, 0xFFFFFF), "something reaches the bottom frame");

    if (kind == "picture") {
        QVERIFY(f.display->HasPicture());
        // The card is 5 + 420 + 5 = 430 wide, and the 30-pixel picture plus a 5-pixel margin ends
        // exactly at the card's bottom.
        QCOMPARE(width, 5 + 420 + 5);
        QCOMPARE(result.pictureTop + 30 + 5, height);
        // The note's last line sits right above the picture: no band of empty card.
        const QRect lastLine(5, result.pictureTop - m.entryLine, width - 10, m.entryLine);
        QVERIFY2(AnyOtherThan(shot, lastLine, 0xFFFFFF), "a gap above the picture");
    }
}

void TestDisplayWindow::pictureIsDrawnAtItsPlace() {
    DisplayWindowFixture f;
    const QString path = f.folder.filePath(QStringLiteral("ann.bmp"));
    WriteBytes(path, TwoColourBitmap(24, 16));
    CEntry entry = FullEntry();
    // A path that does not exist yields the card's height without a picture, for comparison.
    entry.SetPicture(f.folder.filePath(QStringLiteral("none.bmp")).toStdString());
    f.Select(entry);
    const int withoutPicture = Height(f);

    entry.SetPicture(path.toStdString());
    const QPixmap shot = f.Select(entry);
    QVERIFY(f.display->HasPicture());
    // The 16-row picture adds exactly its own height to the card.
    QCOMPARE(Height(f), withoutPicture + 16);
    const QPoint at(f.display->LastResult().pictureLeft, f.display->LastResult().pictureTop);
    // (1, 1) and (11, 15) lie in the left half and must be red. (12, 0) and (23, 15) lie in the
    // right half and must be blue.
    QCOMPARE(PixelAt(shot, at + QPoint(1, 1)), QRgb(0xFF0000));
    QCOMPARE(PixelAt(shot, at + QPoint(11, 15)), QRgb(0xFF0000));
    QCOMPARE(PixelAt(shot, at + QPoint(12, 0)), QRgb(0x0000FF));
    QCOMPARE(PixelAt(shot, at + QPoint(23, 15)), QRgb(0x0000FF));
    // Natural size: the pixel past the picture is the card's again.
    QVERIFY(PixelAt(shot, at + QPoint(24, 8)) != QRgb(0x0000FF));
}

void TestDisplayWindow::pictureIsLoadedOncePerSelection() {
    DisplayWindowFixture f;
    const QString path = f.folder.filePath(QStringLiteral("ann.bmp"));
    WriteBytes(path, TwoColourBitmap(24, 16));
    CEntry entry = FullEntry();
    entry.SetPicture(path.toStdString());
    f.Select(entry);
    QVERIFY(f.display->HasPicture());

    // Once the file is gone, repaints can only show the picture if the one loaded for this
    // selection is kept.
    QVERIFY(QFile::remove(path));
    const QPixmap again = f.Settle();
    QVERIFY2(f.display->HasPicture(), "later paints reuse the loaded picture");
    const QPoint at(f.display->LastResult().pictureLeft, f.display->LastResult().pictureTop);
    QCOMPARE(PixelAt(again, at + QPoint(1, 1)), QRgb(0xFF0000));

    // Selecting the same entry again loads afresh. Since the file is gone, no picture results.
    f.Select(entry);
    QVERIFY2(!f.display->HasPicture(), "a new selection loads afresh");
}

void TestDisplayWindow::failedPictureIsTriedAgainAtEachPaint() {
    DisplayWindowFixture f;
    const QString path = f.folder.filePath(QStringLiteral("late.bmp"));
    CEntry entry = FullEntry();
    entry.SetPicture(path.toStdString());
    f.Select(entry);
    QVERIFY(!f.display->HasPicture());
    const int withoutPicture = Height(f);

    // The file appears only after the failed load. The next paint tries again, finds it, and grows
    // the card by 16 rows.
    WriteBytes(path, TwoColourBitmap(24, 16));
    f.Settle();
    QVERIFY(f.display->HasPicture());
    QCOMPARE(Height(f), withoutPicture + 16);
}

void TestDisplayWindow::unreadablePicture_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // A non-empty fixture names a file in the test data. Otherwise name and bytes are written into
    // the fixture folder, and the folder row makes a directory instead.
    QTest::newRow("JPEG named bmp") << "jpeg.bmp"
                                    << "" << QByteArray();
    QTest::newRow("bitmap named jpg") << "bitmap.jpg"
                                      << "" << QByteArray();
    QTest::newRow("truncated bitmap")
        << ""
        << "cut.bmp" << QByteArray::fromStdString(TwoColourBitmap(24, 16).substr(0, 80));
    QTest::newRow("text file") << ""
                               << "note.jpg" << QByteArray("not a picture at all");
    QTest::newRow("bitmap named png")
        << ""
        << "ann.png" << QByteArray::fromStdString(TwoColourBitmap(4, 4));
    QTest::newRow("folder") << ""
                            << "folder.bmp" << QByteArray();
}

void TestDisplayWindow::unreadablePicture() {
    QFETCH(QString, fixture);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    DisplayWindowFixture f;
    QString path;
    if (!fixture.isEmpty()) {
        path = DataPath(QStringLiteral("pictures/") + fixture);
    } else {
        path = f.folder.filePath(name);
        if (name == QStringLiteral("folder.bmp"))
            QVERIFY(QDir().mkpath(path));
        else
            WriteBytes(path, bytes.toStdString());
    }
    CEntry entry = FullEntry();
    f.Select(entry);
    const QRect plain = f.display->geometry();

    entry.SetPicture(path.toStdString());
    f.Select(entry);
    QVERIFY(!f.display->HasPicture());
    // A picture that cannot be read changes nothing about the card's geometry. No box may appear,
    // either at once or from queued events.
    QCOMPARE(f.display->geometry(), plain);
    QVERIFY(f.prompter.messages.empty());
    QCoreApplication::processEvents();
    QVERIFY(f.prompter.messages.empty());
}

void TestDisplayWindow::jpegPictureReservesItsSize() {
    DisplayWindowFixture f;
    CEntry entry = FullEntry();
    entry.SetPicture(f.folder.filePath(QStringLiteral("none.jpg")).toStdString());
    f.Select(entry);
    const int withoutPicture = Height(f);

    entry.SetPicture(DataPath(QStringLiteral("pictures/rose_70x46.jpg")).toStdString());
    const QPixmap shot = f.Select(entry);
    QVERIFY(f.display->HasPicture());
    // The 46 rows of the 70x46 JPEG are added to the card's height.
    QCOMPARE(Height(f), withoutPicture + 46);
    const QPoint at(f.display->LastResult().pictureLeft, f.display->LastResult().pictureTop);
    // White card background: a photograph of a rose is not white all over.
    int coloured = 0;
    const QImage image = shot.toImage();
    for (int y = 0; y < 46; ++y)
        for (int x = 0; x < 70; ++x)
            coloured += (image.pixel(at + QPoint(x, y)) & 0xFFFFFF) != 0xFFFFFF;
    // More than half of the 3220 pixels, that is more than 1610, must differ from white.
    QVERIFY2(coloured > 70 * 46 / 2, qPrintable(QString::number(coloured)));
}

void TestDisplayWindow::selectionAnswersBeforeASlowDecodeEnds() {
    DisplayWindowFixture f;
    CEntry entry = FullEntry();
    f.Select(entry);
    const int withoutPicture = Height(f);

    Gate gate;
    // The gate's decoder blocks until the gate is opened, which simulates a slow decode.
    f.display->Pictures().SetDecoder(gate.Decoder());
    entry.SetPicture(DataPath(QStringLiteral("pictures/rose_70x46.jpg")).toStdString());
    f.display->SetEntry(entry);
    f.display->grab(); // a whole paint while the decode is held
    // Waiting for the decode to begin makes sure the pending state is checked while a decode
    // really is in progress.
    gate.WaitForDecode();
    QVERIFY(f.display->IsPicturePending());
    QVERIFY(!f.display->HasPicture());
    // The paint finished without the picture, so the card keeps its height without one.
    QCOMPARE(Height(f), withoutPicture);

    gate.Open();
    // Once the gate opens, the decode must finish within 10 seconds. Settle then paints the
    // picture in.
    QVERIFY(QTest::qWaitFor([&f] { return !f.display->IsPicturePending(); }, 10000));
    f.Settle();
    QVERIFY(f.display->HasPicture());
    QCOMPARE(Height(f), withoutPicture + 46);
}

// A photograph larger than the main window is shown whole, scaled down to the room
// right of the name list and below the title bar.
void TestDisplayWindow::bigPictureIsScaledToTheRoom() {
    DisplayWindowFixture f;
    f.main.resize(500, 400);
    CEntry entry;
    entry.SetFirstName("Ann");
    entry.SetPicture(DataPath(QStringLiteral("pictures/wide_640x480.png")).toStdString());
    f.Select(entry);
    QVERIFY(f.display->HasPicture());
    const QSize shown = f.display->PictureSize();
    // The room is the main window minus the name list's right edge and 15 pixels across, and minus
    // the group selector's bottom edge and 2 pixels down.
    const int roomWidth = 500 - (f.kNameList.x() + f.kNameList.width()) - 15;
    const int roomHeight = 400 - (f.kGroupSelector.y() + f.kGroupSelector.height()) - 2;
    QVERIFY2(shown.width() <= roomWidth && shown.height() < roomHeight,
             qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
    // The picture must be shrunk, but not below half the room's width.
    QVERIFY(shown.width() >= roomWidth / 2);
    // Its proportions are kept.
    QVERIFY(qAbs(shown.width() * 3 - shown.height() * 4) <= 4);
}

// Coming back to an entry whose picture is remembered, the first paint sizes the
// picture for where the previous entry's went; a maximized card does not move, so
// the card must paint again by itself to fit it below this entry's text.
void TestDisplayWindow::maximizedPictureFitsBelowItsText() {
    DisplayWindowFixture f;
    f.main.resize(700, 500);
    f.display->SetMaximized(true);
    CEntry withPicture = FullEntry();
    withPicture.SetPicture(DataPath(QStringLiteral("pictures/wide_640x480.png")).toStdString());
    CEntry plain;
    plain.SetFirstName("Bo");
    f.Select(withPicture);
    f.Select(plain);
    // As the main window selects: the texts, then the paints the window asks for.
    f.display->SetEntry(withPicture);
    const auto fits = [&f] {
        // The picture's bottom in main-window coordinates is the card's top plus the picture's top
        // plus the picture's height. It must end at least 5 pixels above the 500-pixel bottom.
        const int bottom = f.display->geometry().top() + f.display->LastResult().pictureTop +
                           f.display->PictureSize().height();
        return f.display->HasPicture() && bottom <= 500 - 5;
    };
    // This keeps processing events for up to 5 seconds, so the card's own extra paint has time to
    // happen.
    QTRY_VERIFY_WITH_TIMEOUT(fits(), 5000);
}

void TestDisplayWindow::dragKeepsTheCardInsideTheLimits_data() {
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QPoint>("expected"); // relative to the limit corner
    // The card starts 50 right of and 50 below the limit corner.
    QTest::newRow("right and down is free") << QPoint(300, 200) << QPoint(350, 250);
    QTest::newRow("small step") << QPoint(-20, -30) << QPoint(30, 20);
    // From the start at (50, 50), a move of (-120, 10) gives (-70, 60). On release, x is pulled
    // back to the limit, giving (0, 60).
    QTest::newRow("over the name list") << QPoint(-120, 10) << QPoint(0, 60);
    QTest::newRow("onto the left limit") << QPoint(-50, 0) << QPoint(0, 50);
    // From (50, 50), a move of (30, -90) gives (80, -40), and y is pulled back to 0.
    QTest::newRow("above the group selector") << QPoint(30, -90) << QPoint(80, 0);
    QTest::newRow("up and left, far") << QPoint(-400, -400) << QPoint(0, 0);
}

void TestDisplayWindow::dragKeepsTheCardInsideTheLimits() {
    QFETCH(QPoint, delta);
    QFETCH(QPoint, expected);
    DisplayWindowFixture f;
    const QPoint start = DisplayWindowFixture::Limit() + QPoint(50, 50);
    // A stored corner places the card there at the first selection.
    f.profile->WriteInt(QStringLiteral("Displayx"), start.x());
    f.profile->WriteInt(QStringLiteral("Displayy"), start.y());
    f.Select(FullEntry());
    const QSize size = f.display->size();
    QCOMPARE(f.display->pos(), start);

    const QPoint grab(10, 30);
    f.Press(grab);
    QVERIFY(f.display->IsDragging());
    f.MoveTo(grab + delta);
    // During the drag the card follows the mouse freely, even past the limits. It is pulled back
    // only on release.
    QCOMPARE(f.display->pos(), start + delta);
    QCOMPARE(f.display->size(), size);
    // The release point does not matter here, because the last move already set the position.
    f.Release(grab);
    QVERIFY(!f.display->IsDragging());
    QCOMPARE(f.display->pos(), DisplayWindowFixture::Limit() + expected);
    QCOMPARE(f.display->size(), size);
}

void TestDisplayWindow::noDragWhileMaximized() {
    DisplayWindowFixture f;
    f.Select(FullEntry());
    f.display->SetMaximized(true);
    f.Settle();
    const QRect maximized = f.display->geometry();
    // On a maximized card, pressing in the title area starts no drag, and the following moves
    // leave its geometry alone.
    f.Press(QPoint(10, 30));
    QVERIFY(!f.display->IsDragging());
    f.MoveTo(QPoint(200, 200));
    f.Release(QPoint(200, 200));
    QCOMPARE(f.display->geometry(), maximized);
}

void TestDisplayWindow::closeHidesUntilTheNextSelection() {
    DisplayWindowFixture f;
    f.Select(FullEntry());
    const QPoint corner = f.display->pos();
    // Pressing the close area hides the card at once, on the press itself, and starts no drag.
    f.Press(f.Center(f.display->LastResult().closeArea));
    QVERIFY(f.display->isHidden());
    QVERIFY(!f.display->IsDragging());
    f.Release(QPoint(0, 0));

    f.Select(FullEntry());
    QVERIFY(f.display->isVisible());
    // The next selection shows the card again at the corner it had before closing.
    QCOMPARE(f.display->pos(), corner);
}

void TestDisplayWindow::maximizeAndRestore() {
    DisplayWindowFixture f;
    const QPoint start = DisplayWindowFixture::Limit() + QPoint(40, 20);
    f.profile->WriteInt(QStringLiteral("Displayx"), start.x());
    f.profile->WriteInt(QStringLiteral("Displayy"), start.y());
    f.Select(FullEntry());
    const QRect normal = f.display->geometry();

    f.Press(f.Center(f.display->LastResult().maximizeArea));
    f.Release(QPoint(0, 0));
    QVERIFY(f.display->IsMaximized());
    f.Settle();
    const QRect maximized = f.display->geometry();
    // The free area right of the name list and below the group selector.
    QCOMPARE(maximized.topLeft(), DisplayWindowFixture::Limit());
    QCOMPARE(maximized.x() + maximized.width(), f.main.width());
    // The maximized card fills the free area across to the main window's right edge and reaches at
    // least its bottom.
    QVERIFY(maximized.y() + maximized.height() >= f.main.height());

    f.Press(f.Center(f.display->LastResult().restoreArea));
    f.Release(QPoint(0, 0));
    QVERIFY(!f.display->IsMaximized());
    f.Settle();
    // Restoring brings back the exact normal geometry, size included.
    QCOMPARE(f.display->geometry(), normal);
}

void TestDisplayWindow::maximizeTwiceStillRestoresToTheCorner() {
    DisplayWindowFixture f;
    f.profile->WriteInt(QStringLiteral("Displayx"), 300);
    f.profile->WriteInt(QStringLiteral("Displayy"), 200);
    f.Select(FullEntry());
    const QRect normal = f.display->geometry();
    // The second press falls on the maximize area the already maximized card reports. It must not
    // replace the saved normal place with the maximized one.
    for (int i = 0; i < 2; ++i) {
        f.Press(f.Center(f.display->LastResult().maximizeArea));
        f.Release(QPoint(0, 0));
        f.Settle();
    }
    f.Press(f.Center(f.display->LastResult().restoreArea));
    f.Release(QPoint(0, 0));
    f.Settle();
    QCOMPARE(f.display->geometry(), normal);
}

void TestDisplayWindow::maximizedCardFollowsTheMainWindow() {
    DisplayWindowFixture f;
    f.display->SetMaximized(true);
    f.Select(FullEntry());
    f.main.resize(1000, 700);
    QCoreApplication::processEvents();
    // The resize alone must ask for a paint; the paint then fills the new width.
    QTRY_VERIFY(f.display->LastRequestedGeometry().right() + 1 == 1000);
    QCOMPARE(f.display->geometry().right() + 1, 1000);
}

void TestDisplayWindow::linkOpensTheHomepage_data() {
    QTest::addColumn<QByteArray>("homepage");
    QTest::addColumn<QUrl>("opened");
    QTest::newRow("bare host") << QByteArray("www.acme.example") << QUrl("http://www.acme.example");
    QTest::newRow("full address") << QByteArray("https://acme.example/ann?x=1")
                                  << QUrl("https://acme.example/ann?x=1");
    QTest::newRow("local page") << QByteArray("/home/ann/page.html")
                                << QUrl::fromLocalFile("/home/ann/page.html");
    QTest::newRow("shell characters stay text")
        << QByteArray("http://acme.example/;rm -rf ~") << QUrl("http://acme.example/;rm -rf ~");
}

void TestDisplayWindow::linkOpensTheHomepage() {
    QFETCH(QByteArray, homepage);
    QFETCH(QUrl, opened);
    DisplayWindowFixture f;
    CEntry entry = FullEntry();
    entry.SetHomepage(homepage.toStdString());
    f.Select(entry);
    const DisplayRect link = f.display->LastResult().linkArea;
    QVERIFY(link.right > link.left);
    f.Press(f.Center(link));
    f.Release(f.Center(link));
    QCOMPARE(f.desktop.opened.size(), std::size_t(1));
    QCOMPARE(f.desktop.opened.front(), opened);
    QVERIFY(f.desktop.started.empty());
}

void TestDisplayWindow::noHomepageNoLink() {
    DisplayWindowFixture f;
    f.Select(FullEntry());
    // This remembers where the link sat while the entry had a homepage.
    const QPoint where = f.Center(f.display->LastResult().linkArea);

    CEntry entry = FullEntry();
    entry.SetHomepage("");
    f.Select(entry);
    const DisplayRect link = f.display->LastResult().linkArea;
    // The OR of the four edges is 0 only when every edge is 0, that is, when there is no link area
    // at all.
    QCOMPARE(link.left | link.top | link.right | link.bottom, 0);
    f.MoveTo(where, Qt::NoButton);
    QVERIFY(!f.display->IsHot());
    QVERIFY(f.display->Tips().ToolAt(QPoint(0, 0)) != CDisplayTips::Homepage);
    f.Press(where);
    f.Release(where);
    // (0, 0) is where an all-zero link area would sit, so a click there must not open anything
    // either.
    f.Press(QPoint(0, 0));
    f.Release(QPoint(0, 0));
    QVERIFY(f.desktop.opened.empty());
}

void TestDisplayWindow::hotAreasAndTips_data() {
    QTest::addColumn<QString>("area");
    QTest::addColumn<bool>("hot");
    QTest::addColumn<QString>("tip");
    QTest::newRow("close") << "close" << true << "Close Display";
    QTest::newRow("maximize") << "maximize" << true << "Maximize Display";
    QTest::newRow("restore") << "restore" << true << "Restore Display";
    QTest::newRow("link") << "link" << true << "www.acme.example";
    QTest::newRow("body text") << "body" << false << "";
}

void TestDisplayWindow::hotAreasAndTips() {
    QFETCH(QString, area);
    QFETCH(bool, hot);
    QFETCH(QString, tip);
    DisplayWindowFixture f;
    f.Select(FullEntry());
    const DisplayResult& result = f.display->LastResult();
    // The body point lies 20 pixels in from the left and 5 pixels below the close area, on plain
    // text.
    const QPoint point = area == "close"      ? f.Center(result.closeArea)
                         : area == "maximize" ? f.Center(result.maximizeArea)
                         : area == "restore"  ? f.Center(result.restoreArea)
                         : area == "link"     ? f.Center(result.linkArea)
                                              : QPoint(20, result.closeArea.bottom + 5);
    f.MoveTo(point, Qt::NoButton);
    QCOMPARE(f.display->IsHot(), hot);
    // A hot area shows the pointing hand, and any other place the arrow.
    QCOMPARE(f.display->cursor().shape(), hot ? Qt::PointingHandCursor : Qt::ArrowCursor);

    // The tool-tip event is delivered synchronously, so the tip text can be read right after.
    QHelpEvent help(QEvent::ToolTip, point, f.display->mapToGlobal(point));
    QCoreApplication::sendEvent(f.display.get(), &help);
    QCOMPARE(f.display->Tips().Showing(), tip);

    // Leaving the area takes the hand and the tip away.
    f.MoveTo(QPoint(20, result.closeArea.bottom + 5), Qt::NoButton);
    QVERIFY(!f.display->IsHot());
    QCOMPARE(f.display->Tips().Showing(), QString());
}

void TestDisplayWindow::placementFromTheProfile_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<int>>("values");
    // Keys and values are written to the profile before the first selection. The corner is
    // relative to the limit corner.
    QTest::addColumn<QPoint>("corner"); // relative to the limit corner; unused when maximized
    QTest::addColumn<bool>("maximized");
    QTest::newRow("nothing stored") << QStringList() << QList<int>() << QPoint(0, 0) << false;
    QTest::newRow("stored corner") << QStringList{"Displayx", "Displayy"} << QList<int>{400, 300}
                                   << QPoint(400, 300) - DisplayWindowFixture::Limit() << false;
    QTest::newRow("keys in another case")
        << QStringList{"displayx", "DISPLAYY"} << QList<int>{250, 150}
        << QPoint(250, 150) - DisplayWindowFixture::Limit() << false;
    QTest::newRow("stored maximized")
        << QStringList{"DisplayMaximized"} << QList<int>{1} << QPoint(0, 0) << true;
    // With maximized 0 and only x stored as 500, y falls back to the limit's y. That gives a
    // corner of (500 - limit x, 0).
    QTest::newRow("maximized 0") << QStringList{"DisplayMaximized", "Displayx"}
                                 << QList<int>{0, 500}
                                 << QPoint(500, 0) - QPoint(DisplayWindowFixture::Limit().x(), 0)
                                 << false;
    // Corners the card could not have been left at give the default place.
    const QPoint limit = DisplayWindowFixture::Limit();
    const QSize client = DisplayWindowFixture::kClientSize;
    const QStringList corner{"Displayx", "Displayy"};
    // Every corner in the rows below is one the card could not have been left at, so the card
    // falls back to the default place.
    QTest::newRow("origin, over the tool buttons")
        << corner << QList<int>{0, 0} << QPoint(0, 0) << false;
    QTest::newRow("negative") << corner << QList<int>{-40, -7} << QPoint(0, 0) << false;
    QTest::newRow("over the name list")
        << corner << QList<int>{limit.x() - 1, 300} << QPoint(0, 0) << false;
    QTest::newRow("above the card's band")
        << corner << QList<int>{400, limit.y() - 1} << QPoint(0, 0) << false;
    QTest::newRow("far outside") << corner << QList<int>{100000, 100000} << QPoint(0, 0) << false;
    QTest::newRow("right of the window")
        << corner << QList<int>{client.width(), 300} << QPoint(0, 0) << false;
    QTest::newRow("below the window")
        << corner << QList<int>{400, client.height()} << QPoint(0, 0) << false;
    QTest::newRow("exactly the default place")
        << corner << QList<int>{limit.x(), limit.y()} << QPoint(0, 0) << false;
    // The window's last pixel, (width - 1, height - 1), is still a valid corner and is kept.
    QTest::newRow("last pixel of the window")
        << corner << QList<int>{client.width() - 1, client.height() - 1}
        << QPoint(client.width() - 1, client.height() - 1) - limit << false;
}

void TestDisplayWindow::placementFromTheProfile() {
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, values);
    QFETCH(QPoint, corner);
    QFETCH(bool, maximized);
    DisplayWindowFixture f;
    // Keys and values are paired by index.
    for (qsizetype i = 0; i < keys.size(); ++i)
        f.profile->WriteInt(keys[i], values[i]);
    f.Select(FullEntry());
    QCOMPARE(f.display->IsMaximized(), maximized);
    QCOMPARE(f.display->pos(), DisplayWindowFixture::Limit() + corner);
    // A maximized card ends exactly at the main window's right edge.
    if (maximized)
        QCOMPARE(f.display->geometry().right() + 1, f.main.width());
}

void TestDisplayWindow::storedMaximizedWinsOverARestore() {
    DisplayWindowFixture f;
    f.profile->WriteInt(QStringLiteral("DisplayMaximized"), 1);
    f.Select(FullEntry());
    QVERIFY(f.display->IsMaximized());
    // Restoring changes only the shown state and not what is stored.
    f.Press(f.Center(f.display->LastResult().restoreArea));
    f.Release(QPoint(0, 0));
    f.Settle();
    QVERIFY(!f.display->IsMaximized());
    // Without a corner stored, the restore lands at the default place.
    QCOMPARE(f.display->pos(), DisplayWindowFixture::Limit());

    f.Select(FullEntry());
    // The next selection reads the stored flag again and maximizes the card.
    QVERIFY(f.display->IsMaximized());
}

void TestDisplayWindow::placementBeforeAnySelectionIsTheDefault() {
    DisplayWindowFixture f;
    // Created at the origin and never shown: its place is still the one beside the list.
    QVERIFY(f.display->SavePlacement(*f.profile));
    // A fresh profile object rereads the written file, so the check covers what was actually
    // stored.
    CProfile reread(f.folder.filePath(QStringLiteral("Orvanta.ini")));
    QCOMPARE(reread.ReadInt(QStringLiteral("displayx"), -1), DisplayWindowFixture::Limit().x());
    QCOMPARE(reread.ReadInt(QStringLiteral("displayy"), -1), DisplayWindowFixture::Limit().y());
    QCOMPARE(reread.ReadInt(QStringLiteral("DisplayMaximized"), -1), 0);
    f.Select(FullEntry());
    QCOMPARE(f.display->pos(), DisplayWindowFixture::Limit());

    // Stored maximized and never painted: the restore place is saved, not the origin.
    DisplayWindowFixture maximized;
    maximized.profile->WriteInt(QStringLiteral("DisplayMaximized"), 1);
    // Place alone runs here, with no paint, before the placement is saved.
    maximized.display->Place(*maximized.profile);
    QVERIFY(maximized.display->SavePlacement(*maximized.profile));
    QCOMPARE(maximized.profile->ReadInt(QStringLiteral("displayx"), -1),
             DisplayWindowFixture::Limit().x());
    QCOMPARE(maximized.profile->ReadInt(QStringLiteral("displayy"), -1),
             DisplayWindowFixture::Limit().y());
}

void TestDisplayWindow::placementIsSavedForTheNextRun() {
    DisplayWindowFixture f;
    f.Select(FullEntry());
    f.Press(QPoint(10, 30));
    // The card is dragged by (77, 33) from the limit corner.
    f.MoveTo(QPoint(10 + 77, 30 + 33));
    f.Release(QPoint(10, 30));
    const QPoint corner = f.display->pos();
    QCOMPARE(corner, DisplayWindowFixture::Limit() + QPoint(77, 33));
    // Dragging alone changes nothing stored: the next selection goes back.
    f.Select(FullEntry());
    // Nothing was saved, so the next selection places the card from the unchanged profile, at the
    // limit corner.
    QCOMPARE(f.display->pos(), DisplayWindowFixture::Limit());

    f.Press(QPoint(10, 30));
    f.MoveTo(QPoint(10 + 77, 30 + 33));
    f.Release(QPoint(10, 30));
    // After the same drag, saving writes the dragged corner with maximized 0.
    QVERIFY(f.display->SavePlacement(*f.profile));
    CProfile reread(f.folder.filePath(QStringLiteral("Orvanta.ini")));
    QCOMPARE(reread.ReadInt(QStringLiteral("displayx"), -1), corner.x());
    QCOMPARE(reread.ReadInt(QStringLiteral("displayy"), -1), corner.y());
    QCOMPARE(reread.ReadInt(QStringLiteral("DisplayMaximized"), -1), 0);

    // Once the card is maximized and has painted, saving stores the flag as 1.
    f.display->SetMaximized(true);
    f.Settle();
    QVERIFY(f.display->SavePlacement(*f.profile));
    QCOMPARE(CProfile(f.folder.filePath(QStringLiteral("Orvanta.ini")))
                 .ReadInt(QStringLiteral("DisplayMaximized"), -1),
             1);
}

QTEST_MAIN(TestDisplayWindow)
#include "tst_displaywindow.moc"
