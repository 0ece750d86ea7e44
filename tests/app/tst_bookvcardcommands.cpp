#include "BookTestHelpers.h"
#include "StoreBuilders.h"
#include "TestFiles.h"
#include "app/BookCommands.h"
#include "vcard/VCardEntry.h"
#include "vcard/VCardReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using orvtest::Append;
using orvtest::DataPath;
using orvtest::Person;
using orvtest::ReadBytes;
using orvtest::WriteBytes;

using orvtest::Texts;

namespace {

using Scope = CBookCommands::VCardScope;

// A book in data.dat of a folder of its own: Grace (every field, a picture) and Ada
// in Personal, Business empty, and a user group "Chess" with Bob.
struct Fixture {
    QTemporaryDir dir;
    CContactBook book;
    CBookCommands commands{book};

    Fixture() {
        Require(book.UseFile(Path("data.dat")).ok);
        book.LoadFileTrailer();
        Require(book.LoadGroups().outcome == CLoadReport::Outcome::Ok);
        CGroupStore& store = book.Store();
        store.Group(0).RemoveAll();
        Append(store.Group(0), Grace(DataPath("pictures/grey_13x8.jpg")));
        Append(store.Group(0), Person("Ada", "Lovelace"));
        Require(commands.BeginAddGroup().done);
        store.GroupNameText = "Chess";
        Require(commands.AddGroup().done);
        Require(store.AddEntry(Person("Bob", "Fischer")));
        Require(book.Save().ok);
        store.SetCurrentGroup(0);
    }
    static void Require(bool ok) {
        if (!ok)
            qFatal("the fixture's book could not be made");
    }
    static CEntry Grace(const QString& picture) {
        CEntry grace = Person("Grace", "Hopper", "Navy; Yale, Harvard");
        grace.SetWorkPhone("555-0100");
        grace.SetHomePhone("555-0101");
        grace.SetFaxNumber("555-0102");
        grace.SetPagerNumber("555-0103");
        grace.SetMobilePhone("555-0104");
        grace.SetStreetAddress("1 Main St");
        grace.SetCity("K\xc3\xb8"
                      "benhavn");
        grace.SetState("VA");
        grace.SetZipCode("22201");
        grace.SetCountry("USA");
        grace.SetEmailAddress("grace@navy.example");
        grace.SetHomepage("https://example.org/grace");
        grace.SetNote("Line one, two; three\r\nLine \\ four \xe2\x98\x8e");
        grace.SetPicture(picture.toStdString());
        return grace;
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Selects the entry of the current group with that first name.
    void Select(const std::string& first) {
        const CGroupList& list = book.Store().Group(book.Store().CurrentGroup());
        for (int pos = 1; pos <= list.GetCount(); ++pos)
            if (list.EntryAt(pos)->GetFirstName() == first)
                commands.SetSelected(pos);
    }
    // The full names and categories of the cards in a file, sorted.
    static QStringList Cards(const QString& path) {
        QStringList cards;
        for (const vcard::CCard& card : vcard::ReadCards(ReadBytes(path)).cards)
            cards << card.fullName + " / " + card.categories.join(',');
        cards.sort();
        return cards;
    }
    // Import vCard as the window runs it: read, name the new group, import.
    CCommandOutcome Import(const QStringList& paths, const QString& name = {}) {
        CVCardImport import;
        CCommandOutcome read = commands.ReadVCards(paths, import);
        if (!read.done)
            return read;
        if (commands.NeedsGroup(import)) {
            commands.BeginImportGroup(name.isEmpty() ? import.groupName : name);
            commands.ImportIntoNewGroup();
        }
        return commands.ImportVCards(import);
    }
    // The UID of the selected entry as Export vCard writes it.
    QString ExportedUid() {
        const QString path = Path("entry.vcf");
        if (!commands.ExportVCard(Scope::Entry, vcard::Version::V4, path).done)
            return {};
        const vcard::CReadResult read = vcard::ReadCards(ReadBytes(path));
        return read.cards.size() == 1 ? read.cards.front().uid : QString();
    }
};

} // namespace

class TestBookVCardCommands : public QObject {
    Q_OBJECT

private slots:
    // Each scope writes its entries, each with its own group; placeholders are none.
    void exportWritesTheScope_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<std::string>("selected");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("group") << 0 << std::string() << int(Scope::Group) << "Personal.vcf"
                               << QStringList{"Ada Lovelace / Personal", "Grace Hopper / Personal"};
        QTest::newRow("user group") << 2 << std::string() << int(Scope::Group) << "Chess.vcf"
                                    << QStringList{"Bob Fischer / Chess"};
        QTest::newRow("entry") << 0 << std::string("Ada") << int(Scope::Entry) << "Ada Lovelace.vcf"
                               << QStringList{"Ada Lovelace / Personal"};
        QTest::newRow("book") << 1 << std::string() << int(Scope::Book) << "data.vcf"
                              << QStringList{"Ada Lovelace / Personal", "Bob Fischer / Chess",
                                             "Grace Hopper / Personal"};
    }
    void exportWritesTheScope() {
        QFETCH(int, group);
        QFETCH(std::string, selected);
        QFETCH(int, scope);
        QFETCH(QStringList, cards);
        Fixture fixture;
        fixture.book.Store().SetCurrentGroup(group);
        fixture.Select(selected);
        QVERIFY(fixture.commands.BeginExportVCard(Scope(scope)).done);
        QTEST(fixture.commands.VCardFileName(Scope(scope)), "fileName");
        const std::string before = ReadBytes(fixture.Path("data.dat"));
        const CCommandOutcome outcome =
            fixture.commands.ExportVCard(Scope(scope), vcard::Version::V4, fixture.Path("out.vcf"));
        QVERIFY(outcome.done);
        QVERIFY(!outcome.changed);
        QCOMPARE(
            Texts(outcome),
            QStringList{QStringLiteral("Export Complete\n\n%1 written to %2.")
                            .arg(cards.size() == 1 ? QStringLiteral("1 entry")
                                                   : QStringLiteral("%1 entries").arg(cards.size()),
                                 fixture.Path("out.vcf"))});
        QCOMPARE(Fixture::Cards(fixture.Path("out.vcf")), cards);
        QCOMPARE(ReadBytes(fixture.Path("data.dat")), before);
    }

    // Nothing to write is said before any file dialog.
    void nothingToExportIsTold_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<std::string>("selected");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("message");
        QTest::newRow("no selection")
            << 0 << std::string() << int(Scope::Entry) << "You must select a name";
        QTest::newRow("empty item selected")
            << 1 << std::string("{ EMPTY }") << int(Scope::Entry) << "You must select a name";
        QTest::newRow("empty group")
            << 1 << std::string() << int(Scope::Group) << "This group has no entries to export.";
    }
    void nothingToExportIsTold() {
        QFETCH(int, group);
        QFETCH(std::string, selected);
        QFETCH(int, scope);
        QFETCH(QString, message);
        Fixture fixture;
        fixture.book.Store().SetCurrentGroup(group);
        fixture.Select(selected);
        const CCommandOutcome outcome = fixture.commands.BeginExportVCard(Scope(scope));
        QVERIFY(!outcome.done);
        QCOMPARE(Texts(outcome), QStringList{message});
    }

    // A file that cannot be written says so and is never "Export Complete"; a file
    // that was there stays as it was.
    void failedWriteIsTold() {
        Fixture fixture;
        const CCommandOutcome missing = fixture.commands.ExportVCard(
            Scope::Group, vcard::Version::V3, fixture.Path("no/such/folder/out.vcf"));
        QVERIFY(!missing.done);
        QCOMPARE(missing.messages.size(), std::size_t(1));
        QCOMPARE(missing.messages[0].icon, platform::Icon::Stop);
        QVERIFY(missing.messages[0].text.startsWith("The vCard file could not be written:\n" +
                                                    fixture.Path("no/such/folder/out.vcf")));

        WriteBytes(fixture.Path("old.vcf"), "old");
        orvtest::MakeReadOnly(fixture.Path("old.vcf"));
        const CCommandOutcome readOnly =
            fixture.commands.ExportVCard(Scope::Group, vcard::Version::V4, fixture.Path("old.vcf"));
        orvtest::MakeWritable(fixture.Path("old.vcf"));
        if (ReadBytes(fixture.Path("old.vcf")) == "old") { // not running as a user who may
            QVERIFY(!readOnly.done);
            QCOMPARE(readOnly.messages[0].icon, platform::Icon::Stop);
        }
    }

    // A picture that cannot be read leaves the card without one and is told.
    void missingPictureIsTold() {
        Fixture fixture;
        CGroupList& personal = fixture.book.Store().Group(0);
        bool ok = false;
        personal.RemoveEntry(1, ok);
        Append(personal, Fixture::Grace(fixture.Path("gone.jpg")));
        const CCommandOutcome outcome =
            fixture.commands.ExportVCard(Scope::Group, vcard::Version::V4, fixture.Path("out.vcf"));
        QVERIFY(outcome.done);
        QCOMPARE(outcome.messages[0].icon, platform::Icon::Warning);
        QVERIFY(outcome.messages[0].text.endsWith(
            "The pictures of 1 entry could not be read and were left out."));
        QCOMPARE(Fixture::Cards(fixture.Path("out.vcf")).size(), 2);
    }

    // Export, then import into a new group, gives every field back; the picture as a
    // file of the same bytes beside the data file.
    void exportThenImportRoundTrips_data() {
        QTest::addColumn<vcard::Version>("version");
        QTest::newRow("4.0") << vcard::Version::V4;
        QTest::newRow("3.0") << vcard::Version::V3;
    }
    void exportThenImportRoundTrips() {
        QFETCH(vcard::Version, version);
        Fixture fixture;
        QVERIFY(fixture.commands.ExportVCard(Scope::Group, version, fixture.Path("p.vcf")).done);
        const int groups = fixture.book.Store().GetGroupCount();
        // Into a book that no longer holds them, as it would be on another machine.
        fixture.book.Store().Group(0).RemoveAll();
        Append(fixture.book.Store().Group(0), Person(std::string(CEntry::kPlaceholderName)));

        // The group offered is the cards' category: Personal.
        const CCommandOutcome outcome = fixture.Import({fixture.Path("p.vcf")});
        QVERIFY(outcome.done);
        QVERIFY(outcome.changed);
        QCOMPARE(Texts(outcome),
                 QStringList{"Import Complete\n\n2 entries imported into the group Personal."});
        CGroupStore& store = fixture.book.Store();
        QCOMPARE(store.GetGroupCount(), groups + 1);
        QCOMPARE(store.CurrentGroup(), groups);
        const CGroupList& imported = store.Group(groups);
        QCOMPARE(imported.GetCount(), 2);
        // Each with the group's name.
        const int gracePos = imported.EntryAt(1)->GetFirstName() == "Grace" ? 1 : 2;
        const CEntry& grace = *imported.EntryAt(gracePos);
        QCOMPARE(imported.EntryAt(3 - gracePos)->GetFullName(), std::string("Ada Lovelace"));
        CEntry expected = Fixture::Grace(fixture.Path("Grace Hopper.jpg"));
        expected.SetGroupName("Personal");
        for (int f = 0; f < CEntry::kFieldCount; ++f)
            QCOMPARE(QString::fromStdString(std::string(grace.Get(CEntry::Field(f)))),
                     QString::fromStdString(std::string(expected.Get(CEntry::Field(f)))));
        QCOMPARE(ReadBytes(fixture.Path("Grace Hopper.jpg")),
                 ReadBytes(DataPath("pictures/grey_13x8.jpg")));

        // The book saves them like any change.
        QVERIFY(fixture.book.Save().ok);
        CContactBook again;
        QVERIFY(again.UseFile(fixture.Path("data.dat")).ok);
        QVERIFY(again.LoadGroups().outcome == CLoadReport::Outcome::Ok);
        QCOMPARE(again.Store().Group(groups).GetCount(), 2);
    }

    // A card the book holds already is no second entry: the same again leaves it as
    // it is, one whose UID the entry keeps updates it where it is, even renamed; one
    // without a UID is known by names and e-mail address, never by names alone.
    void knownCardsUpdateTheirEntries() {
        Fixture fixture;
        CGroupStore& store = fixture.book.Store();
        const auto card = [](const char* body) {
            return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\n") + body + "END:VCARD\r\n";
        };
        WriteBytes(fixture.Path("curie.vcf"),
                   card("N:Curie;Marie\r\nTEL;TYPE=CELL:1\r\nBDAY:1867-11-07\r\n"
                        "UID:4f1c2a9e-0d1b-4f6a-9a57-1c3e5b7d9f20\r\n")
                       .toStdString());
        QVERIFY(fixture.Import({fixture.Path("curie.vcf")}, "Science").done);
        const int groups = store.GetGroupCount();
        const int science = store.CurrentGroup();
        QCOMPARE(store.Group(science).GetCount(), 1);

        // The same file again, and the group exported from the fixture: all known.
        QVERIFY(
            fixture.commands.ExportVCard(Scope::Book, vcard::Version::V4, fixture.Path("all.vcf"))
                .done);
        for (const QString& file : {fixture.Path("curie.vcf"), fixture.Path("all.vcf")}) {
            CVCardImport again;
            QVERIFY(fixture.commands.ReadVCards({file}, again).done);
            for (const CCardMatch& match : fixture.commands.MatchCards(again))
                QCOMPARE(match.kind, CCardMatch::Kind::Unchanged);
        }

        // Renamed and with a new number elsewhere: the same UID updates the entry.
        WriteBytes(fixture.Path("renamed.vcf"),
                   card("N:Sk\xc5\x82odowska-Curie;Marie\r\nTEL;TYPE=CELL:2\r\n"
                        "UID:4f1c2a9e-0d1b-4f6a-9a57-1c3e5b7d9f20\r\n")
                           .toStdString() +
                       card("N:Lovelace;Ada\r\nTEL;TYPE=HOME:3\r\n").toStdString() +
                       card("N:Hopper;Grace\r\nEMAIL:grace@navy.example\r\nTEL;TYPE=CELL:9\r\n")
                           .toStdString());
        CVCardImport renamed;
        QVERIFY(fixture.commands.ReadVCards({fixture.Path("renamed.vcf")}, renamed).done);
        const std::vector<CCardMatch> matches = fixture.commands.MatchCards(renamed);
        QCOMPARE(matches[0].kind, CCardMatch::Kind::Update);
        QCOMPARE(matches[1].kind, CCardMatch::Kind::New); // Ada had no number: names alone
        QCOMPARE(matches[2].kind, CCardMatch::Kind::Update);
        store.SetCurrentGroup(0);
        fixture.Select("Grace");
        const std::string graceGroup = fixture.commands.SelectedEntry()->GetGroupName();
        store.SetCurrentGroup(1);
        const CCommandOutcome outcome = fixture.commands.ImportVCards(renamed);
        QVERIFY(outcome.changed);
        QVERIFY2(outcome.messages[0].text.contains("1 entry imported into the group Business.\n"
                                                   "2 entries the book already held updated"),
                 qPrintable(outcome.messages[0].text));
        QCOMPARE(store.GetGroupCount(), groups);
        const CEntry& marie = *store.Group(science).EntryAt(1);
        QCOMPARE(marie.GetLastName(), std::string("Sk\xc5\x82odowska-Curie"));
        QCOMPARE(marie.GetMobilePhone(), std::string("2"));
        QCOMPARE(marie.GetGroupName(), std::string("Science"));
        QVERIFY(marie.GetNote().find("UID: 4f1c2a9e-0d1b-4f6a-9a57-1c3e5b7d9f20") !=
                std::string::npos);
        store.SetCurrentGroup(0);
        fixture.Select("Grace");
        const CEntry& grace = *fixture.commands.SelectedEntry();
        QCOMPARE(grace.GetMobilePhone(), std::string("9"));
        QCOMPARE(grace.GetGroupName(), graceGroup);
        // The picture the card did not bring stays.
        QCOMPARE(grace.GetPicture(), DataPath("pictures/grey_13x8.jpg").toStdString());
    }

    // The export is taken from the book as it is when asked for, and may be written
    // beside the window: changes meanwhile do not reach the file, and a cancelled
    // writing leaves no file.
    void exportIsTakenThenWritten() {
        Fixture fixture;
        CGroupStore& store = fixture.book.Store();
        const CBookCommands::CVCardExport job = fixture.commands.TakeVCardExport(
            Scope::Book, vcard::Version::V4, fixture.Path("b.vcf"));
        fixture.Select("Ada");
        QVERIFY(fixture.commands.Delete(platform::Answer::Yes).changed);

        platform::WorkProgress cancelled;
        cancelled.Cancel();
        const CCommandOutcome stopped = CBookCommands::WriteVCardExport(job, &cancelled);
        QVERIFY(!stopped.done);
        QVERIFY(stopped.messages.empty());
        QVERIFY(!QFile::exists(fixture.Path("b.vcf")));

        platform::WorkProgress going;
        QVERIFY(CBookCommands::WriteVCardExport(job, &going).done);
        QCOMPARE(going.Total(), std::uint64_t(3));
        QCOMPARE(Fixture::Cards(fixture.Path("b.vcf")),
                 (QStringList{"Ada Lovelace / Personal", "Bob Fischer / Chess",
                              "Grace Hopper / Personal"}));
        QCOMPARE(store.Group(0).GetCount(), 1);
    }

    // An entry renamed, given another company or otherwise edited goes out as the
    // same card, and comes back to itself; an edit that keeps the names adds nothing
    // to the note.
    void editedEntryKeepsItsCard_data() {
        QTest::addColumn<std::string>("first");
        QTest::addColumn<std::string>("last");
        QTest::addColumn<std::string>("company");
        QTest::addColumn<bool>("kept");
        QTest::newRow("phone only")
            << std::string("Ada") << std::string("Lovelace") << std::string() << false;
        QTest::newRow("last name")
            << std::string("Ada") << std::string("King") << std::string() << true;
        QTest::newRow("first name")
            << std::string("Augusta Ada") << std::string("Lovelace") << std::string() << true;
        QTest::newRow("company") << std::string("Ada") << std::string("Lovelace")
                                 << std::string("Analytical Engines") << true;
    }
    void editedEntryKeepsItsCard() {
        QFETCH(std::string, first);
        QFETCH(std::string, last);
        QFETCH(std::string, company);
        QFETCH(bool, kept);
        Fixture fixture;
        CGroupStore& store = fixture.book.Store();
        fixture.Select("Ada");
        const QString uid = fixture.ExportedUid();
        QVERIFY(uid.startsWith("urn:uuid:"));

        QVERIFY(fixture.commands.BeginEdit().done);
        CEntry& working = store.WorkingEntry();
        working.SetFirstName(first);
        working.SetLastName(last);
        working.SetCompanyName(company);
        working.SetMobilePhone("555-0199");
        working.SetNote("Met at the Royal Society.");
        QVERIFY(fixture.commands.Edited().done);
        QVERIFY(fixture.commands.SelectedEntry() != nullptr);
        const CEntry& ada = *fixture.commands.SelectedEntry();
        QCOMPARE(ada.GetFirstName(), first);
        QCOMPARE(ada.GetNote(),
                 kept ? "Met at the Royal Society.\r\n\r\nFrom vCard:\r\nUID: " + uid.toStdString()
                      : std::string("Met at the Royal Society."));
        QCOMPARE(fixture.ExportedUid(), uid);

        // The card comes back to the entry it was made of, in this book; a second
        // edit keeps the same line.
        CVCardImport again;
        QVERIFY(fixture.commands.ReadVCards({fixture.Path("entry.vcf")}, again).done);
        QCOMPARE(fixture.commands.MatchCards(again).at(0).kind, CCardMatch::Kind::Unchanged);
        QVERIFY(fixture.commands.BeginEdit().done);
        store.WorkingEntry().SetLastName("Byron");
        QVERIFY(fixture.commands.Edited().done);
        QCOMPARE(fixture.ExportedUid(), uid);

        // A book that holds the entry as it first went out takes the card as that
        // entry changed, and keeps the UID from now on.
        Fixture other;
        const int groups = other.book.Store().GetGroupCount();
        const CCommandOutcome updated = other.Import({fixture.Path("entry.vcf")});
        QVERIFY(updated.changed);
        QCOMPARE(other.book.Store().GetGroupCount(), groups);
        other.Select(first);
        QVERIFY(other.commands.SelectedEntry() != nullptr);
        QCOMPARE(other.commands.SelectedEntry()->GetLastName(), std::string("Byron"));
        QCOMPARE(
            vcard::UidOfNote(QString::fromStdString(other.commands.SelectedEntry()->GetNote())),
            uid);
        QCOMPARE(other.ExportedUid(), uid);
    }

    // A file that is no vCard, or cannot be read, is told and nothing is imported:
    // no group is added and the book stays as it was.
    void brokenFilesImportNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("text") << QByteArray("name,phone\r\nAda,555\r\n")
                              << "holds no vCard (no BEGIN:VCARD line).\nNothing was imported.";
        QTest::newRow("empty") << QByteArray()
                               << "holds no vCard (no BEGIN:VCARD line).\nNothing was imported.";
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10)
                                << "holds no vCard (no BEGIN:VCARD line).\nNothing was imported.";
        QTest::newRow("missing") << QByteArray("-") << "could not be read.\nNothing was imported.";
    }
    void brokenFilesImportNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        Fixture fixture;
        const QString path = fixture.Path("in.vcf");
        WriteBytes(fixture.Path("good.vcf"), "BEGIN:VCARD\r\nFN:Ada\r\nEND:VCARD\r\n");
        if (bytes != "-")
            WriteBytes(path, bytes.toStdString());
        const std::string before = ReadBytes(fixture.Path("data.dat"));
        const int groups = fixture.book.Store().GetGroupCount();
        CVCardImport import;
        const CCommandOutcome outcome =
            fixture.commands.ReadVCards({fixture.Path("good.vcf"), path}, import);
        QVERIFY(!outcome.done);
        QCOMPARE(outcome.messages.size(), std::size_t(1));
        QVERIFY2(outcome.messages[0].text.endsWith(message), qPrintable(outcome.messages[0].text));
        QCOMPARE(fixture.book.Store().GetGroupCount(), groups);
        QCOMPARE(ReadBytes(fixture.Path("data.dat")), before);
    }

    // The group offered: the category every card carries, else the first file's name.
    // Problems of the files come with the report, each with its file's name.
    void readingOffersAGroupAndKeepsProblems() {
        Fixture fixture;
        const std::string card = "BEGIN:VCARD\r\nFN:Ada\r\nCATEGORIES:Math\r\nEND:VCARD\r\n";
        WriteBytes(fixture.Path("one.vcf"), card + card);
        WriteBytes(fixture.Path("two.vcf"), "BEGIN:VCARD\r\nFN:Bob\r\nno colon\r\nEND:VCARD\r\n");
        CVCardImport import;
        QVERIFY(fixture.commands.ReadVCards({fixture.Path("one.vcf")}, import).done);
        QCOMPARE(import.groupName, QStringLiteral("Math"));
        QVERIFY(import.problems.isEmpty());
        QVERIFY(
            fixture.commands.ReadVCards({fixture.Path("one.vcf"), fixture.Path("two.vcf")}, import)
                .done);
        QCOMPARE(import.cards.size(), std::size_t(3));
        QCOMPARE(import.groupName, QStringLiteral("one"));
        QCOMPARE(import.problems,
                 QStringList{"two.vcf: Line 3 is not a vCard property: it is kept in the note."});

        const CCommandOutcome outcome =
            fixture.Import({fixture.Path("one.vcf"), fixture.Path("two.vcf")});
        QCOMPARE(outcome.messages[0].icon, platform::Icon::Warning);
        QVERIFY(outcome.messages[0].text.endsWith(
            "\n\ntwo.vcf: Line 3 is not a vCard property: it is kept in the note."));
        const CGroupStore& store = fixture.book.Store();
        QCOMPARE(store.GroupName(store.CurrentGroup()), std::string("one"));
        // Bob's stray line is in his note, Ada's category "Math" is not the group's.
        const CGroupList& group = store.Group(store.CurrentGroup());
        QCOMPARE(group.EntryAt(3)->GetNote(),
                 std::string("From vCard:\r\nUnreadable line: no colon"));
        QCOMPARE(group.EntryAt(1)->GetNote(), std::string("From vCard:\r\nCategories: Math"));
    }

    // A book of the old code page keeps what it can hold and '?' for the rest.
    void windowsCodePageBookTakesWhatItCan() {
        Fixture fixture;
        fixture.book.Store().SetCodePage(CodePage::Windows1252);
        WriteBytes(fixture.Path("in.vcf"),
                   "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zo\xc3\xab \xe6\x9d\x8e\r\n"
                   "N:\xe6\x9d\x8e;Zo\xc3\xab;;;\r\nEND:VCARD\r\n");
        QVERIFY(fixture.Import({fixture.Path("in.vcf")}, QStringLiteral("Caf\u00e9")).done);
        const CGroupStore& store = fixture.book.Store();
        const CEntry& entry = *store.Group(store.CurrentGroup()).EntryAt(1);
        QCOMPARE(entry.GetFirstName(), std::string("Zo\xeb"));
        QCOMPARE(entry.GetLastName(), std::string("?"));
        QCOMPARE(entry.GetGroupName(), std::string("Caf\xe9"));
    }
};

QTEST_GUILESS_MAIN(TestBookVCardCommands)
#include "tst_bookvcardcommands.moc"
