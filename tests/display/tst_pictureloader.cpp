// Decoding the card's picture off the window's thread: what is decoded, how often,
// and that the window never waits for it.

#include "DecodeGate.h"
#include "PictureTestFiles.h"
#include "display/CardImage.h"
#include "display/PictureLoader.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>

using namespace orvtest;
using State = CPictureLoader::State;

// Declaring State a metatype lets its values be held in a QVariant, as Qt's test and signal tools
// need.
Q_DECLARE_METATYPE(CPictureLoader::State)

namespace {

// This box is larger than every test picture, so a picture fitted to it keeps its own size; for
// example 33x24 stays 33x24.
constexpr PictureBox kScreen{1920, 1080};

// Decodes as the window does and counts the files it was asked for.
struct CountingDecoder {
    // The count sits behind a shared_ptr so that every decoder handed out shares it with the test
    // and keeps it alive. It is atomic because the loader calls the decoder off the window's
    // thread.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    // Each returned decoder bumps the shared count before it calls the real decoder. Calls()
    // therefore counts every decode the loader started through any decoder made here.
    CPictureLoader::Decoder Get() const {
        return [calls = calls](const std::string& path, PictureBox fit) {
            ++*calls;
            return DecodeCardImage(path, fit);
        };
    }
    int Calls() const { return *calls; }
};

// Runs the event loop for up to 10 seconds until the loader leaves Pending, so that results posted
// back from the worker are handled. It returns false on timeout, and callers turn that into a
// failure with QVERIFY.
bool WaitUntilSettled(CPictureLoader& loader) {
    return QTest::qWaitFor([&loader] { return loader.Current() != State::Pending; }, 10000);
}

// Removes any old file at the path first, so the test picture's bytes land in a fresh file.
QString Copy(const QTemporaryDir& dir, const QString& picture, const QString& name) {
    const QString path = dir.filePath(name);
    QFile::remove(path);
    WritePicture(path, PictureBytes(picture));
    return path;
}

} // namespace

class TestPictureLoader : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a test picture, a box and the size expected after fitting: the aspect is kept
    // and pictures are only shrunk. For example, 640x480 in a 100x100 box is held by the width, so
    // the scale is 100/640 and the result is 100x75. In a 1000x30 box the height holds it, so the
    // scale is 30/480 and the result is 40x30.
    void decodedImageFitsTheBox_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("size");
        QTest::newRow("PNG at its size")
            << "wide_640x480.png" << QSize(1920, 1080) << QSize(640, 480);
        QTest::newRow("PNG scaled down") << "wide_640x480.png" << QSize(100, 100) << QSize(100, 75);
        QTest::newRow("JPEG scaled down")
            << "wide_640x480.jpg" << QSize(100, 100) << QSize(100, 75);
        QTest::newRow("JPEG, the height decides")
            << "wide_640x480.jpg" << QSize(1000, 30) << QSize(40, 30);
        // 5x3 in a 2x2 box takes the width's scale of 2/5, and the height of 3*2/5 = 1.2 comes out
        // as 1.
        QTest::newRow("bitmap scaled down") << "pal4_5x3.bmp" << QSize(2, 2) << QSize(2, 1);
        QTest::newRow("small JPEG untouched")
            << "colour_33x24.jpg" << QSize(100, 100) << QSize(33, 24);
    }
    void decodedImageFitsTheBox() {
        QFETCH(QString, file);
        QFETCH(QSize, box);
        QFETCH(QSize, size);
        const CardImage decoded = DecodeCardImage(PicturePath(file), {box.width(), box.height()});
        QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
        QCOMPARE(decoded.image.size(), size);
        // The wide pictures are checked red on the left and blue on the right. Sampling one pixel
        // in from each edge at mid-height shows that the channels and sides survived decoding and
        // scaling. The loose limits leave room for JPEG loss.
        if (file.startsWith(QLatin1String("wide"))) {
            const QImage& image = decoded.image;
            const QColor left = image.pixelColor(1, image.height() / 2);
            const QColor right = image.pixelColor(image.width() - 2, image.height() / 2);
            QVERIFY2(left.red() > 200 && left.blue() < 60, qPrintable(left.name()));
            QVERIFY2(right.blue() > 200 && right.red() < 60, qPrintable(right.name()));
        }
    }

    void undecodableFileGivesAReason_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // Rows: a PNG cut to 60 bytes, a bitmap's bytes under a .png name, text under a .jpg name,
        // a path never written and a named pipe. Each must give a null image with a non-empty
        // error.
        QTest::newRow("PNG cut short") << "cut.png" << PictureBytes64("wide_640x480.png", 60);
        QTest::newRow("bitmap named png") << "bitmap.png" << PictureBytes64("rgb24_2x2.bmp", -1);
        QTest::newRow("text named jpg") << "note.jpg" << QByteArray("not a picture");
        QTest::newRow("missing") << "" << QByteArray();
        QTest::newRow("named pipe") << "pipe.png" << QByteArray();
    }
    void undecodableFileGivesAReason() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The missing row still gets a file name, so the path is real but nothing is written
        // there.
        QString path = dir.filePath(name.isEmpty() ? QStringLiteral("gone.png") : name);
        if (name == QLatin1String("pipe.png")) {
            // Opening a FIFO for reading with no writer blocks. This row passes only if the
            // decoder returns an error rather than waiting on it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (!name.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const CardImage decoded = DecodeCardImage(QFile::encodeName(path).toStdString(), kScreen);
        QVERIFY(decoded.image.isNull());
        QVERIFY(!decoded.error.isEmpty());
    }

    // Each paint asks again; a file that failed is decoded once until it changes.
    void failureIsRememberedUntilTheFileChanges() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("later.jpg"));
        const std::string file = QFile::encodeName(path).toStdString();
        CPictureLoader loader;
        CountingDecoder counter;
        loader.SetDecoder(counter.Get());

        // The file does not exist yet, so this first Show starts a decode that fails.
        QCOMPARE(loader.Show(file, kScreen), State::Pending);
        QVERIFY(WaitUntilSettled(loader));
        QCOMPARE(loader.Current(), State::Failed);
        for (int paint = 0; paint < 5; ++paint)
            QCOMPARE(loader.Show(file, kScreen), State::Failed);
        // Selecting the entry again still answers Failed from memory, which is why the decoder
        // count stays at 1 below.
        loader.Forget(); // the same entry selected again
        QCOMPARE(loader.Show(file, kScreen), State::Failed);
        QCOMPARE(counter.Calls(), 1);

        // Writing the file now changes it on disk, so the next Show decodes it again rather than
        // reusing the failure.
        Copy(dir, QStringLiteral("colour_33x24.jpg"), QStringLiteral("later.jpg"));
        QCOMPARE(loader.Show(file, kScreen), State::Pending);
        QVERIFY(WaitUntilSettled(loader));
        QCOMPARE(loader.Current(), State::Ready);
        QCOMPARE(loader.Image().size(), QSize(33, 24));
        QCOMPARE(counter.Calls(), 2);
    }

    void pictureIsDecodedOncePerFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string first =
            QFile::encodeName(Copy(dir, "colour_33x24.jpg", "a.jpg")).toStdString();
        const std::string second =
            QFile::encodeName(Copy(dir, "pal4_5x3.bmp", "b.bmp")).toStdString();
        CPictureLoader loader;
        CountingDecoder counter;
        loader.SetDecoder(counter.Get());
        // Changed is counted to show one signal for each finished decode: two files give two
        // signals.
        QSignalSpy changed(&loader, &CPictureLoader::Changed);

        loader.Show(first, kScreen);
        QVERIFY(WaitUntilSettled(loader));
        loader.Forget();
        loader.Show(second, kScreen);
        QVERIFY(WaitUntilSettled(loader));
        QCOMPARE(changed.count(), 2);

        // Back to the first entry: shown at once, from memory.
        loader.Forget();
        // Ready with no decode at all: the loader keeps the pictures of earlier files, not only
        // the last one.
        QCOMPARE(loader.Show(first, kScreen), State::Ready);
        QCOMPARE(loader.Image().size(), QSize(33, 24));
        QCOMPARE(counter.Calls(), 2);

        // The file was replaced since: decoded again.
        QTest::qWait(20); // a new modification time, even on a coarse clock
        Copy(dir, "grey_13x8.jpg", "a.jpg");
        ::utimensat(AT_FDCWD, first.c_str(), nullptr, 0);
        loader.Forget();
        QCOMPARE(loader.Show(first, kScreen), State::Pending);
        QVERIFY(WaitUntilSettled(loader));
        QCOMPARE(loader.Image().size(), QSize(13, 8));
        QCOMPARE(counter.Calls(), 3);
    }

    void showAnswersBeforeASlowDecodeEnds() {
        // The gate's decoder is held until Open, so Show is seen while a decode is still under
        // way.
        Gate gate;
        CPictureLoader loader;
        loader.SetDecoder(gate.Decoder());
        QSignalSpy changed(&loader, &CPictureLoader::Changed);
        QCOMPARE(loader.Show(PicturePath("rose_70x46.jpg"), kScreen), State::Pending);
        gate.WaitForDecode();
        // While the decode is held, the loader has no image, and asking again for the same path
        // answers Pending without blocking.
        QVERIFY(loader.Image().isNull());
        QCOMPARE(loader.Show(PicturePath("rose_70x46.jpg"), kScreen), State::Pending);
        gate.Open();
        // Changed comes once the held decode ends; it is awaited for up to 10 seconds.
        QVERIFY(changed.wait(10000));
        QCOMPARE(loader.Current(), State::Ready);
        QCOMPARE(loader.Image().size(), QSize(70, 46));
    }

    // Stepping through a list quickly decodes the entry the user stops at, not every
    // entry passed on the way.
    void onlyTheNewestWaitingRequestIsDecoded() {
        Gate gate;
        auto calls = std::make_shared<std::atomic<int>>(0);
        CPictureLoader loader;
        loader.SetDecoder(gate.Decoder(calls));
        loader.Show(PicturePath("rose_70x46.jpg"), kScreen);
        gate.WaitForDecode();
        // Each Show made while the first decode is held replaces the waiting request. Once the
        // gate opens, only the last of these is decoded, so the decoder runs twice in all.
        for (const char* passed : {"grey_13x8.jpg", "pal4_5x3.bmp", "colour_33x24.jpg"}) {
            loader.Forget();
            QCOMPARE(loader.Show(PicturePath(passed), kScreen), State::Pending);
        }
        gate.Open();
        QVERIFY(WaitUntilSettled(loader));
        QCOMPARE(loader.Current(), State::Ready);
        QCOMPARE(loader.Image().size(), QSize(33, 24));
        // The count covers the held decode plus the newest waiting one, colour_33x24.jpg, whose
        // 33x24 size is checked above.
        QCOMPARE(calls->load(), 2);
    }

    void emptyPathIsNoPicture() {
        CPictureLoader loader;
        // An empty path answers None at once, and no image is set.
        QCOMPARE(loader.Show("", kScreen), State::None);
        QVERIFY(loader.Image().isNull());
    }

private:
    // Copies a test picture's bytes into a QByteArray, keeping only the first keep bytes, or all
    // of them when keep is negative.
    static QByteArray PictureBytes64(const QString& name, int keep) {
        const std::vector<std::uint8_t> bytes = PictureBytes(name);
        QByteArray all(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        return keep < 0 ? all : all.left(keep);
    }
};

QTEST_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
