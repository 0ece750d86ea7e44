/*
 * Tests PictureToImage, which turns a PictureView into a QImage, and DrawPicture, which paints a
 * view with a QPainter. Views come from bitmaps loaded by LoadBitmapFile or from JPEGs loaded by
 * CDib::LoadJpeg, so both sources meet the same conversion. The checks cover every pixel against
 * AllPixels, top-down row order, palette indexes past the table, null views, and drawing at
 * natural size with nothing outside.
 */
#include "PictureTestFiles.h"
#include "display/BitmapFile.h"
#include "display/Dib.h"
#include "display/PictureImage.h"

#include <QPainter>
#include <QTest>

using namespace orvtest;

class TestPictureImage : public QObject {
    Q_OBJECT

private slots:
    void imageHasThePictureColours_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("24-bit bitmap") << "rgb24_2x2.bmp";
        QTest::newRow("4-bit bitmap") << "pal4_5x3.bmp";
        QTest::newRow("32-bit masks") << "bf32_2x2.bmp";
        QTest::newRow("grey JPEG") << "grey_13x8.jpg";
        QTest::newRow("colour JPEG") << "colour_33x24.jpg";
    }
    void imageHasThePictureColours() {
        QFETCH(QString, file);
        CBitmapFile bitmap;
        CDib dib;
        PictureView view;
        // Files ending in .bmp go through LoadBitmapFile and the rest through LoadJpeg; each
        // yields a PictureView, so one comparison serves both.
        if (file.endsWith(".bmp")) {
            QVERIFY(LoadBitmapFile(PicturePath(file), bitmap));
            view = bitmap.View();
        } else {
            QVERIFY(dib.LoadJpeg(PicturePath(file)));
            view = dib.View();
        }
        const QImage image = PictureToImage(view);
        QCOMPARE(image.size(), QSize(view.width, view.height));
        QList<quint32> pixels;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels << (image.pixel(x, y) & 0xFFFFFF);
        // The loops run row by row from the top, the same order AllPixels is compared in.
        QCOMPARE(pixels, AllPixels(view));
    }

    void knownBitmapComesOutTopDown() {
        CBitmapFile bitmap;
        QVERIFY(LoadBitmapFile(PicturePath("rgb24_2x2.bmp"), bitmap));
        const QImage image = PictureToImage(bitmap.View());
        // Bitmap files usually store the bottom row first; the image must still put the file's top
        // row at y 0.
        QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(1, 0), qRgb(0, 255, 0));
        QCOMPARE(image.pixel(0, 1), qRgb(0, 0, 255));
        QCOMPARE(image.pixel(1, 1), qRgb(255, 255, 255));
    }

    void indexPastThePaletteIsBlack() {
        // 8-bit rows naming entries 0 and 5 of a two-colour palette.
        const PictureColor palette[] = {{10, 20, 30}, {40, 50, 60}};
        // A stride of 4 holds the two pixel bytes plus two padding bytes. Index 5 lies beyond the
        // two-entry palette.
        const std::uint8_t rows[] = {0, 5, 0, 0};
        PictureView view;
        view.width = 2;
        view.height = 1;
        view.bitsPerPixel = 8;
        view.stride = 4;
        view.palette = palette;
        view.rows = rows;
        const QImage image = PictureToImage(view);
        QCOMPARE(image.pixel(0, 0), qRgb(10, 20, 30));
        // The out-of-range index comes out black rather than taking a colour from outside the
        // palette.
        QCOMPARE(image.pixel(1, 0), qRgb(0, 0, 0));
    }

    void nullPictureGivesNullImage() {
        // Both a default view and the view of a never-loaded CDib must give a null image.
        QVERIFY(PictureToImage(PictureView{}).isNull());
        CDib empty;
        QVERIFY(PictureToImage(empty.View()).isNull());
    }

    void drawsAtNaturalSize() {
        CBitmapFile bitmap;
        QVERIFY(LoadBitmapFile(PicturePath("pal8_3x2.bmp"), bitmap));
        QImage target(10, 8, QImage::Format_RGB32);
        target.fill(Qt::black);
        {
            // The painter lives in its own block so painting ends, when it is destroyed, before
            // the target is read.
            QPainter painter(&target);
            DrawPicture(painter, QPoint(4, 5), bitmap.View());
        }
        // The picture's top-left lands at (4, 5); (6, 5) and (6, 6) are its last column in the
        // first and second rows.
        QCOMPARE(target.pixel(4, 5), qRgb(10, 20, 30));
        QCOMPARE(target.pixel(6, 5), qRgb(0, 255, 128));
        QCOMPARE(target.pixel(6, 6), qRgb(200, 100, 50));
        // Nothing outside its three by two pixels.
        QCOMPARE(target.pixel(7, 5), qRgb(0, 0, 0));
        QCOMPARE(target.pixel(4, 7), qRgb(0, 0, 0));
        QCOMPARE(target.pixel(3, 5), qRgb(0, 0, 0));
    }
};

QTEST_MAIN(TestPictureImage)
#include "tst_pictureimage.moc"
