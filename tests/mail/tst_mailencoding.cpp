/*
 * Checks the mail encoders against fixed rows and against reference output. Line-wrapped base64 is
 * compared with Qt's own encoder at every size up to 400 bytes. Quoted-printable output is checked
 * with exact rows and with random text, and line-end normalising, dot-stuffing and short names
 * with exact rows. The attachment tests write a file to a temporary folder, load it into
 * CEncodedAttachment and drain it with AllEncoded; the joined pieces must equal ReferenceBase64 of
 * the written bytes and have the length EncodedLength gave at load. Later rows change the file
 * between loading and reading, or make a load fail, and check that nothing stale is left to send.
 */
#include "TestFiles.h"
#include "mail/Base64.h"
#include "mail/EncodedAttachment.h"
#include "mail/QuotedPrintable.h"
#include "mail/WireText.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using orvtest::DescribeDifference;

namespace {

// Copies every byte, NULs included, since the length is passed rather than found by a terminator.
std::string Bytes(const QByteArray& bytes) {
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Deterministic test bytes: byte i is (i*37+11) & 0xff, so 0 gives 11, 1 gives 48 and 7 gives 270
// & 255 = 14. As 37 is odd, the first 256 bytes are all different values, so zero and high bytes
// both occur.
std::string Counting(int size) {
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes += char((i * 37 + 11) & 0xff);
    return bytes;
}

// Qt's encoder cut into lines of 76, as attachments carry it.
std::string ReferenceBase64(const std::string& bytes) {
    const QByteArray plain =
        QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64(QByteArray::Base64Encoding);
    std::string out;
    // Each 76-character line holds 57 input bytes, and mid clips the last line. So 58 bytes give
    // 80 characters, written as lines of 76 and 4.
    for (qsizetype at = 0; at < plain.size(); at += 76)
        out += Bytes(plain.mid(at, 76)) + "\r\n";
    // A full last line (or no line at all) is followed by an empty one.
    if (plain.size() % 76 == 0)
        out += "\r\n";
    return out;
}

// Everything the attachment gives, in pieces of at most max bytes; nothing when a
// piece fails or comes short before the end.
std::optional<std::string> AllEncoded(CEncodedAttachment& attachment, std::size_t max) {
    // Pieces are appended in order; a wrong, repeated or missing piece shows as a difference from
    // the reference text.
    std::string all;
    std::string_view piece;
    do {
        if (!attachment.NextEncoded(max, piece) || piece.size() > max)
            return std::nullopt;
        // Only the end may be short: a piece under max must bring the total exactly to
        // EncodedLength. The closing empty piece meets this check too, so a total that stops short
        // of the announced length, or passes it, is refused.
        if (piece.size() < max && all.size() + piece.size() != attachment.EncodedLength())
            return std::nullopt;
        all += piece;
    } while (!piece.empty());
    return all;
}

// Splits on CR LF only. Text after the last break, even empty, is a line of its own, so "a\r\n"
// gives "a" and "", and empty text gives one empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

} // namespace

// Qt Test runs each private slot as a test; a slot named x_data supplies the rows that QFETCH
// reads in slot x.
class TestMailEncoding : public QObject {
    Q_OBJECT

private slots:
    void base64_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // Even no input ends in a line break, like ReferenceBase64, which adds one when the
        // encoded text is empty or fills its last line.
        QTest::newRow("no bytes: a lone line break") << QByteArray() << QByteArray("\r\n");
        QTest::newRow("one byte") << QByteArray("M") << QByteArray("TQ==\r\n");
        QTest::newRow("two bytes") << QByteArray("Ma") << QByteArray("TWE=\r\n");
        QTest::newRow("three bytes") << QByteArray("Man") << QByteArray("TWFu\r\n");
        QTest::newRow("high bytes") << QByteArray("\xff\xfe\x00", 3) << QByteArray("//4A\r\n");
        // 57 bytes encode to exactly 76 characters, one full line, so an empty line follows it.
        const QByteArray full57 = QByteArray::fromStdString(Counting(57));
        QTest::newRow("57 bytes fill one line, then an empty line")
            << full57 << full57.toBase64() + "\r\n\r\n";
        const QByteArray bytes58 = QByteArray::fromStdString(Counting(58));
        QTest::newRow("58 bytes spill 4 characters onto a second line")
            << bytes58
            << bytes58.left(57).toBase64() + "\r\n" + bytes58.mid(57).toBase64() + "\r\n";
        const QByteArray bytes56 = QByteArray::fromStdString(Counting(56));
        // 56 bytes take 19 groups of four, the last one padded, again exactly 76 characters.
        QTest::newRow("56 bytes: the padded group ends a full line")
            << bytes56 << bytes56.toBase64() + "\r\n\r\n";
    }

    void base64() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const std::string encoded = EncodeBase64Lines(Bytes(input));
        COMPARE_BYTES(encoded, Bytes(expected));
        // The size formula must match the real output: for 58 bytes that is 80 characters plus two
        // line breaks, 84.
        QCOMPARE(EncodedBase64Size(std::size_t(input.size())), encoded.size());
    }

    // Every size up to several lines, against Qt's encoder and the size formula the
    // buffer is allocated by.
    void base64AgreesWithQtAtEverySize() {
        // 400 bytes pass seven full lines (399 bytes), so every remainder mod 3 meets every place
        // a line can end.
        for (int size = 0; size <= 400; ++size) {
            const std::string bytes = Counting(size);
            const std::string encoded = EncodeBase64Lines(bytes);
            QVERIFY2(encoded == ReferenceBase64(bytes), qPrintable(QString::number(size)));
            QCOMPARE(EncodedBase64Size(std::size_t(size)), encoded.size());
        }
    }

    void quotedPrintable_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        // 73 to 76 characters sit just below and at the 76-character limit, where soft breaks are
        // decided.
        const QByteArray a73(73, 'a'), a74(74, 'a'), a75(75, 'a'), a76(76, 'a');
        QTest::newRow("plain text stays")
            << QByteArray("Hello, world!") << QByteArray("Hello, world!");
        QTest::newRow("equals sign") << QByteArray("a=b") << QByteArray("a=3Db");
        QTest::newRow("non-ASCII bytes") << QByteArray("caf\xc3\xa9") << QByteArray("caf=C3=A9");
        QTest::newRow("control byte") << QByteArray("a\x01z") << QByteArray("a=01z");
        QTest::newRow("blank inside a line stays") << QByteArray("a b\tc") << QByteArray("a b\tc");
        QTest::newRow("trailing blank before a break")
            << QByteArray("end \r\nnext") << QByteArray("end=20\r\nnext");
        QTest::newRow("trailing tab at the very end")
            << QByteArray("tab\t") << QByteArray("tab=09");
        QTest::newRow("hard breaks and empty lines stay")
            << QByteArray("one\r\n\r\nthree\r\n") << QByteArray("one\r\n\r\nthree\r\n");
        QTest::newRow("76 characters fit on one line") << a76 << a76;
        // A soft-broken line holds at most 75 characters plus its "=", so 77 characters split as
        // 75 and 2.
        QTest::newRow("77 characters get a soft break") << a76 + "a" << a75 + "=\r\n" + "aa";
        QTest::newRow("an escape is never split by a soft break")
            << a74 + "\xc3\xa9" << a74 + "=\r\n=C3=A9";
        // The last line needs no "=", so 73 + 3 = 76 fits.
        QTest::newRow("an escape may end a full line") << a73 + "\xc3" << a73 + "=C3";
        QTest::newRow("a trailing blank that does not fit moves on")
            << a75 + " " << a75 + "=\r\n=20";
        QTest::newRow("a blank before the last character stays literal")
            << a74 + " b" << a74 + " b";
        QTest::newRow("each source line wraps on its own")
            << a76 + "a\r\n" + a76 << a75 + "=\r\naa\r\n" + a76;
        QTest::newRow("a leading full stop stays for dot-stuffing")
            << QByteArray(".") << QByteArray(".");
    }

    void quotedPrintable() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        COMPARE_BYTES(EncodeQuotedPrintable(Bytes(text)), Bytes(expected));
    }

    // Whatever the bytes, no encoded line is longer than 76 characters, none ends in
    // a blank, and only "=" and the safe printable bytes appear.
    void quotedPrintableLinesStayWithinLimits() {
        // A fixed seed gives every run the same text, so a failure can be replayed.
        QRandomGenerator random(2045);
        for (int round = 0; round < 200; ++round) {
            std::string text;
            const int lines = random.bounded(1, 6);
            for (int line = 0; line < lines; ++line) {
                if (line > 0)
                    text += "\r\n";
                const int length = random.bounded(0, 300);
                for (int i = 0; i < length; ++i) {
                    // Six draws in ten are printable ASCII and two in ten are blanks, which makes
                    // trailing blanks common. The last two in ten are any byte, CR and LF
                    // included.
                    const int kind = random.bounded(10);
                    text += kind < 6   ? char(random.bounded(32, 127))
                            : kind < 8 ? ' '
                                       : char(random.bounded(256));
                }
            }
            // Stray CR and LF bytes are first made into CR LF pairs, since Lines splits only on
            // those.
            const std::string encoded = EncodeQuotedPrintable(NormalizeLineEnds(text));
            for (const std::string& line : Lines(encoded)) {
                QVERIFY2(line.size() <= 76, line.c_str());
                QVERIFY(line.empty() || (line.back() != ' ' && line.back() != '\t'));
                for (const char c : line)
                    QVERIFY(c == ' ' || c == '\t' || (c >= 33 && c <= 126));
            }
        }
    }

    void normalizeLineEnds_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("CR LF stays") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
        QTest::newRow("lone LF from a text widget")
            << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
        QTest::newRow("LF before CR LF") << QByteArray("a\n\r\nb") << QByteArray("a\r\n\r\nb");
        QTest::newRow("CR before CR LF") << QByteArray("a\r\r\nb") << QByteArray("a\r\n\r\nb");
        // LF and CR here do not form a pair, so each becomes its own CR LF.
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void normalizeLineEnds() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        COMPARE_BYTES(NormalizeLineEnds(Bytes(text)), Bytes(expected));
    }

    void dotStuff_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        // A dot is doubled only where a line begins: at the start of the text or just after CR LF.
        QTest::newRow("body starts with a dot") << QByteArray(".start") << QByteArray("..start");
        QTest::newRow("a line that is a lone dot")
            << QByteArray("a\r\n.\r\nb") << QByteArray("a\r\n..\r\nb");
        // A line of two dots gains one more dot; it is not doubled.
        QTest::newRow("two dots get a third") << QByteArray("x\r\n..") << QByteArray("x\r\n...");
        QTest::newRow("dots inside a line stay") << QByteArray("a.b. c.") << QByteArray("a.b. c.");
        QTest::newRow("dot after the last break") << QByteArray("x\r\n.") << QByteArray("x\r\n..");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void dotStuff() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        COMPARE_BYTES(DotStuff(Bytes(text)), Bytes(expected));
    }

    void shortName_data() {
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QByteArray>("expected");
        // The rows keep a name of up to 10 characters with no blank. Otherwise they join the
        // trimmed name's first 7 and last 4 characters, both clipped to its length. So "quarterly
        // report.doc" gives "quarter" + ".doc", and 11 characters give the name back whole.
        QTest::newRow("10 bytes, no blank: unchanged")
            << QByteArray("report.txt") << QByteArray("report.txt");
        QTest::newRow("short name") << QByteArray("a.c") << QByteArray("a.c");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("a blank: first 7 and last 4")
            << QByteArray("quarterly report.doc") << QByteArray("quarter.doc");
        QTest::newRow("12 bytes, no blank")
            << QByteArray("minutes.html") << QByteArray("minuteshtml");
        QTest::newRow("11 bytes, no blank: pieces meet")
            << QByteArray("abcdefghijk") << QByteArray("abcdefghijk");
        QTest::newRow("short with a blank: pieces overlap")
            << QByteArray("a b.txt") << QByteArray("a b.txt.txt");
        // The blanks make it shortened, and trimmed it has 2 characters, so both pieces are the
        // whole name.
        QTest::newRow("shorter than 4 after trimming") << QByteArray(" ab ") << QByteArray("abab");
        QTest::newRow("surrounding blanks trimmed first")
            << QByteArray("  spaced.txt ") << QByteArray("spaced..txt");
        // Counted in characters: a name is never cut inside a UTF-8 sequence.
        QTest::newRow("non-ASCII with a blank")
            << QByteArray("Notiz \xc3\xa4 lang.txt") << QByteArray("Notiz \xc3\xa4.txt");
        QTest::newRow("10 characters, more bytes: unchanged")
            << QByteArray("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f"
                          "12.txt")
            << QByteArray("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f"
                          "12.txt");
    }

    void shortName() {
        QFETCH(QByteArray, fileName);
        QFETCH(QByteArray, expected);
        QCOMPARE(QByteArray::fromStdString(ShortName(Bytes(fileName))), expected);
    }

    void attachmentLoadsAndEncodesFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::string content;
        // The content differs per run; the reference is computed from the same bytes, so any
        // content must pass.
        for (int i = 0; i < 5000; ++i)
            content += char(QRandomGenerator::global()->bounded(256));
        const QString path = dir.filePath(QStringLiteral("quarterly report.bin"));
        orvtest::WriteBytes(path, content);

        CEncodedAttachment attachment;
        QVERIFY(attachment.LoadFromFile(path));
        QCOMPARE(QByteArray::fromStdString(attachment.FileName()),
                 QByteArray("quarterly report.bin"));
        // The attachment's short name follows the same rule as ShortName: "quarter" plus ".bin".
        QCOMPARE(QByteArray::fromStdString(attachment.ShortName()), QByteArray("quarter.bin"));
        QCOMPARE(attachment.EncodedLength(), EncodedBase64Size(content.size()));
        COMPARE_BYTES(AllEncoded(attachment, 2048).value_or("failed"), ReferenceBase64(content));

        // After Release, an EncodedLength of 0 shows nothing loaded is left to send.
        attachment.Release();
        QCOMPARE(attachment.EncodedLength(), std::size_t(0));
    }

    // The file is read a block at a time as pieces are taken: at the block edges,
    // and with pieces smaller and bigger than a block, the pieces joined are the
    // whole file's text, every one full but the last.
    void attachmentEncodesInPieces_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("piece");
        // Rows sit at the edges of the attachment's read block, so a block read twice or skipped
        // changes the text.
        const int block = int(CEncodedAttachment::kReadBlock);
        QTest::newRow("empty file") << 0 << 2048;
        QTest::newRow("one byte") << 1 << 2048;
        QTest::newRow("one full line") << 57 << 2048;
        QTest::newRow("a block less one byte") << block - 1 << 2048;
        QTest::newRow("one block") << block << 2048;
        QTest::newRow("a block and one byte") << block + 1 << 2048;
        // With pieces of 1, every piece is full, so only the closing empty piece checks the total.
        QTest::newRow("blocks and a short line, byte by byte") << 2 * block + 56 << 1;
        // Each piece asks for more text than one block of the file yields, so a single piece spans
        // several reads.
        QTest::newRow("pieces of several blocks") << 5 * block + 2 << 3 * block;
        QTest::newRow("pieces across block edges") << 3 * block + 5 << 1000;
    }

    void attachmentEncodesInPieces() {
        QFETCH(int, size);
        QFETCH(int, piece);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Random, so that a block given twice or out of order shows.
        const std::string content = orvtest::RandomBytes(std::size_t(size), quint32(size));
        const QString path = dir.filePath(QStringLiteral("data.bin"));
        orvtest::WriteBytes(path, content);

        CEncodedAttachment attachment;
        QVERIFY(attachment.LoadFromFile(path));
        QCOMPARE(attachment.EncodedLength(), EncodedBase64Size(content.size()));
        const std::optional<std::string> encoded = AllEncoded(attachment, std::size_t(piece));
        QVERIFY(encoded);
        COMPARE_BYTES(*encoded, ReferenceBase64(content));
        std::string_view after;
        // Asking again after the end still succeeds and gives an empty piece, so the end stays
        // reached.
        QVERIFY(attachment.NextEncoded(2048, after));
        QVERIFY(after.empty());
    }

    // The file is held open from loading on: removed, it is still sent whole; grown,
    // it is sent as big as it was; cut shorter, what was loaded cannot be sent, and
    // the failure says so instead of giving a short text.
    void attachmentFileChangedAfterLoading_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("readable");
        QTest::newRow("removed") << QStringLiteral("remove") << true;
        QTest::newRow("grown") << QStringLiteral("grow") << true;
        QTest::newRow("emptied") << QStringLiteral("empty") << false;
        QTest::newRow("cut in its second block") << QStringLiteral("cut") << false;
    }

    void attachmentFileChangedAfterLoading() {
        QFETCH(QString, change);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::size_t block = CEncodedAttachment::kReadBlock;
        // Three blocks and 7 bytes, so a cut to block + 9 bytes lands inside the second block.
        const std::string content = orvtest::RandomBytes(3 * block + 7, 5);
        const QString path = dir.filePath(QStringLiteral("data.bin"));
        orvtest::WriteBytes(path, content);
        CEncodedAttachment attachment;
        QVERIFY(attachment.LoadFromFile(path));

        if (change == QStringLiteral("remove")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QStringLiteral("grow")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write("more") == 4);
        } else {
            QVERIFY(QFile::resize(path, change == QStringLiteral("empty") ? 0 : qint64(block + 9)));
        }
        const std::optional<std::string> encoded = AllEncoded(attachment, 2048);
        // Growing or removing the file must leave the loaded size intact. Emptying or cutting it
        // must fail the read.
        QCOMPARE(bool(encoded), readable);
        if (readable)
            COMPARE_BYTES(*encoded, ReferenceBase64(content));
        else
            QCOMPARE(attachment.EncodedLength(), std::size_t(0));
    }

    void attachmentThatCannotBeReadIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << QStringLiteral("missing.txt");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("unreadable file") << QStringLiteral("secret.txt");
    }

    void attachmentThatCannotBeReadIsRefused() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const QString secret = dir.filePath(QStringLiteral("secret.txt"));
        orvtest::WriteBytes(secret, "hidden");
        // With every permission cleared, an ordinary user cannot open the file; the check below
        // skips the row when the open still succeeds.
        QFile::setPermissions(secret, QFileDevice::Permissions());
        if (name == QStringLiteral("secret.txt") && QFile(secret).open(QIODevice::ReadOnly))
            QSKIP("running as a user who can read any file");

        // A previous load must not survive a failed one.
        const QString good = dir.filePath(QStringLiteral("good.txt"));
        orvtest::WriteBytes(good, "good");
        CEncodedAttachment attachment;
        QVERIFY(attachment.LoadFromFile(good));
        // A missing name, a folder and an unreadable file must each fail, and the earlier good
        // load must be gone too.
        QVERIFY(!attachment.LoadFromFile(dir.filePath(name)));
        QCOMPARE(attachment.EncodedLength(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestMailEncoding)
#include "tst_mailencoding.moc"
