/*
 * Checks the byte-level pieces of the store: strict UTF-8 validation and the code page guess built
 * on it, TextCodec conversion between store bytes and UI strings, and the Scramble shift. The
 * validity rows double as detection rows: any text that is not valid UTF-8 is expected to be read
 * as Windows-1252. Scramble is checked on printable and non-printable bytes, on wrap-around and on
 * shifts far larger than its range.
 */
#include "store/Scramble.h"
#include "store/TextCodec.h"

#include <QTest>

class TestTextCodec : public QObject {
    Q_OBJECT

private slots:
    void utf8Validity_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray("plain text\r\n") << true;
        QTest::newRow("two-byte") << QByteArray("M\xc3\xbcller") << true;
        QTest::newRow("four-byte") << QByteArray("\xf0\x9f\x98\x80") << true;
        QTest::newRow("cp1252 umlaut") << QByteArray("M\xfcller") << false;
        // Overlong forms, UTF-16 surrogates and code points above U+10FFFF are all rejected, so a
        // well-formed lead and continuation byte pattern is not enough to pass.
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        QTest::newRow("cut short") << QByteArray("ab\xe2\x82") << false;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("lone continuation") << QByteArray("\x80") << false;
    }
    void utf8Validity() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(IsValidUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size()))),
                 valid);
        QCOMPARE(DetectCodePage(std::string_view(bytes.constData(), std::size_t(bytes.size()))),
                 valid ? CodePage::Utf8 : CodePage::Windows1252);
    }

    void windows1252RoundTripsEveryByte() {
        const TextCodec codec(CodePage::Windows1252);
        std::string all;
        // Filling from 0x20 puts byte b at index b - 0x20 of the decoded text: 0x80 is at index
        // 0x60 and 0xE9 at 0xC9.
        for (int b = 0x20; b < 0x100; ++b)
            all += char(b);
        const QString text = codec.ToUi(all);
        QCOMPARE(text.at(0x80 - 0x20), QChar(0x20AC)); // the euro sign
        QCOMPARE(text.at(0xE9 - 0x20), QChar(0xE9));
        // All 224 bytes must come back exactly as they went in.
        QCOMPARE(codec.FromUi(text), all);
        // A character with no Windows-1252 byte turns into a single '?'.
        QCOMPARE(codec.FromUi(QStringLiteral("\u4e2d")), std::string("?"));
    }

    void lineBreaksConvertAtTheEdge() {
        for (const CodePage page : {CodePage::Utf8, CodePage::Windows1252}) {
            const TextCodec codec(page);
            QCOMPARE(codec.ToUi("one\r\ntwo"), QStringLiteral("one\ntwo"));
            QCOMPARE(codec.FromUi(QStringLiteral("one\ntwo")), std::string("one\r\ntwo"));
            // An existing CR LF is kept as it is on the way out, not doubled to CR CR LF.
            QCOMPARE(codec.FromUi(QStringLiteral("one\r\ntwo")), std::string("one\r\ntwo"));
        }
        // A default-constructed codec encodes as UTF-8, as the expected bytes show.
        const TextCodec utf8;
        QCOMPARE(utf8.FromUi(QStringLiteral("Gr\u00fc\u00dfe")), std::string("Gr\xc3\xbc\xc3\x9f"
                                                                             "e"));
    }

    void scrambleRoundTrips_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("letters digits blanks") << QByteArray("Secret 123 ~!");
        QTest::newRow("edges") << QByteArray(" ~");
        QTest::newRow("outside the range") << QByteArray("\x01\x7f\xe9\n");
        QTest::newRow("empty") << QByteArray();
    }
    void scrambleRoundTrips() {
        QFETCH(QByteArray, text);
        std::string scrambled = text.toStdString();
        Scramble(scrambled, kPasswordShift);
        // Only bytes 32 to 126 may change; every other byte, such as a control character, 0x7F or
        // 0xE9, must stay as it is.
        for (std::size_t i = 0; i < scrambled.size(); ++i) {
            // The unsigned cast keeps 0xE9 at 233 rather than a negative char, so it falls in the
            // unchanged branch.
            const auto c = static_cast<unsigned char>(text[qsizetype(i)]);
            if (c >= 32 && c <= 126)
                QVERIFY(scrambled[i] != char(c));
            else
                QCOMPARE(scrambled[i], char(c));
        }
        // Shifting by the negated amount must restore the original text.
        Scramble(scrambled, -kPasswordShift);
        QCOMPARE(scrambled, text.toStdString());
    }

    void scrambleWrapsAndReducesLargeShifts() {
        std::string text = "~";
        // The shifted range holds 95 characters, 32 to 126, so '~' plus one wraps to the blank.
        Scramble(text, 1);
        QCOMPARE(text, std::string(" "));
        text = "a";
        // -285 is three full turns of 95, leaving 'a' where it was.
        Scramble(text, -95 * 3);
        QCOMPARE(text, std::string("a"));
        text = "a";
        // INT_MIN cannot be negated without overflow; INT_MIN % 95 is -3 in C++, so the second
        // call shifts by 3, and 'a' returns only if the first shift was reduced to its remainder
        // first.
        Scramble(text, std::numeric_limits<int>::min());
        Scramble(text, -(std::numeric_limits<int>::min() % 95));
        QCOMPARE(text, std::string("a"));
    }
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
