/*
 * Tests the import side of delimited files. FormatOfPath and FormatOfText choose comma or tab,
 * DecodeFileText turns file bytes into UTF-8 text, CRecords splits text into records and values in
 * the book's code page, and CImportSession maps columns and imports into a group store. ReadAll
 * flattens a CRecords into nested lists for comparison. ImportAnything runs a whole import on
 * arbitrary bytes, from every prefix of the sample files and from randomly changed copies, and
 * checks what must hold whatever the input.
 */
#include "StoreBuilders.h"
#include "TestFiles.h"
#include "exchange/DelimitedReader.h"
#include "exchange/ImportSession.h"
#include "store/DataFileFormat.h"

#include <QTest>

using namespace orvtest;
using exchange::ImportFormat;

// Registered so these enums can be QTest data columns.
Q_DECLARE_METATYPE(exchange::ImportFormat)
Q_DECLARE_METATYPE(CodePage)

namespace {

using Records = QList<QStringList>;

// Each record keeps only its own Width(record) values, so a short record stays short: in
// widestRecord's text, "g" would give one value, not four.
Records ReadAll(const std::string& text, ImportFormat format, CodePage book = CodePage::Utf8) {
    const exchange::CRecords read(text, format, book);
    Records records;
    for (int record = 0; record < read.Count(); ++record) {
        QStringList values;
        for (int column = 0; column < read.Width(record); ++column)
            values << QString::fromStdString(std::string(read.Value(record, column)));
        records << values;
    }
    return records;
}

// Files read from the test data folder under exchange/.
const QStringList kSamples{"quoted.csv", "tabbed.txt", "plain.csv"};

std::string Sample(const QString& name) {
    return ReadBytes(DataPath("exchange/" + name));
}

// Sample files with bytes changed at random, many of them ones the reading gives a
// meaning to.
std::vector<std::string> MutatedSamples(int count) {
    std::vector<std::string> samples;
    for (const auto& name : kSamples)
        samples.push_back(Sample(name));
    // The byte list puts quotes, commas, tabs, LF and CR, the bytes that splitting records reacts
    // to, among the replacements.
    return orvtest::MutatedCopies(samples, count, "\"\"\",,,\t\t\n\n\r\r\x01\x05\x1a\xc3\xa9\xff",
                                  15);
}

// Imports bytes as a file of that name into a group that already holds two entries
// and checks what must hold for any bytes: the earlier entries stay, behind one new
// entry per record, all in the group, with no byte the data file reserves; every
// sample position lists without fault.
void ImportAnything(const std::string& bytes, const QString& path, const QString& what) {
    // The session picks its format from the path's extension, so the same bytes are imported once
    // as comma and once as tab by the callers.
    exchange::CImportSession session(path, bytes, CodePage::Utf8);
    // Everything mapped, so every value goes somewhere.
    for (int column = 0; column < session.ColumnCount() && column < exchange::kNoField; ++column)
        QVERIFY2(!session.Choose(column, column), qPrintable(what));
    for (int line = 0; line <= session.RecordCount(); line += 1 + line / 3)
        session.SampleLines(line);
    (void)session.FirstRecordLines();

    CGroupStore store;
    // Three groups, so the import targets a group that is neither the first nor alone.
    store.Reset(3);
    store.SetGroupName(2, "Imported");
    Append(store.Group(2), Person("Kept", "One"));
    Append(store.Group(2), Person("Kept", "Two"));
    const exchange::CImportResult result = session.ImportInto(store, 2);
    const CGroupList& list = store.Group(2);
    // Positions are 1-based, so with 3 imported the count is 5 and the kept entries sit at 4 and
    // 5, behind the new ones at 1 to 3.
    QVERIFY2(list.GetCount() == result.imported + 2, qPrintable(what));
    QVERIFY2(*list.EntryAt(list.GetCount() - 1) == Person("Kept", "One"), qPrintable(what));
    QVERIFY2(*list.EntryAt(list.GetCount()) == Person("Kept", "Two"), qPrintable(what));
    for (int pos = 1; pos <= result.imported; ++pos) {
        const CEntry& entry = *list.EntryAt(pos);
        QVERIFY2(entry.GetGroupName() == "Imported", qPrintable(what));
        for (int f = 0; f < CEntry::kFieldCount; ++f) {
            // Every field of every new entry is checked byte by byte against what the data file
            // reserves.
            for (const char byte : entry.Get(CEntry::Field(f)))
                QVERIFY2(!datafile::IsReservedByte(byte), qPrintable(what));
        }
    }
}

} // namespace

class TestDelimitedReader : public QObject {
    Q_OBJECT

private slots:
    // The expected rules: the extension is matched without regard to case, only the file name
    // counts and not its folder, and a known marker inside the name counts. When two appear, as in
    // a.tab.csv, the last one decides.
    void formatOfPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ImportFormat>("format");
        QTest::newRow("csv") << "/t/a.csv" << ImportFormat::Comma;
        QTest::newRow("txt") << "/t/a.txt" << ImportFormat::Tab;
        QTest::newRow("tab") << "/t/a.tab" << ImportFormat::Tab;
        QTest::newRow("upper case") << "/t/A.CSV" << ImportFormat::Comma;
        QTest::newRow("no extension") << "/t/list" << ImportFormat::None;
        QTest::newRow("inside the name") << "/t/a.csv.bak" << ImportFormat::Comma;
        QTest::newRow("csv folder, txt file") << "/t/x.csv/a.txt" << ImportFormat::Tab;
        QTest::newRow("txt folder, csv file") << "/t/x.txt/a.csv" << ImportFormat::Comma;
        QTest::newRow("both in the name, last wins") << "/t/a.tab.csv" << ImportFormat::Comma;
    }
    void formatOfPath() {
        QFETCH(QString, path);
        QFETCH(ImportFormat, format);
        QCOMPARE(exchange::FormatOfPath(path), format);
    }

    // A file whose name says nothing is read as its first line looks.
    void formatOfText() {
        // Only the first line is looked at, and a tab there wins over a comma; a tab on a later
        // line or inside quotes does not count, and empty text is read as comma.
        QCOMPARE(exchange::FormatOfText("a\tb,c\nd,e"), ImportFormat::Tab);
        QCOMPARE(exchange::FormatOfText("a,b\n\t"), ImportFormat::Comma);
        QCOMPARE(exchange::FormatOfText("\"a\tb\",c\n"), ImportFormat::Comma);
        QCOMPARE(exchange::FormatOfText(""), ImportFormat::Comma);
    }

    // DecodeFileText rewrites the string in place as UTF-8 and returns whether the bytes are text
    // at all.
    void decodeFileText_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("isText");
        const QString sample = QStringLiteral("Zo\u00eb,\u00d8deg\u00e5rd\r\n");
        // Builds UTF-16 by hand, each character split into its low and high byte in the chosen
        // order, with an optional byte-order mark in front.
        const auto utf16 = [&](bool little, bool mark) {
            QByteArray bytes;
            if (mark)
                bytes += little ? "\xFF\xFE" : "\xFE\xFF";
            for (const QChar ch : sample) {
                const char lo = char(ch.unicode() & 0xFF), hi = char(ch.unicode() >> 8);
                bytes += little ? QByteArray{&lo, 1} + QByteArray{&hi, 1}
                                : QByteArray{&hi, 1} + QByteArray{&lo, 1};
            }
            return bytes;
        };
        QTest::newRow("plain") << QByteArray("a,b") << QByteArray("a,b") << true;
        QTest::newRow("utf-8 mark dropped") << QByteArray("\xEF\xBB\xBF"
                                                          "Company,x")
                                            << QByteArray("Company,x") << true;
        QTest::newRow("utf-16 le") << utf16(true, true) << sample.toUtf8() << true;
        QTest::newRow("utf-16 be") << utf16(false, true) << sample.toUtf8() << true;
        // Without a mark the bytes are still recognised as little-endian UTF-16.
        QTest::newRow("utf-16 le without its mark")
            << utf16(true, false) << sample.toUtf8() << true;
        // The explicit length keeps the nul inside the array; the text column is not compared when
        // the result is false.
        QTest::newRow("a stray nul is no text")
            << QByteArray("abc\0def,ghij", 12) << QByteArray() << false;
    }
    void decodeFileText() {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, text);
        QFETCH(bool, isText);
        std::string bytes = raw.toStdString();
        QCOMPARE(exchange::DecodeFileText(bytes), isText);
        if (isText)
            COMPARE_BYTES(bytes, text.toStdString());
    }

    // What spreadsheets write (RFC 4180) and what Orvanta wrote before it quoted
    // anything, with the exact values the book gets.
    void records_data() {
        QTest::addColumn<ImportFormat>("format");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Records>("records");
        const auto comma = ImportFormat::Comma;
        const auto tab = ImportFormat::Tab;
        QTest::newRow("quoted comma")
            << comma << QByteArray("\"Widgets, Inc.\",x\r\n") << Records{{"Widgets, Inc.", "x"}};
        QTest::newRow("doubled quote")
            << comma << QByteArray("\"Anna \"\"Nan\"\"\",b\n") << Records{{"Anna \"Nan\"", "b"}};
        QTest::newRow("only a quote") << comma << QByteArray("\"\"\"\"\n") << Records{{"\""}};
        // A bare LF inside a quoted cell is stored as CR LF.
        QTest::newRow("line break in a quoted cell")
            << comma << QByteArray("\"one\ntwo\",y\r\nnext,z\r\n")
            << Records{{"one\r\ntwo", "y"}, {"next", "z"}};
        QTest::newRow("crlf in a quoted cell")
            << comma << QByteArray("\"one\r\ntwo\"\r\n") << Records{{"one\r\ntwo"}};
        // An earlier export doubled CR before a note's CR LF; reading turns CR CR LF back into a
        // single CR LF.
        QTest::newRow("an old export's note")
            << comma << QByteArray("\"x\",\"one\r\r\ntwo\"\r\n") << Records{{"x", "one\r\ntwo"}};
        QTest::newRow("plain and quoted mixed")
            << comma << QByteArray("a,\"b,c\",d\n") << Records{{"a", "b,c", "d"}};
        QTest::newRow("quote inside a plain value is a quote")
            << comma << QByteArray("12 \"Mill\",b\n") << Records{{"12 \"Mill\"", "b"}};
        QTest::newRow("comma at the end gives an empty value")
            << comma << QByteArray("a,b,\n") << Records{{"a", "b", ""}};
        // A blank line and a line of only commas both give no record.
        QTest::newRow("empty lines are no records")
            << comma << QByteArray("a\n\n,,\r\nb") << Records{{"a"}, {"b"}};
        QTest::newRow("lone cr ends a record")
            << comma << QByteArray("a,b\rc,d\r") << Records{{"a", "b"}, {"c", "d"}};
        // A quote that is not followed by a separator stays in the value, and the next column is
        // still found at the comma.
        QTest::newRow("stray quote stays, nothing shifts")
            << comma << QByteArray("\"The \"Old\xe2\x80\x98Mill\",\"City\"\n")
            << Records{{"The \"Old\xe2\x80\x98Mill", "City"}};
        QTest::newRow("tab") << tab << QByteArray("a\tb\nc\td\n")
                             << Records{{"a", "b"}, {"c", "d"}};
        QTest::newRow("tab, empty inside and at the end")
            << tab << QByteArray("a\t\tb\t\n") << Records{{"a", "", "b", ""}};
        QTest::newRow("tab with a quoted line break and tab")
            << tab << QByteArray("x\t\"one\r\ntwo\tthree\"\r\ny\t\"\"\"q\"\r\n")
            << Records{{"x", "one\r\ntwo\tthree"}, {"y", "\"q"}};
        // In tab text an unquoted CR CR LF is kept inside the value as a line break rather than
        // ending the record; the trailing tab on the next line gives an empty value.
        QTest::newRow("an old tab export's note") << tab << QByteArray("x\tone\r\r\ntwo\r\ny\t\r\n")
                                                  << Records{{"x", "one\r\ntwo"}, {"y", ""}};
        // The bytes the data file reserves are removed from the values and do not split them.
        QTest::newRow("reserved bytes left out") << comma
                                                 << QByteArray("A\x05"
                                                               "b,\x1a"
                                                               "c\n")
                                                 << Records{{"Ab", "c"}};
    }
    void records() {
        QFETCH(ImportFormat, format);
        QFETCH(QByteArray, text);
        QFETCH(Records, records);
        QCOMPARE(ReadAll(text.toStdString(), format), records);
    }

    // The columns are the widest record's, whatever the first record holds.
    void widestRecord() {
        // The widest record has four values, so Width() is 4 while record 0 has 2, and asking for
        // a column past a record's end gives an empty view.
        const exchange::CRecords read("a\tb\nc\td\te\tf\ng\n", ImportFormat::Tab, CodePage::Utf8);
        QCOMPARE(read.Width(), 4);
        QCOMPARE(read.Width(0), 2);
        QCOMPARE(read.Value(0, 3), std::string_view());
    }

    void unterminatedIsTold() {
        const exchange::CRecords read("\"a\"\n\"b\",\"c\nd", ImportFormat::Comma, CodePage::Utf8);
        QCOMPARE(read.UnterminatedLine(), std::size_t(2));
        QCOMPARE(read.Value(1, 1), std::string_view("c\r\nd"));
        QCOMPARE(
            exchange::CRecords("\"a\"\n", ImportFormat::Comma, CodePage::Utf8).UnterminatedLine(),
            std::size_t(0));
    }

    // Each value is read in the code page its bytes are in and stored in the book's:
    // one Windows-1252 value turns neither the others nor the book.
    void codePagePerValue_data() {
        QTest::addColumn<CodePage>("book");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Records>("records");
        QTest::addColumn<bool>("unstorable");
        // In a UTF-8 book, a value that is not valid UTF-8 is read as Windows-1252 and converted,
        // while its neighbour is left as it is.
        QTest::newRow("utf-8 book, one 1252 value")
            << CodePage::Utf8 << QByteArray("Zo\xc3\xab,Caf\xe9\n")
            << Records{{"Zo\xc3\xab", "Caf\xc3\xa9"}} << false;
        // In a Windows-1252 book, UTF-8 values are converted, and a character the code page lacks
        // becomes '?' and sets Unstorable.
        QTest::newRow("1252 book, utf-8 values")
            << CodePage::Windows1252 << QByteArray("Zo\xc3\xab,\xe2\x82\xac,\xe6\x97\xa5\n")
            << Records{{"Zo\xeb", "\x80", "?"}} << true;
        QTest::newRow("1252 book, 1252 value as it is")
            << CodePage::Windows1252 << QByteArray("Ren\xe9\n") << Records{{"Ren\xe9"}} << false;
    }
    void codePagePerValue() {
        QFETCH(CodePage, book);
        QFETCH(QByteArray, text);
        QFETCH(Records, records);
        QFETCH(bool, unstorable);
        // A separate reader is kept so Unstorable can be asked; ReadAll builds its own.
        const exchange::CRecords read(text.toStdString(), ImportFormat::Comma, book);
        QCOMPARE(ReadAll(text.toStdString(), ImportFormat::Comma, book), records);
        QCOMPARE(read.Unstorable(), unstorable);
    }

    // Whatever the bytes, reading them as either format neither crashes nor reads out
    // of bounds (the sanitizers watch), and never touches what the group held.
    void anyBytesImportSafely() {
        // Every prefix, from empty to the whole file, is imported both as comma and as tab text.
        for (const QString& name : kSamples) {
            const std::string sample = Sample(name);
            for (std::size_t n = 0; n <= sample.size(); ++n) {
                const std::string prefix = sample.substr(0, n);
                const QString what = name + " prefix " + QString::number(n);
                ImportAnything(prefix, "/t/a.csv", what);
                ImportAnything(prefix, "/t/a.txt", what);
            }
        }
        // The loop runs over as many copies as MutatedSamples returns, each imported in both
        // formats.
        const std::vector<std::string> mutated = MutatedSamples(3000);
        for (std::size_t round = 0; round < mutated.size(); ++round) {
            const QString what = "round " + QString::number(round);
            ImportAnything(mutated[round], "/t/a.csv", what);
            ImportAnything(mutated[round], "/t/a.txt", what);
        }
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDelimitedReader)
#include "tst_delimitedreader.moc"
