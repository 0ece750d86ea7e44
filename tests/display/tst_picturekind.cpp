/*
 * Checks, row by row, how PictureKindOf maps a path to a picture kind by its extension; each data
 * row pairs a path with the kind expected, and the test slot fetches the row and compares. The
 * rows show that case is ignored, that only the text after the last dot in the file name counts,
 * that .jpg and .jpeg give Jpeg while .jpe does not, and that anything else gives None.
 */
#include "display/PictureKind.h"

#include <QTest>

// Declaring PictureKind a metatype lets QTest keep it in a data column and lets QFETCH read it
// back.
Q_DECLARE_METATYPE(PictureKind)

class TestPictureKind : public QObject {
    Q_OBJECT

private slots:
    void kindFromExtension_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<PictureKind>("kind");
        QTest::newRow("bmp") << "/home/me/pics/anna.bmp" << PictureKind::Bitmap;
        QTest::newRow("BMP") << "ANNA.BMP" << PictureKind::Bitmap;
        QTest::newRow("bMp") << "anna.bMp" << PictureKind::Bitmap;
        QTest::newRow("jpg") << "anna.jpg" << PictureKind::Jpeg;
        QTest::newRow("JPG") << "anna.JPG" << PictureKind::Jpeg;
        QTest::newRow("only the last dot counts") << "anna.jpg.bmp" << PictureKind::Bitmap;
        // A name that is nothing but the extension still matches, so a leading dot is not set
        // apart.
        QTest::newRow("dot file") << ".jpg" << PictureKind::Jpeg;
        QTest::newRow("jpeg") << "anna.jpeg" << PictureKind::Jpeg;
        QTest::newRow("JPEG") << "ANNA.JPEG" << PictureKind::Jpeg;
        QTest::newRow("png") << "anna.png" << PictureKind::Png;
        QTest::newRow("PNG") << "anna.PNG" << PictureKind::Png;
        QTest::newRow("longer extension") << "anna.bmpx" << PictureKind::None;
        QTest::newRow("shorter extension") << "anna.bm" << PictureKind::None;
        // The extension must match exactly; a trailing blank is not trimmed.
        QTest::newRow("trailing space") << "anna.bmp " << PictureKind::None;
        QTest::newRow("other kind") << "anna.gif" << PictureKind::None;
        QTest::newRow("jpe") << "anna.jpe" << PictureKind::None;
        QTest::newRow("no dot") << "anna" << PictureKind::None;
        QTest::newRow("ends with a dot") << "anna." << PictureKind::None;
        QTest::newRow("dot in a folder only") << "/home/me.bmp/anna" << PictureKind::None;
        QTest::newRow("empty") << "" << PictureKind::None;
    }
    void kindFromExtension() {
        QFETCH(QString, path);
        QFETCH(PictureKind, kind);
        // PictureKindOf is handed a std::string, so the QString path is converted first.
        QCOMPARE(PictureKindOf(path.toStdString()), kind);
    }
};

QTEST_GUILESS_MAIN(TestPictureKind)
#include "tst_picturekind.moc"
