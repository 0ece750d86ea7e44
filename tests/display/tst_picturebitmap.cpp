/*
 * Checks the bitmap loader against sample files on disk and against files built byte by byte here,
 * covering bottom-up, top-down, palette, mask and run-length forms. Each successful parse is
 * compared pixel by pixel with the expected colours, and CheckInvariants then confirms that the
 * resulting view can be drawn inside the object's own memory. Refusal tests damage headers, cut
 * files short or point at things that are not bitmap files, and expect the object to end up
 * unloaded even after an earlier good load. Two seeded random tests feed run data and header
 * damage and accept either outcome, so long as accepted pictures keep those invariants.
 */
#include "PictureTestFiles.h"
#include "display/BitmapFile.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace orvtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Offsets in a whole file: 14-byte file header, then the information header.
constexpr std::size_t kHeaderSize = 14, kWidth = 18, kHeight = 22, kBits = 28, kCompression = 30,
                      kColorsUsed = 46, kMasks = 54;

// Writes value little-endian into a copy and returns it; for example 0x12345678 at offset 2 puts
// 78 56 34 12 into bytes 2 to 5. Indexing is unchecked, so at + 3 must lie inside the vector.
Bytes With32(Bytes bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
    return bytes;
}

// Same as With32 for a 16-bit field: the low byte goes first, so 0x0018 becomes 18 00.
Bytes With16(Bytes bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = std::uint8_t(value);
    bytes[at + 1] = std::uint8_t(value >> 8);
    return bytes;
}

// Stored sample files that decodesPixels expects to load; the prefix and header-damage tests start
// from each of them.
const char* const kValidFiles[] = {"rgb24_2x2.bmp", "pal8_3x2.bmp",  "pal4_5x3.bmp",
                                   "pal1_9x2.bmp",  "rgb16_3x2.bmp", "bf16_2x1.bmp",
                                   "bf32_2x2.bmp",  "rgb32_1x2.bmp", "v5_24_2x1.bmp"};

// A whole bitmap file with a 40-byte information header: the file header, the header,
// a colour table where entry i is grey i, and the pixel data as given. A negative
// height makes a top-down file.
Bytes MakeBitmap(int width, int height, int bits, std::uint32_t compression, int colors,
                 const Bytes& data) {
    // Room for the file header, the 40-byte header and the colour table; with 8 colours that is 54
    // + 32 = 86 bytes before the pixel data.
    Bytes bytes(14 + 40 + 4 * std::size_t(colors), 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The file size field counts headers, table and pixel data together, for example 86 + 8 = 94.
    bytes = With32(bytes, 2, std::uint32_t(bytes.size() + data.size()));
    // The pixel data offset is the current size, because the data is appended straight after the
    // table.
    bytes = With32(bytes, 10, std::uint32_t(bytes.size()));
    bytes = With32(bytes, kHeaderSize, 40);
    bytes = With32(bytes, kWidth, std::uint32_t(width));
    bytes = With32(bytes, kHeight, std::uint32_t(height));
    // The plane count at offset 26 is set to 1.
    bytes = With16(bytes, kHeaderSize + 12, 1);
    bytes = With16(bytes, kBits, std::uint16_t(bits));
    bytes = With32(bytes, kCompression, compression);
    // The image size field is the length of the data as given, whether raw rows or run codes.
    bytes = With32(bytes, kHeaderSize + 20, std::uint32_t(data.size()));
    bytes = With32(bytes, kColorsUsed, std::uint32_t(colors));
    // Each entry is blue, green, red with the fourth byte left 0, so entry i reads back as grey i,
    // matching Greys.
    for (int i = 0; i < colors; ++i)
        for (int c = 0; c < 3; ++c)
            bytes[54 + 4 * std::size_t(i) + std::size_t(c)] = std::uint8_t(i);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

QByteArray ToByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Palette indices, top row first, as the colours of MakeBitmap's grey table.
QList<quint32> Greys(const QList<int>& indices) {
    QList<quint32> colours;
    for (const int i : indices)
        colours << quint32(i) * 0x010101u;
    return colours;
}

// What a successful load promises the drawing code: rows wholly inside the block or
// the unpacked rows, long enough for every pixel, and a palette for every palette
// format.
void CheckInvariants(const CBitmapFile& bitmap) {
    const PictureView view = bitmap.View();
    QVERIFY(!view.IsNull());
    // A span counts as inside only if it starts and ends within non-empty memory.
    const auto inside = [&view](const std::vector<std::uint8_t>& memory) {
        return !memory.empty() && view.rows.data() >= memory.data() &&
               view.rows.data() + view.rows.size() <= memory.data() + memory.size();
    };
    // Uncompressed pictures point into the stored block; run-length pictures point into their
    // unpacked rows.
    QVERIFY(inside(bitmap.Block()) || inside(bitmap.UnpackedRows()));
    // Rows are padded to whole 32-bit words.
    QVERIFY(view.stride % 4 == 0);
    // The stride in bits must cover every pixel; 9 pixels at 1 bit need 9 bits, and a stride of 4
    // gives 32.
    QVERIFY(view.stride * 8 >= std::size_t(view.width) * std::size_t(view.bitsPerPixel));
    QCOMPARE(view.rows.size(), view.stride * std::size_t(view.height));
    if (view.bitsPerPixel <= 8)
        QVERIFY(!view.palette.empty());
    // Reading every pixel makes any read past the rows show up under the sanitizers.
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            PixelAt(view, x, y); // out of bounds here is caught by the sanitizers
}

} // namespace

// Qt test class; each private slot is one test, and a slot ending in _data supplies rows for the
// slot of the same name.
class TestPictureBitmap : public QObject {
    Q_OBJECT

private slots:
    // The expected strides follow from padding to 4 bytes: 2 pixels at 24 bits take 6 bytes and
    // become 8, while 9 pixels at 1 bit take 2 bytes and become 4.
    void decodesPixels_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("stride");
        QTest::addColumn<int>("paletteSize");
        QTest::addColumn<QList<quint32>>("pixels"); // top row first

        QTest::newRow("24-bit, rows bottom-up and padded")
            << "rgb24_2x2.bmp" << 2 << 2 << 24 << 8 << 0
            << QList<quint32>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        QTest::newRow("8-bit with a short colour table")
            << "pal8_3x2.bmp" << 3 << 2 << 8 << 4 << 3
            << QList<quint32>{0x0A141E, 0xC86432, 0x00FF80, 0x00FF80, 0x00FF80, 0xC86432};
        // Expected colours for the fifteen pixels of the 5x3 picture: value i gives red i*16,
        // green 255 - i*16 and blue i, so i = 1 is 0x10EF01.
        QList<quint32> nibbles;
        for (quint32 i = 0; i < 15; ++i)
            nibbles << ((i * 16) << 16 | (255 - i * 16) << 8 | i);
        QTest::newRow("4-bit, odd width, full table")
            << "pal4_5x3.bmp" << 5 << 3 << 4 << 4 << 16 << nibbles;
        QTest::newRow("1-bit, pixel in the second byte")
            << "pal1_9x2.bmp" << 9 << 2 << 1 << 4 << 2
            << QList<quint32>{0x0000FF, 0xFF0000, 0x0000FF, 0xFF0000, 0x0000FF, 0xFF0000,
                              0x0000FF, 0xFF0000, 0x0000FF, 0xFF0000, 0xFF0000, 0xFF0000,
                              0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0x0000FF};
        QTest::newRow("16-bit 5-5-5 scaled to 8 bits")
            << "rgb16_3x2.bmp" << 3 << 2 << 16 << 8 << 0
            << QList<quint32>{0xFF0000, 0x00FF00, 0x0000FF, 0x844221, 0xFFFFFF, 0x000000};
        QTest::newRow("16-bit 5-6-5 masks")
            << "bf16_2x1.bmp" << 2 << 1 << 16 << 4 << 0 << QList<quint32>{0xFFFF00, 0x0082FF};
        QTest::newRow("32-bit masks in unusual order")
            << "bf32_2x2.bmp" << 2 << 2 << 32 << 8 << 0
            << QList<quint32>{0xFF0000, 0x00FF00, 0x0000FF, 0x302010};
        QTest::newRow("32-bit, top byte ignored")
            << "rgb32_1x2.bmp" << 1 << 2 << 32 << 4 << 0 << QList<quint32>{0x123456, 0x00FF00};
        QTest::newRow("124-byte header")
            << "v5_24_2x1.bmp" << 2 << 1 << 24 << 8 << 0 << QList<quint32>{0x010203, 0xFAFBFC};
    }
    // Loads from disk by path, then checks the size, palette length, bit depth, stride and every
    // pixel from the test row.
    void decodesPixels() {
        QFETCH(QString, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bits);
        QFETCH(int, stride);
        QFETCH(int, paletteSize);
        QFETCH(QList<quint32>, pixels);

        CBitmapFile bitmap;
        QVERIFY(LoadBitmapFile(PicturePath(file), bitmap));
        QCOMPARE(bitmap.Width(), width);
        QCOMPARE(bitmap.Height(), height);
        QCOMPARE(int(bitmap.Palette().size()), paletteSize);
        const PictureView view = bitmap.View();
        QCOMPARE(view.bitsPerPixel, bits);
        QCOMPARE(int(view.stride), stride);
        QCOMPARE(AllPixels(view), pixels);

        // Held as on disk, without the file header.
        const Bytes whole = PictureBytes(file);
        // Block keeps everything after the 14-byte file header, which is the information header,
        // the tables and the rows as stored.
        QCOMPARE(bitmap.Block(), Bytes(whole.begin() + kHeaderSize, whole.end()));
        CheckInvariants(bitmap);
    }

    // Top-down files and run-length coded files, built byte by byte here.
    void decodesTopDownAndRunLength_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<quint32>>("pixels"); // top row first
        const auto row = [](const char* name, const Bytes& bytes, QSize size,
                            const QList<quint32>& pixels) {
            QTest::newRow(name) << ToByteArray(bytes) << size << pixels;
        };
        // Top-down: the first stored row is the top one.
        row("8-bit top-down", MakeBitmap(3, -2, 8, 0, 8, {1, 2, 3, 0, 4, 5, 6, 0}), {3, 2},
            Greys({1, 2, 3, 4, 5, 6}));
        // The high nibble is the left pixel: 0x12, 0x30 gives 1, 2, 3, and each row is padded to 4
        // bytes.
        row("4-bit top-down, odd width",
            MakeBitmap(3, -2, 4, 0, 16, {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0}), {3, 2},
            Greys({1, 2, 3, 4, 5, 6}));
        // Pixels are stored blue, green, red, so 3, 2, 1 reads as 0x010203.
        row("24-bit top-down", MakeBitmap(1, -2, 24, 0, 0, {3, 2, 1, 0, 6, 5, 4, 0}), {1, 2},
            {0x010203, 0x040506});
        // The most significant bit is the left pixel: 0x40 is 0100 0000, giving index 0 and then
        // index 1.
        row("1-bit top-down, one row", MakeBitmap(2, -1, 1, 0, 2, {0x40, 0, 0, 0}), {2, 1},
            Greys({0, 1}));

        // 8 bits: count and index, or 0 and a code.
        row("8-bit runs and ends of lines",
            MakeBitmap(4, 3, 8, 1, 8, {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 4, 5, 0, 1}), {4, 3},
            Greys({5, 5, 5, 5, 2, 2, 3, 3, 1, 1, 1, 1}));
        // 0, 3 copies the three pixels 7, 8, 9 and then skips one pad byte so the next code starts
        // on an even offset; 1, 4 adds a single 4.
        row("8-bit pixels one by one, padded to a word",
            MakeBitmap(4, 1, 8, 1, 16, {0, 3, 7, 8, 9, 0, 1, 4, 0, 1}), {4, 1},
            Greys({7, 8, 9, 4}));
        // 1 of 3 at the bottom left, then the jump 0, 2, 2, 1 moves right 2 and up 1 to x = 1 on
        // the top row, wait, x becomes 3 after the first pixel plus 2, and the run 2 of 6 writes
        // only x = 3 before the edge.
        row("8-bit jump right and up", MakeBitmap(4, 2, 8, 1, 8, {1, 3, 0, 2, 2, 1, 2, 6, 0, 1}),
            {4, 2}, Greys({0, 0, 0, 6, 3, 0, 0, 0}));
        // Ending after one pixel leaves every pixel that was not written at index 0, which is grey
        // 0 here.
        row("8-bit early end leaves index 0", MakeBitmap(3, 2, 8, 1, 8, {1, 7, 0, 1}), {3, 2},
            Greys({0, 0, 0, 7, 0, 0}));
        // 9 of 2 fills the bottom row and the rest is dropped; the following 1 of 5 does not wrap
        // to the next row either. On the top row the copy 1, 2, 3, 4 keeps only 1, 2, 3.
        row("8-bit run past the right edge is cut off",
            MakeBitmap(3, 2, 8, 1, 16, {9, 2, 1, 5, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1}), {3, 2},
            Greys({1, 2, 3, 2, 2, 2}));
        // The jump of 200 rows passes the top, so decoding stops there without an end-of-picture
        // code and the trailing 2, 7 is never used.
        row("8-bit jump past the top ends the picture",
            MakeBitmap(2, 2, 8, 1, 8, {2, 1, 0, 2, 0, 200, 2, 7}), {2, 2}, Greys({0, 0, 1, 1}));
        // The end of line on the top row finishes the picture even though no 0, 1 follows; compare
        // the refused case where the data stops before the last row.
        row("8-bit last row ended by its end of line",
            MakeBitmap(2, 2, 8, 1, 8, {2, 1, 0, 0, 2, 3, 0, 0}), {2, 2}, Greys({3, 3, 1, 1}));

        // 4 bits: a run takes turns between the two indices of its byte.
        row("4-bit runs take turns", MakeBitmap(5, 2, 4, 2, 16, {5, 0x12, 0, 0, 3, 0x70, 0, 1}),
            {5, 2}, Greys({7, 0, 7, 0, 0, 1, 2, 1, 2, 1}));
        // Five nibbles fill three bytes, and a pad byte brings the copy to four; 1, 0xF0 then adds
        // a single 15.
        row("4-bit pixels one by one, padded to a word",
            MakeBitmap(6, 1, 4, 2, 16, {0, 5, 0x12, 0x34, 0x50, 0, 1, 0xF0, 0, 1}), {6, 1},
            Greys({1, 2, 3, 4, 5, 15}));
        // The jump 0, 2, 1, 1 moves to x = 1 on the top row; 7 of 0xAB writes 10 and 11 and the
        // remaining five are cut at the edge.
        row("4-bit jump and run past the edge",
            MakeBitmap(3, 2, 4, 2, 16, {0, 2, 1, 1, 7, 0xAB, 0, 1}), {3, 2},
            Greys({0, 10, 11, 0, 0, 0}));
    }
    // Parses from memory. Even for run-length files Block holds the coded bytes as stored, while
    // the decoded pixels are checked through the view.
    void decodesTopDownAndRunLength() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QList<quint32>, pixels);
        CBitmapFile bitmap;
        QVERIFY(ParseBitmapFile(Bytes(bytes.begin(), bytes.end()), bitmap));
        QCOMPARE(QSize(bitmap.Width(), bitmap.Height()), size);
        QCOMPARE(AllPixels(bitmap.View()), pixels);
        QCOMPARE(bitmap.Block(), Bytes(bytes.begin() + kHeaderSize, bytes.end()));
        CheckInvariants(bitmap);
    }

    // Random run-length data, against pictures of several shapes: whatever is accepted
    // stays inside its rows (the sanitizers watch every write).
    void survivesRandomRuns() {
        // A fixed seed makes every run repeat the same 3000 cases.
        QRandomGenerator random(4711);
        int accepted = 0, refused = 0;
        for (int round = 0; round < 3000; ++round) {
            const bool eight = random.bounded(2) == 0;
            const int width = 1 + random.bounded(40), height = 1 + random.bounded(12);
            Bytes data(random.bounded(200));
            for (std::uint8_t& byte : data) {
                // Mostly small values, so the codes (0, 1, 2) come up often.
                byte =
                    std::uint8_t(random.bounded(4) == 0 ? random.bounded(256) : random.bounded(6));
            }
            CBitmapFile bitmap;
            if (ParseBitmapFile(
                    MakeBitmap(width, height, eight ? 8 : 4, eight ? 1 : 2, eight ? 256 : 16, data),
                    bitmap)) {
                ++accepted;
                // Accepted run-length pictures are unpacked into exactly one padded stride per row
                // for every row.
                QCOMPARE(bitmap.UnpackedRows().size(),
                         std::size_t(PictureStride(std::uint64_t(width), eight ? 8 : 4)) *
                             std::size_t(height));
                CheckInvariants(bitmap);
                // Stops at the first failure so one fault does not produce thousands of messages.
                if (QTest::currentTestFailed())
                    return;
            } else {
                ++refused;
                QVERIFY(!bitmap.IsLoaded());
            }
        }
        // Both outcomes must occur, or the random data did not exercise both the accepting and the
        // refusing paths.
        QVERIFY(accepted > 0 && refused > 0);
    }

    void bytesAfterTheRowsAreAllowed() {
        Bytes bytes = PictureBytes("pal8_3x2.bmp");
        // Seven extra bytes after the rows must not make the parse fail or shift the pixels.
        bytes.insert(bytes.end(), 7, 0xEE);
        CBitmapFile bitmap;
        QVERIFY(ParseBitmapFile(bytes, bitmap));
        QCOMPARE(AllPixels(bitmap.View()).first(), 0x0A141Eu);
    }

    // Each row is a stored or built file with a single inconsistency, such as a field that is out
    // of range or disagrees with the bytes that are present.
    void refusesLyingHeaders_data() {
        QTest::addColumn<QByteArray>("bytes");
        const Bytes pal8 = PictureBytes("pal8_3x2.bmp");
        const Bytes rgb24 = PictureBytes("rgb24_2x2.bmp");
        const Bytes bf16 = PictureBytes("bf16_2x1.bmp");
        const Bytes rgb32 = PictureBytes("rgb32_1x2.bmp");
        const auto row = [](const char* name, const Bytes& bytes) {
            QTest::newRow(name) << QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                              qsizetype(bytes.size()));
        };
        Bytes notBm = pal8;
        notBm[0] = 'X';
        row("not BM", notBm);
        row("JPEG contents", PictureBytes("colour_33x24.jpg"));
        row("file header only", Bytes(pal8.begin(), pal8.begin() + 14));
        row("core header form", With32(pal8, kHeaderSize, 12));
        row("header longer than the file", With32(pal8, kHeaderSize, 124));
        row("header size huge", With32(pal8, kHeaderSize, 0xFFFFFFF0));
        row("width 0", With32(pal8, kWidth, 0));
        row("height 0", With32(pal8, kHeight, 0));
        row("width negative", With32(pal8, kWidth, std::uint32_t(-3)));
        row("width huge", With32(rgb24, kWidth, 0x7FFFFFFF));
        row("height huge", With32(rgb24, kHeight, 0x7FFFFFFF));
        row("height most negative", With32(rgb24, kHeight, 0x80000000));
        row("area past the limit", With32(With32(rgb32, kWidth, 16384), kHeight, 16384));
        // Height 3 for a 1-wide 32-bit file needs 12 bytes of rows, but only 8 are stored.
        row("rows past the end", With32(rgb32, kHeight, 3));
        // Width 3 at 24 bits needs a 12-byte stride, so two rows take 24 bytes where 16 are
        // stored.
        row("stride past the end", With32(rgb24, kWidth, 3));
        row("bits 0", With16(pal8, kBits, 0));
        row("bits 2", With16(pal8, kBits, 2));
        row("bits 64", With16(pal8, kBits, 64));
        row("bits grown to 24 over an 8-bit file", With16(pal8, kBits, 24));
        row("8-bit runs on 24 bits", With32(rgb24, kCompression, 1));
        row("4-bit runs on 8 bits", With32(pal8, kCompression, 2));
        row("8-bit runs on 4 bits", With32(PictureBytes("pal4_5x3.bmp"), kCompression, 1));
        row("embedded JPEG", With32(rgb24, kCompression, 4));
        row("8-bit runs top-down", MakeBitmap(2, -1, 8, 1, 4, {2, 1, 0, 1}));
        row("8-bit runs, no data", MakeBitmap(2, 1, 8, 1, 4, {}));
        row("8-bit runs cut before the last row", MakeBitmap(2, 2, 8, 1, 4, {2, 1, 0, 0}));
        row("8-bit runs cut inside a code", MakeBitmap(2, 1, 8, 1, 4, {2}));
        row("jump cut short", MakeBitmap(2, 2, 8, 1, 4, {0, 2, 1}));
        // 0, 4 announces four copied pixels but only three bytes follow.
        row("8-bit pixels past the end", MakeBitmap(4, 1, 8, 1, 4, {0, 4, 1, 2, 3}));
        // Four copied nibbles need two bytes, and only one follows.
        row("4-bit pixels past the end", MakeBitmap(4, 1, 4, 2, 4, {0, 4, 0x12}));
        row("masks on 24 bits", With32(rgb24, kCompression, 3));
        row("masks past the end", Bytes(bf16.begin(), bf16.begin() + 60));
        row("more colours than 8 bits hold", With32(pal8, kColorsUsed, 257));
        row("colour table past the end", With32(pal8, kColorsUsed, 200));
        // 0x40000001 colours of 4 bytes each would wrap 32-bit arithmetic around to 4 bytes.
        row("colour count overflowing 32 bits", With32(rgb24, kColorsUsed, 0x40000001));
        row("colour count all ones", With32(rgb24, kColorsUsed, 0xFFFFFFFF));
        row("zero mask", With32(bf16, kMasks + 4, 0));
        row("broken mask", With32(bf16, kMasks, 0xF0F0));
        row("mask wider than the pixel", With32(bf16, kMasks, 0x1F0000));
    }
    // A good file is loaded first, so the checks show that a refused parse also clears the earlier
    // picture.
    void refusesLyingHeaders() {
        QFETCH(QByteArray, bytes);
        CBitmapFile bitmap;
        QVERIFY(ParseBitmapFile(PictureBytes("rgb24_2x2.bmp"), bitmap));
        QVERIFY(!ParseBitmapFile(Bytes(bytes.begin(), bytes.end()), bitmap));
        QVERIFY(!bitmap.IsLoaded());
        QVERIFY(bitmap.View().IsNull());
        QVERIFY(bitmap.Palette().empty());
        QCOMPARE(bitmap.Width(), 0);
        QCOMPARE(bitmap.Height(), 0);
    }

    // Every prefix, from 0 bytes up to one byte short, must be refused; the run-length files end
    // with codes whose loss leaves rows unfinished.
    void refusesEveryPrefix() {
        std::vector<std::pair<QString, Bytes>> files;
        for (const char* name : kValidFiles)
            files.emplace_back(name, PictureBytes(name));
        files.emplace_back("8-bit runs",
                           MakeBitmap(3, 2, 8, 1, 8, {3, 1, 0, 0, 0, 3, 4, 5, 6, 0, 0, 1}));
        files.emplace_back("4-bit runs",
                           MakeBitmap(3, 2, 4, 2, 16, {3, 0x12, 0, 0, 3, 0x45, 0, 1}));
        for (const auto& [name, whole] : files) {
            QVERIFY2(whole.size() > 54, qPrintable(name));
            for (std::size_t length = 0; length < whole.size(); ++length) {
                CBitmapFile bitmap;
                QVERIFY2(!ParseBitmapFile(Bytes(whole.begin(), whole.begin() + qsizetype(length)),
                                          bitmap),
                         qPrintable(QStringLiteral("%1 cut to %2").arg(name).arg(length)));
            }
        }
    }

    // Same cut-short check through the disk path, reusing one object; the final full write shows
    // the file itself is loadable.
    void refusesTruncatedFilesOnDisk() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Bytes whole = PictureBytes("pal4_5x3.bmp");
        const QString path = dir.filePath("cut.bmp");
        CBitmapFile bitmap;
        for (std::size_t length = 0; length < whole.size(); ++length) {
            WritePicture(path, Bytes(whole.begin(), whole.begin() + qsizetype(length)));
            QVERIFY2(!LoadBitmapFile(path.toStdString(), bitmap),
                     qPrintable(QString::number(length)));
        }
        WritePicture(path, whole);
        QVERIFY(LoadBitmapFile(path.toStdString(), bitmap));
    }

    // A missing file, a directory named like a bitmap, the sample named jpeg.bmp and an empty path
    // must all fail, each after a picture was loaded.
    void refusesWhatIsNoBitmapFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir("folder.bmp"));
        CBitmapFile bitmap;
        QVERIFY(LoadBitmapFile(PicturePath("pal8_3x2.bmp"), bitmap));
        for (const std::string& path :
             {dir.filePath("missing.bmp").toStdString(), dir.filePath("folder.bmp").toStdString(),
              PicturePath("jpeg.bmp"), std::string()}) {
            QVERIFY2(!LoadBitmapFile(path, bitmap), path.c_str());
            QVERIFY(!bitmap.IsLoaded()); // the previous picture is gone as well
        }
    }

    // Random damage to the headers and tables: whatever is accepted must be drawable
    // inside its own memory.
    void survivesDamagedHeaders() {
        QRandomGenerator random(20240611);
        // Boundary values for sizes, counts and offsets, written as whole 32-bit fields.
        const std::uint32_t extremes[] = {0,       1,   0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF,
                                          0x10000, 256, 257,        0x40000000, 16384,      16385};
        int accepted = 0;
        for (const char* name : kValidFiles) {
            const Bytes whole = PictureBytes(name);
            // Damage covers the file header, the largest 124-byte information header and 64 more
            // bytes, capped at the file size.
            const std::size_t headerEnd = std::min<std::size_t>(whole.size(), 14 + 124 + 64);
            for (int round = 0; round < 400; ++round) {
                Bytes bytes = whole;
                const int changes = 1 + random.bounded(3);
                for (int i = 0; i < changes; ++i) {
                    // Offsets run from 2 to headerEnd - 5, so the BM signature survives and a
                    // 32-bit write never runs past the end.
                    const std::size_t at = 2 + random.bounded(quint32(headerEnd - 2 - 4));
                    if (random.bounded(2) == 0)
                        bytes[at] = std::uint8_t(random.bounded(256));
                    else
                        bytes = With32(bytes, at,
                                       extremes[random.bounded(quint32(std::size(extremes)))]);
                }
                CBitmapFile bitmap;
                if (ParseBitmapFile(bytes, bitmap)) {
                    ++accepted;
                    CheckInvariants(bitmap);
                    if (QTest::currentTestFailed())
                        return;
                } else {
                    QVERIFY(!bitmap.IsLoaded());
                }
            }
        }
        // With up to three random changes per round, at least some damaged files still have to
        // parse and meet the invariants.
        QVERIFY(accepted > 0); // some harmless changes must still load
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestPictureBitmap)
#include "tst_picturebitmap.moc"
