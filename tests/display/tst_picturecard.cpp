#include "PictureTestFiles.h"
#include "display/CardPicture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace orvtest;

Q_DECLARE_METATYPE(PictureKind)

namespace {

// Puts a test picture's bytes under another name.
std::string CopyAs(const QTemporaryDir& dir, const QString& picture, const QString& name) {
    const QString path = dir.filePath(name);
    QFile::remove(path);
    WritePicture(path, PictureBytes(picture));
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
        QTest::newRow("bitmap") << "pal4_5x3.bmp"
                                << "anna.bmp" << PictureKind::Bitmap << QSize(5, 3);
        QTest::newRow("upper-case BMP") << "rgb24_2x2.bmp"
                                        << "ANNA.BMP" << PictureKind::Bitmap << QSize(2, 2);
        QTest::newRow("JPEG") << "grey_13x8.jpg"
                              << "anna.jpg" << PictureKind::Jpeg << QSize(13, 8);
        QTest::newRow("upper-case JPG") << "colour_33x24.jpg"
                                        << "ANNA.JPG" << PictureKind::Jpeg << QSize(33, 24);
        QTest::newRow("jpeg is not shown") << "grey_13x8.jpg"
                                           << "anna.jpeg" << PictureKind::None << QSize();
        QTest::newRow("no extension") << "grey_13x8.jpg"
                                      << "anna" << PictureKind::None << QSize();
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
        QCOMPARE(card.EnsureLoaded(CopyAs(dir, picture, name)), !size.isEmpty());
        QCOMPARE(card.Kind(), kind);
        QCOMPARE(card.IsLoaded(), !size.isEmpty());
        QCOMPARE(QSize(card.Width(), card.Height()), size.isEmpty() ? QSize(0, 0) : size);
        QCOMPARE(QSize(card.View().width, card.View().height), QSize(card.Width(), card.Height()));
        QCOMPARE(card.View().IsNull(), size.isEmpty());
    }

    void loadsOncePerSelection_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("bitmap") << "anna.bmp"
                                << "rgb24_2x2.bmp"
                                << "pal4_5x3.bmp";
        QTest::newRow("JPEG") << "anna.jpg"
                              << "grey_13x8.jpg"
                              << "colour_33x24.jpg";
    }
    void loadsOncePerSelection() {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        CCardPicture card;
        const std::string path = CopyAs(dir, first, name);
        QVERIFY(card.EnsureLoaded(path));
        const int width = card.Width();
        const unsigned serial = card.Serial();

        // Later paints keep what the first one read, even if the file changed since.
        CopyAs(dir, second, name);
        QVERIFY(card.EnsureLoaded(path));
        QCOMPARE(card.Width(), width);
        QCOMPARE(card.Serial(), serial);

        // The next selection reads it again.
        card.ClearLoaded();
        QVERIFY(card.EnsureLoaded(path));
        QVERIFY(card.Width() != width);
        QVERIFY(card.Serial() != serial);
    }

    void failedLoadIsTriedAgainAtTheNextPaint() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string path = dir.filePath("late.jpg").toStdString();
        CCardPicture card;
        QVERIFY(!card.EnsureLoaded(path));
        QCOMPARE(card.Width(), 0);
        QCOMPARE(card.Height(), 0);
        CopyAs(dir, "grey_13x8.jpg", "late.jpg");
        QVERIFY(card.EnsureLoaded(path));
        QCOMPARE(card.Width(), 13);
    }

    void emptyPathShowsNothing() {
        CCardPicture card;
        QVERIFY(card.EnsureLoaded(PicturePath("rgb24_2x2.bmp")));
        QVERIFY(!card.EnsureLoaded(""));
        QVERIFY(!card.IsLoaded());
        QCOMPARE(card.Width(), 0);
        QVERIFY(card.View().IsNull());
    }

    // A named pipe would make a plain open wait for a writer, inside a paint.
    void namedPipeIsNoPicture() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char* name : {"pipe.bmp", "pipe.jpg"}) {
            const QByteArray path = QFile::encodeName(dir.filePath(name));
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
            CCardPicture card;
            QVERIFY(!card.EnsureLoaded(path.toStdString()));
            QCOMPARE(card.Width(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestPictureCard)
#include "tst_picturecard.moc"
