/*
 * Tests how CCardPicture loads a picture file and reports it. The loader is picked by the file
 * name's extension, whatever the bytes are. A JPEG can be decoded at a reduced scale to fit a box.
 * After each Load, the tests check that Kind, IsLoaded, LastError, Width/Height and View all
 * agree. CopyAs writes the shared test pictures into a temporary folder under other names, so that
 * a name and its content can disagree.
 */
#include "PictureTestFiles.h"
#include "display/CardPicture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace orvtest;

// Registers PictureKind with Qt's meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(PictureKind)

namespace {

// Puts a test picture's bytes under another name.
std::string CopyAs(const QTemporaryDir& dir, const QString& picture, const QString& name) {
    const QString path = dir.filePath(name);
    // Any file already at this name is removed before the picture's bytes are written.
    QFile::remove(path);
    WritePicture(path, PictureBytes(picture));
    // Returned as a std::string because CCardPicture::Load takes its path that way.
    return path.toStdString();
}

} // namespace

class TestPictureCard : public QObject {
    Q_OBJECT

private slots:
    void loaderFollowsTheExtension_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<PictureKind>("kind");
        QTest::addColumn<QSize>("size"); // empty: no picture
        // The size column is the expected Width by Height after loading; an empty QSize means Load
        // must fail.
        QTest::newRow("bitmap") << "pal4_5x3.bmp"
                                << "anna.bmp" << PictureKind::Bitmap << QSize(5, 3);
        QTest::newRow("upper-case BMP") << "rgb24_2x2.bmp"
                                        << "ANNA.BMP" << PictureKind::Bitmap << QSize(2, 2);
        QTest::newRow("JPEG") << "grey_13x8.jpg"
                              << "anna.jpg" << PictureKind::Jpeg << QSize(13, 8);
        QTest::newRow("upper-case JPG") << "colour_33x24.jpg"
                                        << "ANNA.JPG" << PictureKind::Jpeg << QSize(33, 24);
        QTest::newRow("jpeg") << "grey_13x8.jpg"
                              << "anna.jpeg" << PictureKind::Jpeg << QSize(13, 8);
        // Read by the window through Qt, not here.
        QTest::newRow("png") << "wide_640x480.png"
                             << "anna.png" << PictureKind::Png << QSize();
        // JPEG bytes with no extension leave the kind at None and load nothing, so the content is
        // never sniffed.
        QTest::newRow("no extension") << "grey_13x8.jpg"
                                      << "anna" << PictureKind::None << QSize();
        // The .jpg name picks the JPEG loader, so Kind reports Jpeg even though the bitmap bytes
        // fail to load.
        QTest::newRow("bitmap named jpg") << "rgb24_2x2.bmp"
                                          << "anna.jpg" << PictureKind::Jpeg << QSize();
        QTest::newRow("JPEG named bmp") << "colour_33x24.jpg"
                                        << "anna.bmp" << PictureKind::Bitmap << QSize();
    }
    void loaderFollowsTheExtension() {
        QFETCH(QString, picture);
        QFETCH(QString, name);
        QFETCH(PictureKind, kind);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        CCardPicture card;
        // Load's result, IsLoaded and an empty LastError all follow whether size is non-empty. For
        // example, the png row has an empty size, so Load returns false while Kind is still Png.
        QCOMPARE(card.Load(CopyAs(dir, picture, name)), !size.isEmpty());
        QCOMPARE(card.Kind(), kind);
        QCOMPARE(card.IsLoaded(), !size.isEmpty());
        QCOMPARE(card.LastError().empty(), !size.isEmpty());
        // A failed load leaves 0 by 0, not some partial size.
        QCOMPARE(QSize(card.Width(), card.Height()), size.isEmpty() ? QSize(0, 0) : size);
        // View must carry the same dimensions as Width and Height, and be null exactly when
        // nothing loaded.
        QCOMPARE(QSize(card.View().width, card.View().height), QSize(card.Width(), card.Height()));
        QCOMPARE(card.View().IsNull(), size.isEmpty());
    }

    // The decoder scales by 1/2, 1/4 or 1/8 for free: the smallest of those that is
    // still no smaller than the picture fitted in the box.
    void largeJpegIsDecodedAtAReducedScale_data() {
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");
        // An empty QSize passes -1 by -1, which this row expects to mean no limit: full 640 by
        // 480.
        QTest::newRow("no box") << QSize() << QSize(640, 480);
        QTest::newRow("fits exactly") << QSize(640, 480) << QSize(640, 480);
        // For a 639 by 480 box the fitted picture is 639 wide, and half scale would give only 320,
        // so the full size is kept.
        QTest::newRow("one pixel short") << QSize(639, 480) << QSize(640, 480);
        QTest::newRow("half") << QSize(320, 240) << QSize(320, 240);
        // For a 300 by 300 box the fitted picture is 300 by 225. Half scale gives 320 by 240,
        // which still covers it; a quarter, 160 by 120, would not.
        QTest::newRow("between half and quarter") << QSize(300, 300) << QSize(320, 240);
        // For a 100 by 100 box the fitted picture is 100 by 75. A quarter gives 160 by 120; an
        // eighth, 80 by 60, is too small, so a quarter wins.
        QTest::newRow("quarter") << QSize(100, 100) << QSize(160, 120);
        QTest::newRow("eighth") << QSize(80, 60) << QSize(80, 60);
        QTest::newRow("tiny box stops at an eighth") << QSize(10, 10) << QSize(80, 60);
        // For a 1000 by 30 box the height limits the fit to 40 by 30, so an eighth, 80 by 60,
        // still covers it.
        QTest::newRow("height decides") << QSize(1000, 30) << QSize(80, 60);
    }
    void largeJpegIsDecodedAtAReducedScale() {
        QFETCH(QSize, box);
        QFETCH(QSize, decoded);
        CCardPicture card;
        QVERIFY(card.Load(PicturePath("wide_640x480.jpg"), {box.width(), box.height()}));
        QCOMPARE(QSize(card.Width(), card.Height()), decoded);
        // Still the whole picture: red on the left, blue on the right.
        const PictureView view = card.View();
        // Pixels one column in from each edge at mid-height must keep their side's colour, so the
        // picture was scaled, not cropped. The tolerance of 60 absorbs JPEG colour loss.
        QVERIFY(ColorDistance(PixelAt(view, 1, view.height / 2), {255, 0, 0}) < 60);
        QVERIFY(ColorDistance(PixelAt(view, view.width - 2, view.height / 2), {0, 0, 255}) < 60);
    }

    // Only JPEGs are reduced: a 5 by 3 bitmap stays whole despite a 2 by 2 box.
    void bitmapIsHeldWholeWhateverTheBox() {
        CCardPicture card;
        QVERIFY(card.Load(PicturePath("pal4_5x3.bmp"), {2, 2}));
        QCOMPARE(QSize(card.Width(), card.Height()), QSize(5, 3));
    }

    void loadReplacesThePreviousPicture() {
        CCardPicture card;
        QVERIFY(card.Load(PicturePath("colour_33x24.jpg")));
        // A failed load drops the earlier 33 by 24 picture and sets an error, rather than keeping
        // what was shown.
        QVERIFY(!card.Load(PicturePath("bitmap.jpg")));
        QCOMPARE(card.Width(), 0);
        QVERIFY(!card.LastError().empty());
        // A later good load works again after the failure.
        QVERIFY(card.Load(PicturePath("rgb24_2x2.bmp")));
        QCOMPARE(card.Width(), 2);
    }

    void emptyPathShowsNothing() {
        CCardPicture card;
        QVERIFY(card.Load(PicturePath("rgb24_2x2.bmp")));
        // An empty path unloads the current picture instead of keeping it.
        QVERIFY(!card.Load(""));
        QVERIFY(!card.IsLoaded());
        QCOMPARE(card.Width(), 0);
        QVERIFY(card.View().IsNull());
    }

    // A named pipe would make a plain open wait for a writer, inside a paint.
    void namedPipeIsNoPicture() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Both extensions are tried, so the bitmap loader and the JPEG loader each face a pipe.
        for (const char* name : {"pipe.bmp", "pipe.jpg"}) {
            const QByteArray path = QFile::encodeName(dir.filePath(name));
            // Creates a named pipe readable and writable by the owner only; mkfifo returns 0 on
            // success.
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
            CCardPicture card;
            // If Load opened the pipe plainly it would block waiting for a writer and hang the
            // test; it must return false instead.
            QVERIFY(!card.Load(path.toStdString()));
            QCOMPARE(card.Width(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestPictureCard)
#include "tst_picturecard.moc"
