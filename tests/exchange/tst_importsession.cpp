#include "StoreBuilders.h"
#include "TestFiles.h"
#include "exchange/DelimitedExport.h"
#include "exchange/ImportSession.h"

#include <QTemporaryDir>
#include <QTest>

using namespace orvtest;
using exchange::CImportSession;
using F = CEntry::Field;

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

// Maps the columns to the fields of an export's layout, in its order.
void MapAsExported(CImportSession& session, exchange::Layout layout) {
    const auto& columns = exchange::ExportColumns(layout);
    for (int column = 0; column < session.ColumnCount(); ++column) {
        for (int choice = 0; choice < exchange::kNoField; ++choice) {
            if (exchange::FieldChoices()[std::size_t(choice)].field == columns[std::size_t(column)])
                QVERIFY(!session.Choose(column, choice));
        }
    }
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
        QCOMPARE(csv.LineCount(), 2);
        QCOMPARE(Lines(csv.FirstRecordLines()), (QStringList{"Acme", "<none>", "Hopper"}));
        QCOMPARE(Lines(csv.MappingLines()), (QStringList{"<none>", "<none>", "<none>"}));

        CImportSession tab("/t/a.txt", "Acme\t\tHopper\r\n", CodePage::Utf8);
        QCOMPARE(Lines(tab.FirstRecordLines()), (QStringList{"Acme", "", "Hopper"}));
        QCOMPARE(Lines(tab.SampleLines(0)), (QStringList{"Acme", "<none>", "Hopper"}));
        QVERIFY(tab.SampleLines(1).empty());

        // A path the import does not read offers nothing and imports nothing.
        CImportSession upper("/t/A.CSV", "\"a\",\"b\"\r\n", CodePage::Utf8);
        QCOMPARE(upper.ColumnCount(), 0);
        CGroupStore store = StoreWithNewGroup();
        QCOMPARE(upper.ImportInto(store, 2).imported, 0);
        QVERIFY(store.Group(2).EntryAt(1)->IsPlaceholder());
    }

    // A tab-separated export offers the note as a sixteenth column only when the
    // first record has one.
    void tabExportColumns() {
        CGroupList list;
        Append(list, Person("Ada"));
        CImportSession noNote("/t/a.txt", exchange::ExportBytes(list, exchange::Layout::Tab),
                              CodePage::Utf8);
        QCOMPARE(noNote.ColumnCount(), 15);
        CEntry noted = Person("Ada");
        noted.SetNote("hi");
        CGroupList withNote;
        Append(withNote, noted);
        CImportSession note("/t/a.txt", exchange::ExportBytes(withNote, exchange::Layout::Tab),
                            CodePage::Utf8);
        QCOMPARE(note.ColumnCount(), 16);
    }

    // A field goes to one column only; "<none>" to any number of them.
    void aFieldIsMappedOnce() {
        CImportSession session("/t/a.csv", "a,b,c,d,e\n", CodePage::Utf8);
        const int email = ChoiceOf("Email");
        QVERIFY(!session.Choose(1, email));
        const std::optional<platform::MessageBox> refusal = session.Choose(4, email);
        QVERIFY(refusal);
        QCOMPARE(refusal->text, QStringLiteral("This field <Email> has been used"));
        QCOMPARE(refusal->caption, QStringLiteral("Opps..."));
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
    // fields empty, long ones lose only values beyond the columns and say so; an empty
    // line is an empty entry; the last line needs no line feed.
    void importsIntoTheGroup() {
        CImportSession session("/t/a.csv", "A1,B1\nA2\n\nA4,B4,extra,more\nA5,B5,,",
                               CodePage::Utf8);
        QVERIFY(!session.Choose(0, ChoiceOf("First Name")));
        QVERIFY(!session.Choose(1, ChoiceOf("City")));
        CGroupStore store = StoreWithNewGroup();
        const exchange::CImportResult result = session.ImportInto(store, 2);
        QCOMPARE(result.imported, 5);
        QVERIFY(!CImportSession::Report({}, 2));
        QCOMPARE(result.longerRecords, 1);
        const CGroupList& list = store.Group(2);
        QCOMPARE(list.GetCount(), 5);
        QStringList firsts, cities;
        for (const CEntry& entry : list) {
            firsts << QString::fromStdString(entry.GetFirstName());
            cities << QString::fromStdString(entry.GetCity());
            QCOMPARE(entry.GetGroupName(), std::string("Imported"));
            QVERIFY(entry.GetLastName().empty());
        }
        QCOMPARE(firsts, (QStringList{"A5", "A4", "", "A2", "A1"}));
        QCOMPARE(cities, (QStringList{"B5", "B4", "", "", "B1"}));
        const auto report = CImportSession::Report(result, session.ColumnCount());
        QVERIFY(report);
        QVERIFY(report->text.contains("1 record(s) held more values"));

        // Into a group with entries: they all stay, behind the new ones.
        CImportSession again("/t/a.csv", "A1,B1\n", CodePage::Utf8);
        QVERIFY(!again.Choose(0, ChoiceOf("First Name")));
        QCOMPARE(again.ImportInto(store, 2).imported, 1);
        QCOMPARE(store.Group(2).GetCount(), 6);
        QCOMPARE(store.Group(2).EntryAt(1)->GetFirstName(), std::string("A1"));
        QCOMPARE(store.Group(2).EntryAt(6)->GetFirstName(), std::string("A1"));
        // The session is spent: its text now belongs to the entries.
        QCOMPARE(again.ImportInto(store, 2).imported, 0);
        QCOMPARE(store.Group(2).GetCount(), 6);
        QCOMPARE(store.Group(2).EntryAt(1)->GetFirstName(), std::string("A1"));
    }

    // What the export writes comes back field for field, values of any length whole,
    // in both layouts; Country is no column of either. Notes keep their line breaks in
    // the quoted layout only: a tab-separated record ends at any line feed.
    void exportRoundTrip_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("lineBreak");
        QTest::newRow("comma") << int(exchange::Layout::Comma) << "/t/x.csv" << QByteArray("\r\n");
        QTest::newRow("tab") << int(exchange::Layout::Tab) << "/t/x.tab" << QByteArray(" ");
    }
    void exportRoundTrip() {
        QFETCH(int, layout);
        QFETCH(QString, path);
        QFETCH(QByteArray, lineBreak);
        const auto chosen = exchange::Layout(layout);
        CGroupList list;
        CEntry small = Everything("a");
        small.SetNote("a line one" + lineBreak.toStdString() + "line two");
        Append(list, small);
        CEntry big = Everything("b");
        big.SetNote(std::string(5000, 'n') + lineBreak.toStdString() + std::string(300, 'm'));
        big.SetStreetAddress(std::string(1000, 's'));
        Append(list, big);
        Append(list, Person("", "", "Firm only"));
        const std::string bytes = exchange::ExportBytes(list, chosen);
        CImportSession session(path, bytes, CodePage::Utf8);
        QCOMPARE(session.ColumnCount(), 16);
        MapAsExported(session, chosen);
        CGroupStore store = StoreWithNewGroup();
        QCOMPARE(session.ImportInto(store, 2).imported, 3);
        int pos = 3;
        for (const CEntry& original : list) {
            CEntry expected = original;
            expected.SetGroupName("Imported");
            expected.SetCountry("");
            QVERIFY2(*store.Group(2).EntryAt(pos) == expected, qPrintable(QString::number(pos)));
            --pos;
        }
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
        QCOMPARE(store.Group(2).EntryAt(1)->GetNote(), std::string("d\ne,f\n"));
        const auto report = CImportSession::Report(result, 2);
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
        QVERIFY(CImportSession::Report(result, 2)->text.contains("imported as '?'"));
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
