#include "StoreBuilders.h"
#include "TestFiles.h"
#include "exchange/DelimitedReader.h"
#include "exchange/ImportSession.h"
#include "store/DataFileFormat.h"

#include <QTest>

using namespace orvtest;
using exchange::ImportFormat;

Q_DECLARE_METATYPE(exchange::ImportFormat)

namespace {

using Records = QList<QStringList>;

Records ReadAll(const std::string& text, ImportFormat format, bool quoted) {
    exchange::CRecordReader reader(text, format, quoted);
    std::vector<CEntry::Span> values;
    Records records;
    while (reader.Next(values)) {
        QStringList record;
        for (const CEntry::Span value : values)
            record << QString::fromStdString(std::string(reader.View(value)));
        records << record;
    }
    return records;
}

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
    return orvtest::MutatedCopies(samples, count, "\"\"\",,,\t\t\n\n\r\r\x01\x05\x1a\xc3\xa9\xff",
                                  15);
}

// Imports bytes as a file of that name into a group that already holds two entries
// and checks what must hold for any bytes: the earlier entries stay, behind one new
// entry per record, all in the group, with no byte the data file reserves; every
// sample position lists without fault.
void ImportAnything(const std::string& bytes, const QString& path, const QString& what) {
    exchange::CImportSession session(path, bytes, CodePage::Utf8);
    // Everything mapped, so every value goes somewhere.
    for (int column = 0; column < session.ColumnCount() && column < exchange::kNoField; ++column)
        QVERIFY2(!session.Choose(column, column), qPrintable(what));
    for (int line = 0; line <= session.LineCount(); line += 1 + line / 3)
        session.SampleLines(line);
    (void)session.FirstRecordLines();

    CGroupStore store;
    store.Reset(3);
    store.SetGroupName(2, "Imported");
    Append(store.Group(2), Person("Kept", "One"));
    Append(store.Group(2), Person("Kept", "Two"));
    const exchange::CImportResult result = session.ImportInto(store, 2);
    const CGroupList& list = store.Group(2);
    QVERIFY2(list.GetCount() == result.imported + 2, qPrintable(what));
    QVERIFY2(*list.EntryAt(list.GetCount() - 1) == Person("Kept", "One"), qPrintable(what));
    QVERIFY2(*list.EntryAt(list.GetCount()) == Person("Kept", "Two"), qPrintable(what));
    for (int pos = 1; pos <= result.imported; ++pos) {
        const CEntry& entry = *list.EntryAt(pos);
        QVERIFY2(entry.GetGroupName() == "Imported", qPrintable(what));
        for (int f = 0; f < CEntry::kFieldCount; ++f) {
            for (const char byte : entry.Get(CEntry::Field(f)))
                QVERIFY2(!datafile::IsReservedByte(byte), qPrintable(what));
        }
    }
}

} // namespace

class TestDelimitedReader : public QObject {
    Q_OBJECT

private slots:
    void formatOfPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ImportFormat>("format");
        QTest::newRow("csv") << "/t/a.csv" << ImportFormat::Comma;
        QTest::newRow("txt") << "/t/a.txt" << ImportFormat::Tab;
        QTest::newRow("tab") << "/t/a.tab" << ImportFormat::Tab;
        QTest::newRow("upper case is none") << "/t/A.CSV" << ImportFormat::None;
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

    void textMode_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n");
        QTest::newRow("note of an export") << QByteArray("x\r\r\ny") << QByteArray("x\r\ny");
        QTest::newRow("lone cr stays") << QByteArray("a\rb\r") << QByteArray("a\rb\r");
        QTest::newRow("lf alone") << QByteArray("a\nb") << QByteArray("a\nb");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void textMode() {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, text);
        std::string bytes = raw.toStdString();
        exchange::ToTextMode(bytes);
        COMPARE_BYTES(bytes, text.toStdString());
    }

    void countLines() {
        QCOMPARE(exchange::CountLines(""), std::size_t(1));
        QCOMPARE(exchange::CountLines("no line feed"), std::size_t(1));
        QCOMPARE(exchange::CountLines("a\nb\n"), std::size_t(2));
        QCOMPARE(exchange::CountLines("a\nb"), std::size_t(1));
    }

    void records_data() {
        QTest::addColumn<ImportFormat>("format");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Records>("records");
        QTest::newRow("tab") << ImportFormat::Tab << false << QByteArray("a\tb\nc\td\n")
                             << Records{{"a", "b"}, {"c", "d"}};
        QTest::newRow("tab, empty inside")
            << ImportFormat::Tab << false << QByteArray("a\t\tb\n") << Records{{"a", "", "b"}};
        QTest::newRow("tab before the line feed adds nothing")
            << ImportFormat::Tab << false << QByteArray("a\tb\t\n\tx\n")
            << Records{{"a", "b"}, {"", "x"}};
        QTest::newRow("empty line has no values")
            << ImportFormat::Tab << false << QByteArray("a\n\nb") << Records{{"a"}, {}, {"b"}};
        QTest::newRow("no line feed at the end")
            << ImportFormat::Comma << false << QByteArray("a,b\nc") << Records{{"a", "b"}, {"c"}};
        QTest::newRow("plain comma keeps quotes")
            << ImportFormat::Comma << false << QByteArray("a,\"b\"\n") << Records{{"a", "\"b\""}};
        QTest::newRow("quoted") << ImportFormat::Comma << true
                                << QByteArray("\"a\",\"\",\"c,d\"\n\"e\"\n")
                                << Records{{"a", "", "c,d"}, {"e"}};
        QTest::newRow("quoted line feed belongs to the value")
            << ImportFormat::Comma << true << QByteArray("\"x\",\"one\r\ntwo\"\n\"y\"\n")
            << Records{{"x", "one\r\ntwo"}, {"y"}};
        QTest::newRow("quoted, comma before the line feed")
            << ImportFormat::Comma << true << QByteArray("\"a\",\n\"b\"") << Records{{"a"}, {"b"}};
        QTest::newRow("open quote runs to the end")
            << ImportFormat::Comma << true << QByteArray("\"a\",\"b\nc,d\n")
            << Records{{"a", "b\nc,d\n"}};
        QTest::newRow("doubled quote is no escape")
            << ImportFormat::Comma << true << QByteArray("\"a\"\"b\"\n") << Records{{"a", ""}};
        QTest::newRow("tab file is never quoted")
            << ImportFormat::Tab << true << QByteArray("\"a\"\tb\n") << Records{{"\"a\"", "b"}};
    }
    void records() {
        QFETCH(ImportFormat, format);
        QFETCH(bool, quoted);
        QFETCH(QByteArray, text);
        QFETCH(Records, records);
        QCOMPARE(ReadAll(text.toStdString(), format, quoted), records);
    }

    void unterminatedIsTold() {
        const std::string text = "\"a\"\n\"b\",\"c\nd";
        exchange::CRecordReader reader(text, ImportFormat::Comma, true);
        std::vector<CEntry::Span> values;
        QVERIFY(reader.Next(values));
        QVERIFY(!reader.Unterminated());
        QVERIFY(reader.Next(values));
        QVERIFY(reader.Unterminated());
        QCOMPARE(reader.UnterminatedAt(), std::size_t(8));
        QVERIFY(!reader.Next(values));
    }

    // A sample record is found by counting line feeds, and read in the form its own
    // first byte decides; past the last line there is none.
    void recordAtLine() {
        const std::string text = "\"a\",\"b\"\nc,d\n\"e\"";
        QCOMPARE(exchange::RecordAtLine(text, ImportFormat::Comma, 0),
                 (std::vector<std::string>{"a", "b"}));
        QCOMPARE(exchange::RecordAtLine(text, ImportFormat::Comma, 1),
                 (std::vector<std::string>{"c", "d"}));
        QCOMPARE(exchange::RecordAtLine(text, ImportFormat::Comma, 2),
                 (std::vector<std::string>{"e"}));
        QVERIFY(exchange::RecordAtLine(text, ImportFormat::Comma, 3).empty());
        QVERIFY(exchange::RecordAtLine(text, ImportFormat::None, 0).empty());
    }

    // Whatever the bytes, reading them as either format neither crashes nor reads out
    // of bounds (the sanitizers watch), and never touches what the group held.
    void anyBytesImportSafely() {
        for (const QString& name : kSamples) {
            const std::string sample = Sample(name);
            for (std::size_t n = 0; n <= sample.size(); ++n) {
                const std::string prefix = sample.substr(0, n);
                const QString what = name + " prefix " + QString::number(n);
                ImportAnything(prefix, "/t/a.csv", what);
                ImportAnything(prefix, "/t/a.txt", what);
            }
        }
        const std::vector<std::string> mutated = MutatedSamples(3000);
        for (std::size_t round = 0; round < mutated.size(); ++round) {
            const QString what = "round " + QString::number(round);
            ImportAnything(mutated[round], "/t/a.csv", what);
            ImportAnything(mutated[round], "/t/a.txt", what);
        }
    }
};

QTEST_GUILESS_MAIN(TestDelimitedReader)
#include "tst_delimitedreader.moc"
