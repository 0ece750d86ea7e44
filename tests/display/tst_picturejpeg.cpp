/*
 * Tests CDib, which decodes JPEGs into an 8-bit palette image held in one block. That block holds
 * a 40-byte header, then a colour table, then the pixel rows starting at kBitsOffset, bottom row
 * first. Create lays out empty blocks of other depths. Helper functions edit a test file's bytes:
 * FindMarker locates a two-byte marker, WithFrameSize rewrites the frame's dimensions and
 * WithJunkBefore inserts stray bytes. This lets the tests build refused, damaged and cut files.
 * CheckInvariants asserts that a loaded CDib's view, palette and block agree. It runs after every
 * successful load, including the randomly damaged ones.
 */
#include "PictureTestFiles.h"
#include "display/Dib.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace orvtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes so an edited vector can go in a QByteArray data column.
QByteArray ToByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Position of the first two-byte marker 0xFF code, or the size when there is none.
std::size_t FindMarker(const Bytes& bytes, std::uint8_t code) {
    // Stopping at i + 1 < size keeps bytes[i + 1] in range; empty or one-byte input finds nothing.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == code)
            return i;
    // Callers here use the result directly as an index, so they rely on the test file containing
    // the marker.
    return bytes.size();
}

// The frame header's height and width, big-endian after the length and precision.
Bytes WithFrameSize(Bytes bytes, std::uint16_t width, std::uint16_t height) {
    // 0xC0 is the baseline frame marker. After its two bytes come a two-byte length and a one-byte
    // precision, so height sits at offsets 5 and 6 and width at 7 and 8. For example, 60000 is
    // 0xEA60, giving bytes 0xEA then 0x60.
    const std::size_t frame = FindMarker(bytes, 0xC0);
    bytes[frame + 5] = std::uint8_t(height >> 8);
    bytes[frame + 6] = std::uint8_t(height);
    bytes[frame + 7] = std::uint8_t(width >> 8);
    bytes[frame + 8] = std::uint8_t(width);
    return bytes;
}

// Three junk bytes, neither 0xFF nor 0x00, put before the first marker 0xFF code.
Bytes WithJunkBefore(Bytes bytes, std::uint8_t code, std::uint32_t junk) {
    const std::size_t marker = FindMarker(bytes, code);
    // Splits junk into its three low bytes, high first: 0x123456 becomes 0x12, 0x34, 0x56.
    const std::uint8_t added[] = {std::uint8_t(junk >> 16), std::uint8_t(junk >> 8),
                                  std::uint8_t(junk)};
    // Inserting pushes the marker and everything after it three bytes later; no segment length
    // changes, since the junk sits between segments.
    bytes.insert(bytes.begin() + qsizetype(marker), std::begin(added), std::end(added));
    return bytes;
}

// Pixels of a loaded image must be reachable through its view, and its rows must lie
// inside the block.
void CheckInvariants(const CDib& dib) {
    const PictureView view = dib.View();
    QVERIFY(!view.IsNull());
    // Every successful JPEG load is expected to give an 8-bit palette image.
    QCOMPARE(view.bitsPerPixel, 8);
    QVERIFY(!dib.Palette().empty() && dib.Palette().size() <= 256);
    const auto block = dib.InfoBlock();
    // The rows must point into the block itself at kBitsOffset, not into a separate buffer.
    QVERIFY(view.rows.data() == block.data() + CDib::kBitsOffset);
    // The block must end exactly after the last padded row.
    QCOMPARE(block.size(), CDib::kBitsOffset + view.stride * std::size_t(view.height));
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            PixelAt(view, x, y);
}

} // namespace

class TestPictureJpeg : public QObject {
    Q_OBJECT

private slots:
    void greyFileGivesGreySteps() {
        CDib dib;
        QVERIFY2(dib.LoadJpeg(PicturePath("grey_13x8.jpg")), dib.LastError().c_str());
        QCOMPARE(dib.Width(), 13);
        QCOMPARE(dib.Height(), 8);
        QCOMPARE(dib.BitsPerPixel(), 8);
        // 13 one-byte pixels are padded to a multiple of 4: 16.
        QCOMPARE(dib.Stride(), std::size_t(16));
        // A grey JPEG gets a full grey ramp, so index i stands for grey level i.
        QCOMPARE(dib.Palette().size(), std::size_t(256));
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t step = std::uint8_t(i);
            QCOMPARE(dib.Palette()[std::size_t(i)], (PictureColor{step, step, step}));
        }

        // Black at the top, white at the bottom, never getting darker on the way.
        const PictureView view = dib.View();
        for (int x = 0; x < 13; ++x) {
            QVERIFY(PixelAt(view, x, 0).red < 40);
            QVERIFY(PixelAt(view, x, 7).red > 215);
            for (int y = 1; y < 8; ++y)
                QVERIFY(PixelAt(view, x, y).red + 8 >= PixelAt(view, x, y - 1).red);
        }
        // In memory the bottom row comes first, and the padding stays zero.
        for (int stored = 0; stored < 8; ++stored) {
            // Stored row 0 is the image's bottom row, so stored row n holds image row 7 - n.
            const auto row = view.rows.subspan(std::size_t(stored) * 16, 16);
            QCOMPARE(row[0], std::uint8_t(PixelAt(view, 0, 7 - stored).red));
            // Bytes 13 to 15 of each stored row are padding.
            QVERIFY(std::all_of(row.begin() + 13, row.end(), [](auto b) { return b == 0; }));
        }
        CheckInvariants(dib);
    }

    void colourFileIsQuantized() {
        CDib dib;
        QVERIFY2(dib.LoadJpeg(PicturePath("colour_33x24.jpg")), dib.LastError().c_str());
        QCOMPARE(dib.Width(), 33);
        QCOMPARE(dib.Height(), 24);
        // 33 bytes are padded to 36.
        QCOMPARE(dib.Stride(), std::size_t(36));
        QVERIFY(!dib.Palette().empty());
        // Colour pictures are quantized to at most 128 palette entries.
        QVERIFY(dib.Palette().size() <= 128);
        // Red, green / blue, white quarters: the palette and the row order together.
        const PictureView view = dib.View();
        const struct {
            int x, y;
            PictureColor color;
        } quarters[] = {{5, 4, {255, 0, 0}},
                        {27, 4, {0, 255, 0}},
                        {5, 19, {0, 0, 255}},
                        {27, 19, {255, 255, 255}}};
        for (const auto& quarter : quarters) {
            const PictureColor got = PixelAt(view, quarter.x, quarter.y);
            // Each quarter's colour must be within 48; on failure the colour is printed in hex.
            QVERIFY2(ColorDistance(got, quarter.color) < 48,
                     qPrintable(QString::number(Rgb(got), 16)));
        }
        CheckInvariants(dib);
    }

    void manyColoursAreCutTo128() {
        CDib baseline;
        QVERIFY2(baseline.LoadJpeg(PicturePath("rose_70x46.jpg")), baseline.LastError().c_str());
        QVERIFY(baseline.Palette().size() <= 128);
        // More than 64 entries shows the quantizer uses most of its 128 for a photograph.
        QVERIFY(baseline.Palette().size() > 64); // a photograph uses what it is given
        CheckInvariants(baseline);

        // A progressive file of the same picture decodes to nearly the same pixels.
        CDib progressive;
        QVERIFY2(progressive.LoadJpeg(PicturePath("rose_progressive.jpg")),
                 progressive.LastError().c_str());
        QCOMPARE(progressive.Width(), 70);
        QCOMPARE(progressive.Height(), 46);
        long long difference = 0;
        for (int y = 0; y < 46; ++y)
            for (int x = 0; x < 70; ++x)
                difference += ColorDistance(PixelAt(baseline.View(), x, y),
                                            PixelAt(progressive.View(), x, y));
        // The mean colour distance per pixel between the two decodes must stay under 24.
        QVERIFY2(difference / (70 * 46) < 24, qPrintable(QString::number(difference)));
    }

    void headerDescribesTheImage() {
        CDib dib;
        QVERIFY(dib.LoadJpeg(PicturePath("grey_13x8.jpg")));
        const DibHeader header = dib.Header();
        // 40 is the size of the standard bitmap info header, and compression 0 means uncompressed.
        // imageSize is stride times height: 16 × 8 = 128.
        QCOMPARE(header.headerSize, 40u);
        QCOMPARE(header.width, 13);
        QCOMPARE(header.height, 8);
        QCOMPARE(header.planes, std::uint16_t(1));
        QCOMPARE(header.bitsPerPixel, std::uint16_t(8));
        QCOMPARE(header.compression, 0u);
        QCOMPARE(header.imageSize, 16u * 8u);
        QCOMPARE(header.colorsUsed, 256u);
        // 40 header bytes + 256 entries × 4 bytes (1024) + 128 pixel bytes = 1192.
        QCOMPARE(dib.InfoBlock().size(), std::size_t(40 + 1024 + 16 * 8));
    }

    void emptyPathLoadsTheLastPathAgain() {
        CDib fresh;
        // With no earlier path, an empty path fails and the CDib stays null.
        QVERIFY(!fresh.LoadJpeg(""));
        QVERIFY(fresh.IsNull());

        CDib dib;
        const std::string grey = PicturePath("grey_13x8.jpg");
        QVERIFY(dib.LoadJpeg(grey));
        // An empty path reloads the remembered path, giving the same 13-wide grey picture.
        QVERIFY(dib.LoadJpeg(""));
        QCOMPARE(dib.Path(), grey);
        QCOMPARE(dib.Width(), 13);
        QCOMPARE(dib.Palette().size(), std::size_t(256));

        // A new picture replaces the old one entirely.
        QVERIFY(dib.LoadJpeg(PicturePath("colour_33x24.jpg")));
        QCOMPARE(dib.Width(), 33);
        QVERIFY(dib.Palette().size() <= 128);
    }

    void createLaysOutTheBlock_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("stride");
        QTest::addColumn<int>("colorsUsed");
        // Stride is the row's bits rounded up to whole 4-byte units. For example, 5 pixels at 8
        // bits are 5 bytes, padded to 8.
        QTest::newRow("8-bit, width a multiple of 4") << 8 << 3 << 8 << 8 << 256;
        QTest::newRow("8-bit, odd width") << 5 << 2 << 8 << 8 << 256;
        // 9 pixels at 4 bits are 36 bits, or 5 bytes, padded to 8; 4-bit gets 16 colours and 8-bit
        // gets 256.
        QTest::newRow("4-bit, 9 wide") << 9 << 1 << 4 << 8 << 16;
        QTest::newRow("1-bit") << 33 << 2 << 1 << 8 << 0;
        // 3 pixels at 24 bits are 9 bytes, padded to 12.
        QTest::newRow("24-bit") << 3 << 3 << 24 << 12 << 0;
    }
    void createLaysOutTheBlock() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bits);
        QFETCH(int, stride);
        QFETCH(int, colorsUsed);
        CDib dib;
        QVERIFY(dib.Create(width, height, bits));
        QCOMPARE(int(dib.Stride()), stride);
        QCOMPARE(dib.InfoBlock().size(), CDib::kBitsOffset + std::size_t(stride * height));
        const DibHeader header = dib.Header();
        QCOMPARE(header.width, width);
        QCOMPARE(header.height, height);
        QCOMPARE(int(header.bitsPerPixel), bits);
        QCOMPARE(int(header.imageSize), stride * height);
        QCOMPARE(int(header.colorsUsed), colorsUsed);

        // The 16 standard colours, repeated through the colours used.
        const std::uint8_t* table = dib.InfoBlock().data() + 40;
        const std::uint8_t expected[16][3] = {
            {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
            {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
            {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
            {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}}; // blue, green, red
        // i % 16 repeats the standard colours, so entry 17 of an 8-bit table must equal
        // expected[1].
        for (int i = 0; i < colorsUsed; ++i)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(table[4 * i + c], expected[i % 16][c]);
        // Everything after the used entries, the unused table and the pixel rows alike, must be
        // zero.
        const auto rest = dib.InfoBlock().subspan(std::size_t(40 + 4 * colorsUsed));
        QVERIFY(std::all_of(rest.begin(), rest.end(), [](auto b) { return b == 0; }));
    }

    void createRefusesWhatItCannotHold_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bits");
        QTest::newRow("zero width") << 0 << 4 << 8;
        QTest::newRow("negative height") << 4 << -4 << 8;
        QTest::newRow("unknown depth") << 4 << 4 << 3;
        QTest::newRow("side past the limit") << kMaxPictureSide + 1 << 1 << 8;
        // Each side alone is within kMaxPictureSide, so only a bound on the area can refuse this
        // row.
        QTest::newRow("area past the limit") << kMaxPictureSide << kMaxPictureSide << 8;
    }
    void createRefusesWhatItCannotHold() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bits);
        CDib dib;
        // Starting from a valid 2 by 2 block checks that a refused Create also clears what was
        // there.
        QVERIFY(dib.Create(2, 2, 8));
        QVERIFY(!dib.Create(width, height, bits));
        QVERIFY(dib.IsNull());
        QVERIFY(dib.View().IsNull());
        QVERIFY(dib.InfoBlock().empty());
    }

    void refusesBadFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // part of LastError
        const Bytes colour = PictureBytes("colour_33x24.jpg");
        // An empty error string is contained in any message, so this row needs only some non-empty
        // error.
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("text") << QByteArray("Anna's picture\n") << "Not a JPEG file";
        QTest::newRow("bitmap named jpg")
            << ToByteArray(PictureBytes("bitmap.jpg")) << "Not a JPEG file";
        QTest::newRow("CMYK") << ToByteArray(PictureBytes("cmyk_8x8.jpg")) << "grey and colour";
        QTest::newRow("header claims 60000 by 60000")
            << ToByteArray(WithFrameSize(colour, 60000, 60000)) << "too large";
        QTest::newRow("header claims zero height")
            << ToByteArray(WithFrameSize(colour, 33, 0)) << "";
    }
    void refusesBadFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("bad.jpg");
        WritePicture(path, Bytes(bytes.begin(), bytes.end()));

        CDib dib;
        // A good picture is loaded first, so the refusal must also clear it.
        QVERIFY(dib.LoadJpeg(PicturePath("grey_13x8.jpg")));
        QVERIFY(!dib.LoadJpeg(path.toStdString()));
        QVERIFY(dib.IsNull());
        QVERIFY(dib.View().IsNull());
        QVERIFY(dib.Palette().empty());
        QVERIFY(!dib.LastError().empty());
        QVERIFY2(QString::fromStdString(dib.LastError()).contains(error), dib.LastError().c_str());
    }

    void refusesMissingFile() {
        QTemporaryDir dir;
        CDib dib;
        QVERIFY(!dib.LoadJpeg(dir.filePath("missing.jpg").toStdString()));
        QVERIFY(dib.IsNull());
        // A folder path must be refused like a missing file.
        QVERIFY(!dib.LoadJpeg(dir.path().toStdString())); // a folder
        QVERIFY(dib.IsNull());
    }

    // A file cut before its first scan has no picture; cut anywhere inside that scan's
    // data, it shows what libjpeg decoded, the rest filled in. Cut inside a scan
    // header or a later table libjpeg may refuse it, but never gives a broken image.
    // Under the sanitizers this also shows nothing leaks.
    void cutFileShowsWhatWasDecoded() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("cut.jpg");
        for (const char* name : {"grey_13x8.jpg", "colour_33x24.jpg", "rose_progressive.jpg"}) {
            const Bytes whole = PictureBytes(name);
            CDib intact;
            QVERIFY(intact.LoadJpeg(PicturePath(name)));
            // 0xDA starts the first scan; its length field counts itself, so the data begins at
            // scan + 2 + length.
            const std::size_t scan = FindMarker(whole, 0xDA);
            const std::size_t data = scan + 2 + ((whole[scan + 2] << 8) | whole[scan + 3]);
            std::size_t dataEnd = data; // the first marker after the data, not a stuffed 0
            // Skips 0xFF 0x00 stuffed bytes and the restart markers 0xD0 to 0xD7, which occur
            // inside scan data, and stops at the first other marker.
            while (dataEnd + 1 < whole.size() &&
                   !(whole[dataEnd] == 0xFF && whole[dataEnd + 1] != 0 &&
                     (whole[dataEnd + 1] < 0xD0 || whole[dataEnd + 1] > 0xD7)))
                ++dataEnd;
            CDib dib;
            // Every cut of the small files; a sample of the photo's, which take longer.
            const std::size_t step = whole.size() > 1000 ? 7 : 1;
            for (std::size_t length = 0; length < whole.size(); length += step) {
                WritePicture(path, Bytes(whole.begin(), whole.begin() + qsizetype(length)));
                const QString what = QStringLiteral("%1 cut to %2").arg(name).arg(length);
                const bool loaded = dib.LoadJpeg(path.toStdString());
                // A file cut at or before the scan marker has no picture and must stay null.
                if (length <= scan) {
                    QVERIFY2(!loaded, qPrintable(what));
                    QVERIFY(dib.IsNull());
                } else if ((length >= data && length <= dataEnd) || loaded) {
                    QVERIFY2(loaded, qPrintable(what));
                    QCOMPARE(dib.Width(), intact.Width());
                    QCOMPARE(dib.Height(), intact.Height());
                    CheckInvariants(dib);
                    // Stops at the first failure so one fault does not repeat for every further
                    // cut length.
                    if (QTest::currentTestFailed())
                        return;
                } else {
                    QVERIFY(dib.IsNull());
                }
            }
        }
    }

    // What a damaged file shows: with junk before a marker nothing is lost; a file
    // whose data stops early is filled in with grey below what was decoded.
    void showsWhatLibjpegCouldDecode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("samePixels"); // as the intact file
        const Bytes grey = PictureBytes("grey_13x8.jpg");
        const Bytes colour = PictureBytes("colour_33x24.jpg");
        QTest::newRow("junk before the scan")
            << ToByteArray(WithJunkBefore(grey, 0xDA, 0x123456)) << QSize(13, 8) << true;
        QTest::newRow("junk before the end marker")
            << ToByteArray(WithJunkBefore(grey, 0xD9, 0xABCDEF)) << QSize(13, 8) << true;
        QTest::newRow("junk before a table")
            << ToByteArray(WithJunkBefore(grey, 0xC4, 0x010203)) << QSize(13, 8) << true;
        QTest::newRow("colour with junk before the scan")
            << ToByteArray(WithJunkBefore(colour, 0xDA, 0x123456)) << QSize(33, 24) << true;
        QTest::newRow("header claims more rows than there are")
            << ToByteArray(WithFrameSize(colour, 33, 200)) << QSize(33, 200) << false;
        Bytes cutShort = colour;
        const std::size_t scan = FindMarker(cutShort, 0xDA);
        // Overwrites two bytes after the scan marker with an end-of-image marker, so decoding
        // stops early.
        cutShort[scan + 20] = 0xFF;
        cutShort[scan + 21] = 0xD9;
        QTest::newRow("end marker inside the data")
            << ToByteArray(cutShort) << QSize(33, 24) << false;
    }
    void showsWhatLibjpegCouldDecode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(bool, samePixels);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("damaged.jpg");
        WritePicture(path, Bytes(bytes.begin(), bytes.end()));

        CDib dib;
        QVERIFY2(dib.LoadJpeg(path.toStdString()), dib.LastError().c_str());
        // Damage that libjpeg gets past leaves LastError empty.
        QVERIFY(dib.LastError().empty());
        QCOMPARE(QSize(dib.Width(), dib.Height()), size);
        CheckInvariants(dib);
        CDib intact;
        QVERIFY(intact.LoadJpeg(
            PicturePath(size.width() == 13 ? "grey_13x8.jpg" : "colour_33x24.jpg")));
        if (samePixels) {
            QCOMPARE(AllPixels(dib.View()), AllPixels(intact.View()));
        } else {
            // Below the decoded part libjpeg leaves the blocks empty: middle grey.
            const PictureView view = dib.View();
            for (int x = 0; x < view.width; ++x)
                QVERIFY(ColorDistance(PixelAt(view, x, view.height - 1), {128, 128, 128}) <= 8);
        }
    }

    // A long cut-off photo keeps its decoded top: the rows there are close to the
    // intact picture's, though the quantizer chooses its colours from the whole image.
    void cutPhotoKeepsItsTop() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("cut.jpg");
        const Bytes whole = PictureBytes("rose_70x46.jpg");
        // Keeps the first three quarters of the photo's bytes.
        WritePicture(path, Bytes(whole.begin(), whole.begin() + qsizetype(whole.size() * 3 / 4)));
        CDib intact, cut;
        QVERIFY(intact.LoadJpeg(PicturePath("rose_70x46.jpg")));
        QVERIFY(cut.LoadJpeg(path.toStdString()));
        QCOMPARE(cut.Width(), 70);
        QCOMPARE(cut.Height(), 46);
        const PictureView a = intact.View(), b = cut.View();
        long total = 0;
        // Compares the top 16 rows; the mean distance per pixel must be at most 12.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < a.width; ++x)
                total += ColorDistance(PixelAt(a, x, y), PixelAt(b, x, y));
        QVERIFY2(total / (16 * a.width) <= 12, qPrintable(QString::number(total)));
        int grey = 0;
        for (int x = 0; x < b.width; ++x)
            grey += ColorDistance(PixelAt(b, x, b.height - 1), {128, 128, 128}) <= 8;
        QVERIFY(grey > b.width / 2);
    }

    void survivesDamagedData() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("damaged.jpg");
        // A fixed seed of 77 makes the damaged files the same on every run.
        QRandomGenerator random(77);
        int accepted = 0, refused = 0;
        for (const char* name : {"rose_70x46.jpg", "rose_progressive.jpg", "grey_13x8.jpg"}) {
            const Bytes whole = PictureBytes(name);
            for (int round = 0; round < 150; ++round) {
                Bytes bytes = whole;
                const int changes = 1 + random.bounded(4);
                for (int i = 0; i < changes; ++i)
                    bytes[2 + random.bounded(quint32(bytes.size() - 2))] =
                        std::uint8_t(random.bounded(256));
                WritePicture(path, bytes);
                CDib dib;
                if (dib.LoadJpeg(path.toStdString())) {
                    ++accepted;
                    QVERIFY(dib.Palette().size() <= 256);
                    CheckInvariants(dib);
                    if (QTest::currentTestFailed())
                        return;
                } else {
                    ++refused;
                    QVERIFY(dib.IsNull());
                }
            }
        }
        // Both outcomes must occur, so the damage both reaches refusals and leaves some files
        // loadable.
        QVERIFY(accepted > 0 && refused > 0);
    }
};

QTEST_GUILESS_MAIN(TestPictureJpeg)
#include "tst_picturejpeg.moc"
