#include "StoreBuilders.h"
#include "TestFiles.h"
#include "exchange/DelimitedExport.h"
#include "exchange/ImportSession.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace orvtest;
using exchange::CImportSession;
using F = CEntry::Field;

Q_DECLARE_METATYPE(exchange::Layout)

namespace {

QStringList Lines(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines)
        out << QString::fromStdString(line);
    return out;
}

int ChoiceOf(const char* text) {
    for (int i = 0; i < exchange::kFieldChoiceCount; ++i) {
        if (QLatin1String(exchange::FieldChoices()[std::size_t(i)].text) == QLatin1String(text))
            return i;
    }
    return -1;
}

// A store with a new user group 2 holding only its placeholder, as Add a Group leaves it.
CGroupStore StoreWithNewGroup() {
    CGroupStore store;
    store.Reset(3);
    store.SetGroupName(2, "Imported");
    CEntry placeholder = Person(std::string(CEntry::kPlaceholderName));
    placeholder.SetGroupName("Imported");
    Append(store.Group(2), placeholder);
    return store;
}

// Pieces that every layout must carry through: separators, quotes where they
// matter, line breaks, accents, a lone CR.
const char* const kTricky[] = {"a",        "Widgets, Inc.",
                               "\"",       "Anna \"Nan\" O'Brien",
                               "\t",       "\r\n",
                               "Zo\u00eb", "\u00d8deg\u00e5rd",
                               ";",        " ",
                               "\"lead",   "x\r",
                               "\u2018",   "#",
                               "=1+1",     "\\"};

// An entry of random tricky texts in every field; the note holds line breaks.
CEntry RandomEntry(QRandomGenerator& random) {
    CEntry entry;
    for (int f = 1; f < CEntry::kFieldCount; ++f) {
        std::string text;
        const int pieces = int(random.bounded(5));
        for (int i = 0; i < pieces; ++i)
            text +=
                QString::fromUtf8(kTricky[random.bounded(int(std::size(kTricky)))]).toStdString();
        if (F(f) != F::Note) {
            // One-line fields hold no line break in the book.
            std::erase(text, '\n');
        }
        entry.Set(F(f), text);
    }
    // Something in a name field, so that no record is blank.
    entry.SetFirstName("n" + entry.GetFirstName());
    return entry;
}

// Debian's own interpreter, the one with the csv module spreadsheets behave like.
QString Python() {
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                             : QStringLiteral("python3");
}

CEntry Everything(const std::string& tag) {
    CEntry entry;
    for (int f = 1; f < CEntry::kFieldCount; ++f)
        entry.Set(F(f), tag + "-" + std::to_string(f));
    entry.SetNote(tag + " line one\r\nline two");
    return entry;
}

} // namespace

class TestImportSession : public QObject {
    Q_OBJECT

private slots:
    void fieldChooserLines() {
        QStringList texts;
        for (const exchange::CFieldChoice& choice : exchange::FieldChoices())
            texts << QLatin1String(choice.text);
        QCOMPARE(texts,
                 (QStringList{"First Name", "Last Name", "Company Name", "Home Phone", "Work Phone",
                              "Fax", "Pager", "Mobile", "Email", "Homepage", "City", "State", "Zip",
                              "Country", "Street Address", "BMP", "Note", "<none>"}));
        QCOMPARE(exchange::FieldChoices()[15].field, F::Picture);
        QVERIFY(!exchange::FieldChoices()[exchange::kNoField].field);
    }

    // The dialog opens on the first record: its values are the columns, each mapped to
    // "<none>"; an empty value shows as "<none>" in a comma-separated file only.
    void opensOnTheFirstRecord() {
        CImportSession csv("/t/a.csv", "\"Acme\",\"\",\"Hopper\"\r\n\"b\"\r\n", CodePage::Utf8);
        QCOMPARE(csv.ColumnCount(), 3);
        QCOMPARE(csv.RecordCount(), 2);
        QVERIFY(!csv.HasHeader());
        QCOMPARE(Lines(csv.FirstRecordLines()), (QStringList{"Acme", "<none>", "Hopper"}));
        QCOMPARE(Lines(csv.MappingLines()), (QStringList{"<none>", "<none>", "<none>"}));

        CImportSession tab("/t/a.txt", "Acme\t\tHopper\r\n", CodePage::Utf8);
        QCOMPARE(Lines(tab.FirstRecordLines()), (QStringList{"Acme", "", "Hopper"}));
        QCOMPARE(Lines(tab.SampleLines(0)), (QStringList{"Acme", "<none>", "Hopper"}));
        QVERIFY(tab.SampleLines(1).empty());

        // An upper-case name, or one that says nothing, is read all the same.
        CImportSession upper("/t/A.CSV", "\"a\",\"b\"\r\n", CodePage::Utf8);
        QCOMPARE(upper.ColumnCount(), 2);
        CImportSession unnamed("/t/list", "a\tb\tc\r\n", CodePage::Utf8);
        QCOMPARE(unnamed.Format(), exchange::ImportFormat::Tab);
        QCOMPARE(unnamed.ColumnCount(), 3);
        // What the caller says wins over the name.
        CImportSession told("/t/a.csv", "a\tb,c\r\n", CodePage::Utf8, exchange::ImportFormat::Tab);
        QCOMPARE(told.ColumnCount(), 2);
    }

    // A tab-separated export offers its note column even when the first record's note
    // is empty, and every later note comes in.
    void tabExportColumns() {
        CGroupList list;
        Append(list, Person("Ada"));
        CEntry noted = Person("Grace");
        noted.SetNote("hi");
        Append(list, noted);
        CImportSession session("/t/a.txt", exchange::ExportBytes(list, exchange::Layout::Tab),
                               CodePage::Utf8);
        QCOMPARE(session.ColumnCount(), 16);
        session.MapAsExported(exchange::Layout::Tab);
        CGroupStore store = StoreWithNewGroup();
        QCOMPARE(session.ImportInto(store, 2).imported, 2);
        QCOMPARE(store.Group(2).EntryAt(1)->GetNote(), std::string("hi"));
    }

    // A row of column names, Orvanta's own or another program's, maps the columns
    // and is no contact.
    void headerRowMapsTheColumns_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("mapping");
        QTest::newRow("thunderbird")
            << QByteArray("First Name,Last Name,Display Name,Primary Email,Work Phone,Notes\r\n"
                          "Ada,Lovelace,Ada L,ada@x.org,555,hi\r\n")
            << QStringList{"First Name", "Last Name", "<none>", "Email", "Work Phone", "Note"};
        QTest::newRow("outlook with a byte-order mark")
            << QByteArray("\xEF\xBB\xBF\"Company\",\"First Name\",\"E-mail Address\","
                          "\"Business Phone\",\"Home Street\",\"Business Street\"\r\n"
                          "\"Widgets, Inc.\",\"Ada\",\"a@x\",\"1\",\"s\",\"t\"\r\n")
            << QStringList{"Company Name", "First Name",     "Email",
                           "Work Phone",   "Street Address", "<none>"};
        QTest::newRow("german") << QByteArray("Vorname;x,Nachname,Stra\xc3\x9f"
                                              "e,PLZ,Ort,Mobiltelefon\r\nA,B,C,D,E,F\r\n")
                                << QStringList{"<none>", "Last Name", "Street Address",
                                               "Zip",    "City",      "Mobile"};
    }
    void headerRowMapsTheColumns() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, mapping);
        CImportSession session("/t/a.csv", text.toStdString(), CodePage::Utf8);
        QVERIFY(session.HasHeader());
        QCOMPARE(Lines(session.MappingLines()), mapping);
        QCOMPARE(session.RecordCount(), 1);
        CGroupStore store = StoreWithNewGroup();
        QCOMPARE(session.ImportInto(store, 2).imported, 1);
        QCOMPARE(store.Group(2).GetCount(), 1);
    }

    // Data that happens to hold a field's name is no header.
    void dataIsNoHeader() {
        CImportSession one("/t/a.csv", "City,Grace,Hopper\r\n", CodePage::Utf8);
        QVERIFY(!one.HasHeader());
        CImportSession few("/t/a.csv", "City,Zip,a,b,c,d,e\r\n", CodePage::Utf8);
        QVERIFY(!few.HasHeader());
        QCOMPARE(few.RecordCount(), 1);
    }

    // A field goes to one column only; "<none>" to any number of them.
    void aFieldIsMappedOnce() {
        CImportSession session("/t/a.csv", "a,b,c,d,e\n", CodePage::Utf8);
        const int email = ChoiceOf("Email");
        QVERIFY(!session.Choose(1, email));
        const std::optional<platform::MessageBox> refusal = session.Choose(4, email);
        QVERIFY(refusal);
        QCOMPARE(refusal->text, QStringLiteral("This field <Email> has been used"));
        QCOMPARE(refusal->caption, QStringLiteral("Oops..."));
        QCOMPARE(refusal->buttons, platform::Buttons::Ok);
        QCOMPARE(session.Mapping(4), exchange::kNoField);
        // Choosing it again for its own column is refused too, and changes nothing.
        QVERIFY(session.Choose(1, email));
        QCOMPARE(session.Mapping(1), email);
        QVERIFY(!session.Choose(1, exchange::kNoField));
        QVERIFY(!session.Choose(2, exchange::kNoField));
        QVERIFY(!session.Choose(4, email));
        QCOMPARE(Lines(session.MappingLines()),
                 (QStringList{"<none>", "<none>", "<none>", "<none>", "Email"}));
    }

    // Records go to the front one by one, so the group holds them in reverse file
    // order, ahead of what it held; the placeholder gives way; short records leave
    // fields empty; the widest record decides the columns; an empty line is no
    // record; the last line needs no line feed.
    void importsIntoTheGroup() {
        CImportSession session("/t/a.csv", "A1,B1\nA2\n\nA4,B4,extra,more\nA5,B5,,",
                               CodePage::Utf8);
        QCOMPARE(session.ColumnCount(), 4);
        QVERIFY(!session.Choose(0, ChoiceOf("First Name")));
        QVERIFY(!session.Choose(1, ChoiceOf("City")));
        QVERIFY(!session.Choose(3, ChoiceOf("Note")));
        CGroupStore store = StoreWithNewGroup();
        const exchange::CImportResult result = session.ImportInto(store, 2);
        QCOMPARE(result.imported, 4);
        QVERIFY(!CImportSession::Report(result));
        const CGroupList& list = store.Group(2);
        QCOMPARE(list.GetCount(), 4);
        QStringList firsts, cities;
        for (const CEntry& entry : list) {
            firsts << QString::fromStdString(entry.GetFirstName());
            cities << QString::fromStdString(entry.GetCity());
            QCOMPARE(entry.GetGroupName(), std::string("Imported"));
            QVERIFY(entry.GetLastName().empty());
            // Empty is empty for readers of the C string too (the card's plug-in).
            QCOMPARE(entry.CStr(F::LastName), "");
            QCOMPARE(entry.CStr(F::HomePhone), "");
        }
        QCOMPARE(firsts, (QStringList{"A5", "A4", "A2", "A1"}));
        QCOMPARE(cities, (QStringList{"B5", "B4", "", "B1"}));
        QCOMPARE(list.EntryAt(2)->GetNote(), std::string("more"));

        // Into a group with entries: they all stay, behind the new ones.
        CImportSession again("/t/a.csv", "A1,B1\n", CodePage::Utf8);
        QVERIFY(!again.Choose(0, ChoiceOf("First Name")));
        QCOMPARE(again.ImportInto(store, 2).imported, 1);
        QCOMPARE(store.Group(2).GetCount(), 5);
        QCOMPARE(store.Group(2).EntryAt(1)->GetFirstName(), std::string("A1"));
        QCOMPARE(store.Group(2).EntryAt(5)->GetFirstName(), std::string("A1"));
        // The session is spent: its text now belongs to the entries.
        QCOMPARE(again.ImportInto(store, 2).imported, 0);
        QCOMPARE(store.Group(2).GetCount(), 5);
        QCOMPARE(store.Group(2).EntryAt(1)->GetFirstName(), std::string("A1"));
    }

    // Random entries of quotes, commas, tabs, line breaks and accents go out in each
    // layout and come back field for field; only the header layout carries Country,
    // and it maps itself.
    void exportRoundTrip_data() {
        QTest::addColumn<exchange::Layout>("layout");
        QTest::addColumn<QString>("path");
        QTest::newRow("comma") << exchange::Layout::Comma << "/t/x.csv";
        QTest::newRow("tab") << exchange::Layout::Tab << "/t/x.tab";
        QTest::newRow("comma with header") << exchange::Layout::CommaHeader << "/t/x.csv";
    }
    void exportRoundTrip() {
        QFETCH(exchange::Layout, layout);
        QFETCH(QString, path);
        QRandomGenerator random(20261217);
        CGroupList list;
        for (int i = 0; i < 300; ++i)
            Append(list, RandomEntry(random));
        CEntry big = Everything("b");
        big.SetNote(std::string(5000, 'n') + "\r\n" + std::string(300, 'm'));
        Append(list, big);
        Append(list, Person("", "", "Firm only"));
        CImportSession session(path, exchange::ExportBytes(list, layout), CodePage::Utf8);
        QCOMPARE(session.HasHeader(), layout == exchange::Layout::CommaHeader);
        if (!session.HasHeader())
            session.MapAsExported(layout);
        CGroupStore store = StoreWithNewGroup();
        QCOMPARE(session.ImportInto(store, 2).imported, list.GetCount());
        int pos = list.GetCount();
        for (const CEntry& original : list) {
            CEntry expected = original;
            expected.SetGroupName("Imported");
            if (layout != exchange::Layout::CommaHeader)
                expected.SetCountry("");
            const CEntry& got = *store.Group(2).EntryAt(pos);
            for (int f = 0; f < CEntry::kFieldCount; ++f)
                QCOMPARE(QByteArray::fromStdString(std::string(got.Get(F(f)))),
                         QByteArray::fromStdString(std::string(expected.Get(F(f)))));
            --pos;
        }
    }

    // Python's csv module, which reads as spreadsheets do, finds in every export the
    // values the book holds. The classic comma layout writes a note's line break as
    // CR CR LF, as it always has; the others write it as CR LF.
    void spreadsheetReadsTheExport_data() {
        QTest::addColumn<exchange::Layout>("layout");
        QTest::newRow("comma") << exchange::Layout::Comma;
        QTest::newRow("tab") << exchange::Layout::Tab;
        QTest::newRow("comma with header") << exchange::Layout::CommaHeader;
    }
    void spreadsheetReadsTheExport() {
        QFETCH(exchange::Layout, layout);
        QRandomGenerator random(7);
        CGroupList list;
        for (int i = 0; i < 200; ++i)
            Append(list, RandomEntry(random));
        QTemporaryDir dir;
        const QString file = dir.filePath("export.csv");
        WriteBytes(file, exchange::ExportBytes(list, layout));
        const QString script = "import csv, json, sys\n"
                               "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                               "    rows = list(csv.reader(f, delimiter=sys.argv[2]))\n"
                               "json.dump(rows, sys.stdout)\n";
        QProcess python;
        python.start(Python(), {"-c", script, file, layout == exchange::Layout::Tab ? "\t" : ","});
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        const int header = layout == exchange::Layout::CommaHeader ? 1 : 0;
        QCOMPARE(rows.size(), list.GetCount() + header);
        if (header) {
            QStringList names;
            for (const char* name : exchange::HeaderNames(layout))
                names << name;
            QCOMPARE(rows[0].toVariant().toStringList(), names);
        }
        const std::span<const F> columns = exchange::ExportColumns(layout);
        int row = header;
        for (const CEntry& entry : list) {
            const QStringList values = rows[row++].toVariant().toStringList();
            QCOMPARE(values.size(), qsizetype(columns.size()));
            for (std::size_t c = 0; c < columns.size(); ++c) {
                QString value = values[qsizetype(c)];
                if (layout == exchange::Layout::Comma)
                    value.replace("\r\r\n", "\r\n");
                QCOMPARE(value, QString::fromStdString(std::string(entry.Get(columns[c]))));
            }
        }
    }

    // A value that holds no quote is written as it always was, byte for byte.
    void classicBytesStay() {
        CGroupList list;
        CEntry entry = Everything("a");
        entry.SetNote("one\r\ntwo");
        Append(list, entry);
        const std::string bytes = exchange::ExportBytes(list, exchange::Layout::Comma);
        QVERIFY(bytes.find("\"a line one\r\r\nline two\"") == std::string::npos);
        QVERIFY(bytes.find("\"one\r\r\ntwo\"\r\n") != std::string::npos);
        QVERIFY(bytes.starts_with("\"a-16\",\"a-1\",\"a-2\","));
        CEntry quoted = Person("Anna \"Nan\"");
        CGroupList one;
        Append(one, quoted);
        QVERIFY(exchange::ExportBytes(one, exchange::Layout::Comma).find("\"Anna \"\"Nan\"\"\"") !=
                std::string::npos);
    }

    // A quoted value that never closes takes the rest of the file, and the user hears
    // on which line it started.
    void unterminatedQuote() {
        CImportSession session("/t/a.csv", "\"a\",\"b\"\r\n\"c\",\"d\r\ne,f\r\n", CodePage::Utf8);
        QVERIFY(!session.Choose(0, ChoiceOf("First Name")));
        QVERIFY(!session.Choose(1, ChoiceOf("Note")));
        CGroupStore store = StoreWithNewGroup();
        const exchange::CImportResult result = session.ImportInto(store, 2);
        QCOMPARE(result.imported, 2);
        QCOMPARE(result.unterminatedLine, std::size_t(2));
        QCOMPARE(store.Group(2).EntryAt(1)->GetNote(), std::string("d\r\ne,f\r\n"));
        const auto report = CImportSession::Report(result);
        QVERIFY(report);
        QVERIFY(report->text.startsWith("A quoted value that starts on line 2 is never closed"));
    }

    // Bytes the data file keeps for its structure are dropped; a file in the other
    // code page comes in converted, so the book stays in one.
    void bytesAreMadeStorable() {
        CImportSession reserved("/t/a.csv",
                                "A\x01"
                                "b\x05,c\x1a\n",
                                CodePage::Utf8);
        QCOMPARE(Lines(reserved.FirstRecordLines()), (QStringList{"Ab", "c"}));

        CImportSession latin("/t/a.csv", "Ren\xe9,M\xfcller\n", CodePage::Utf8);
        QCOMPARE(Lines(latin.FirstRecordLines()), (QStringList{"Ren\u00e9", "M\u00fcller"}));

        CImportSession utf8("/t/a.csv", "Ren\xc3\xa9,\xe6\x9d\xb1\n", CodePage::Windows1252);
        QCOMPARE(utf8.FirstRecordLines(), (std::vector<std::string>{"Ren\xe9", "?"}));
        CGroupStore store = StoreWithNewGroup();
        const exchange::CImportResult result = utf8.ImportInto(store, 2);
        QVERIFY(result.unstorable);
        QVERIFY(CImportSession::Report(result)->text.contains("imported as '?'"));
    }

    // Files are read whole; what cannot be read, or is no text, is refused with a
    // message that names it.
    void openRefusesWhatItCannotRead() {
        QTemporaryDir dir;
        platform::MessageBox refusal;
        QVERIFY(!CImportSession::Open(dir.filePath("missing.csv"), CodePage::Utf8, refusal));
        QVERIFY(refusal.text.startsWith("Orvanta cannot read\n" + dir.filePath("missing.csv")));
        QCOMPARE(refusal.caption, QStringLiteral("Import"));

        const QString binary = dir.filePath("picture.csv");
        WriteBytes(binary, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
        QVERIFY(!CImportSession::Open(binary, CodePage::Utf8, refusal));
        QVERIFY(refusal.text.contains("is not a text file"));

        QVERIFY(!CImportSession::Open(dir.path() + "/", CodePage::Utf8, refusal));

        const QString good = dir.filePath("good.csv");
        WriteBytes(good, "\"a\",\"b\"\r\n");
        const std::optional<CImportSession> session =
            CImportSession::Open(good, CodePage::Utf8, refusal);
        QVERIFY(session);
        QCOMPARE(session->ColumnCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestImportSession)
#include "tst_importsession.moc"
