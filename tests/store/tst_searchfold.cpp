/*
 * Checks the search folding used to match names, on three paths: FoldForSearch on UI strings,
 * AppendSearchFolded on store bytes in a given code page, and SearchFoldedUtf8 on typed text. Each
 * data row is checked twice, once as a QString and once as the UTF-8 bytes of the same text, so
 * the two paths must agree. The Windows-1252 test ties the byte path to TextCodec by folding every
 * single byte both directly and after the codec decodes it.
 */
#include "store/SearchFold.h"

#include <QTest>

namespace {

// AppendSearchFolded appends to out, so starting from an empty string yields only the folded
// bytes; the length comes from size() rather than from a terminating zero.
std::string Folded(const QByteArray& bytes, CodePage page) {
    std::string out;
    AppendSearchFolded(out, std::string_view(bytes.constData(), std::size_t(bytes.size())), page);
    return out;
}

} // namespace

class TestSearchFold : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs an input with the expected fold: case is lowered, marks and strokes are
    // dropped, and some letters become two (sharp s to ss, thorn to th), so the folded text can be
    // longer than the input; ideographs and emoji pass through unchanged.
    void folding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("ascii changes case only") << "Smith, John-Paul 42 (o'Neil)"
                                                 << "smith, john-paul 42 (o'neil)";
        QTest::newRow("diaeresis") << "Zo\u00eb"
                                   << "zoe";
        QTest::newRow("cedilla, capital") << "\u00c7EL\u0130K"
                                          << "celik";
        QTest::newRow("dotted capital I") << "\u0130stanbul"
                                          << "istanbul";
        QTest::newRow("dotless i") << "Ispar\u0131"
                                   << "ispari";
        QTest::newRow("stroke l") << "\u0141ukasz \u0142"
                                  << "lukasz l";
        QTest::newRow("slashed o") << "\u00d8st \u00f8"
                                   << "ost o";
        QTest::newRow("stroke d and eth") << "\u0110or\u0111e \u00d0\u00f0"
                                          << "dorde dd";
        QTest::newRow("sharp s") << "Stra\u00dfe STRA\u1e9eE"
                                 << "strasse strasse";
        QTest::newRow("ae and oe") << "\u00c6sop \u00e6 \u0152uvre \u0153"
                                   << "aesop ae oeuvre oe";
        QTest::newRow("thorn") << "\u00deor \u00fe"
                               << "thor th";
        QTest::newRow("h and t with stroke") << "\u0126\u0127\u0166\u0167"
                                             << "hhtt";
        QTest::newRow("slashed o with acute") << "\u01fe"
                                              << "o";
        QTest::newRow("combining mark typed apart") << "Zoe\u0308"
                                                    << "zoe";
        QTest::newRow("vietnamese") << "Nguy\u1ec5n \u0110\u1ee9c"
                                    << "nguyen duc";
        // The last capital sigma folds to the same small sigma as the others, so a match does not
        // depend on where in a word the letter stands; the accented upsilon also loses its mark.
        QTest::newRow("greek, final sigma") << "\u039f\u0394\u03a5\u03a3\u03a3\u0395\u038e\u03a3"
                                            << "\u03bf\u03b4\u03c5\u03c3\u03c3\u03b5\u03c5\u03c3";
        QTest::newRow("cyrillic") << "\u0401\u043b\u043a\u0430"
                                  << "\u0435\u043b\u043a\u0430";
        QTest::newRow("ideographs stay") << "\u592a\u90ce \u5c71\u7530"
                                         << "\u592a\u90ce \u5c71\u7530";
        QTest::newRow("full-width letters") << "\uff34\uff41\uff52\uff4f"
                                            << "taro";
        QTest::newRow("ligature") << "\ufb01sh"
                                  << "fish";
        QTest::newRow("hangul syllable") << "\ud55c"
                                         << "\u1112\u1161\u11ab";
        // Both characters are surrogate pairs in a QString; the second must be lowered as one code
        // point, not as two separate halves.
        QTest::newRow("beyond the basic plane") << "\U0001F600 \U00010400"
                                                << "\U0001F600 \U00010428";
        QTest::newRow("empty") << ""
                               << "";
    }
    // QTEST compares against the folded column directly; folded is fetched again to compare the
    // byte path's std::string, which fromStdString reads as UTF-8.
    void folding() {
        QFETCH(QString, text);
        QTEST(FoldForSearch(text), "folded");
        // Store bytes fold the same way.
        QFETCH(QString, folded);
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(QString::fromStdString(Folded(utf8, CodePage::Utf8)), folded);
    }

    // The literals are split because a hex escape would otherwise swallow the following letter,
    // since C, E and e are hex digits too.
    void windows1252BytesFoldAsTheirLetters() {
        // Zoë, Çelik, Straße, Øst, Œuvre, Škoda in Windows-1252.
        QCOMPARE(Folded("Zo\xeb \xc7"
                        "ELIK Stra\xdf"
                        "e \xd8st \x8cuvre \x8akoda",
                        CodePage::Windows1252),
                 std::string("zoe celik strasse ost oeuvre skoda"));
        // Every byte folds as the letter it stands for.
        const TextCodec codec(CodePage::Windows1252);
        // Byte 1 to 255 each folded alone must equal the fold of its decoded character, which
        // includes the 0x80 to 0x9F range where Windows-1252 differs from Latin-1.
        for (int b = 1; b < 256; ++b) {
            const std::string byte(1, char(b));
            QCOMPARE(QString::fromStdString(
                         Folded(QByteArray::fromStdString(byte), CodePage::Windows1252)),
                     FoldForSearch(codec.ToUi(byte)));
        }
    }

    void bytesThatAreNotUtf8StayAsTheyAre() {
        // The seven bytes hold a lone 0xFF, a lead byte 0xC3 followed by '(' instead of a
        // continuation, then a valid two-byte sequence; invalid bytes are copied unchanged without
        // swallowing the '(', while the ASCII and the valid sequence around them still fold.
        QCOMPARE(Folded(QByteArray("a\xff\xc3(B\xc3\xa9", 7), CodePage::Utf8),
                 std::string("a\xff\xc3(be"));
    }

    void typedTextKeepsTheStoresLineBreaks() {
        // Typed text has a bare newline while the store keeps CR LF; both forms come out as one CR
        // LF, so a typed search can match stored text across a line break.
        QCOMPARE(SearchFoldedUtf8(QStringLiteral("Back\nSOON")), std::string("back\r\nsoon"));
        QCOMPARE(SearchFoldedUtf8(QStringLiteral("Back\r\nS\u00d6\u00d6N")),
                 std::string("back\r\nsoon"));
    }
};

QTEST_GUILESS_MAIN(TestSearchFold)
#include "tst_searchfold.moc"
