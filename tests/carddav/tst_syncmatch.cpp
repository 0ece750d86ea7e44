/*
 * Tests how a sync pairs address-book entries with cards on a CardDAV server and decides what to
 * write on each side. It covers entry fingerprints through card text and back, name keys,
 * MatchEntries pairing entries with records of the last sync, RecordEdit, merges that keep a
 * foreign card's lines, conflict copies and ApplySyncChanges. CVersions holds Ada in each version
 * plus an unchanged Bob, and Name maps any entry back to its version by fingerprint, so expected
 * outcomes can be written as short "facts" strings built by Facts. The reconcile tests build a
 * book, the records and a server map, derive CRemoteChanges as a server would report them, read
 * only the cards CardsToRead asks for, then compare Reconcile's decisions. The race tests run
 * DecideSaveRace and DecideDeleteRace on decisions primed with Remember.
 */
#include "StoreBuilders.h"
#include "carddav/DavUrl.h"
#include "carddav/SyncMatch.h"
#include "carddav/SyncReconcile.h"
#include "vcard/VCardEntry.h"
#include "vcard/VCardReader.h"

#include <QMap>
#include <QTest>
#include <map>

// Lets CEntry be the type of a QTest data column.
Q_DECLARE_METATYPE(CEntry)

using namespace carddav;
using F = CEntry::Field;

namespace {

// Every card is written and read as belonging to this group; the fingerprint ignores the group
// name, as fingerprintSeesEachField checks.
const std::string kGroup = "Friends";

// Fills every text field, including semicolons, commas, a backslash, a newline and a non-ASCII
// street, all of which card text must escape; this way the round trips exercise the quoting.
CEntry Full(const std::string& first, const std::string& last) {
    CEntry entry = orvtest::Person(first, last, "Acme; Sons, Ltd");
    entry.SetHomePhone("+49 30 1234");
    entry.SetWorkPhone("+49 30 5678");
    entry.SetFaxNumber("+49 30 9999");
    entry.SetPagerNumber("0800 1");
    entry.SetMobilePhone("+49 170 42");
    entry.SetStreetAddress("Hauptstra\xc3\x9f"
                           "e 1");
    entry.SetCity("Berlin");
    entry.SetState("BE");
    entry.SetZipCode("10115");
    entry.SetCountry("Germany");
    entry.SetEmailAddress("a@example.com");
    entry.SetHomepage("https://example.com/a,b");
    entry.SetNote("Line one\nLine two; with \\ backslash");
    return entry;
}

// All fingerprints in these tests use the same group and UTF-8, so equal prints mean equal
// contents to a sync.
QString Print(const CEntry& entry) {
    return EntryFingerprint(entry, kGroup, CodePage::Utf8);
}

// Names in list order, which lets a test check both which entries are left and where they stand.
QStringList FirstNames(const CGroupList& list) {
    QStringList names;
    for (const CEntry& entry : list)
        names << QString::fromStdString(entry.GetFirstName());
    return names;
}

// A card another program wrote, with lines an entry has no field for.
const QByteArray kForeignCard = "BEGIN:VCARD\r\n"
                                "VERSION:3.0\r\n"
                                "PRODID:-//Other//EN\r\n"
                                "UID:other-1\r\n"
                                "FN:Ada Lovelace\r\n"
                                "N:Lovelace;Ada;;;\r\n"
                                "TEL;TYPE=CELL:+44 1\r\n"
                                "TEL;TYPE=CELL:+44 2\r\n"
                                "EMAIL;TYPE=INTERNET:ada@example.com\r\n"
                                "BDAY:1815-12-10\r\n"
                                "X-CUSTOM:kept\r\n"
                                "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\r\n"
                                "NOTE:Mathematician\r\n"
                                "END:VCARD\r\n";

// The decision table's sides: Ada in her versions (as last synced, changed here,
// changed there, renamed here), and Bob, unchanged everywhere.
const QUrl kBook(QStringLiteral("https://dav.example/book/"));
// A fixed time makes ConflictCopy produce the same note on every call, which Name relies on when
// it recognises a conflict copy by its fingerprint.
const QDateTime kNow(QDate(2026, 12, 17), QTime(4, 0), Qt::UTC);

// For example, "a" gives the book URL followed by "a.vcf"; Facts and the tests take the four
// characters of ".vcf" back off to get the name again.
QUrl Href(const QString& name) {
    return QUrl(kBook.toString() + name + QStringLiteral(".vcf"));
}

// Each variant differs from ada0 in one field: here in the mobile number, there in the city,
// renamed in the first name. Bob is a separate person who stays unchanged.
struct CVersions {
    CEntry ada0 = Full("Ada", "Lovelace");
    CEntry here = ada0;
    CEntry there = ada0;
    CEntry renamed = ada0;
    CEntry bob = Full("Bob", "Babbage");
    CVersions() {
        here.SetMobilePhone("+1 here");
        there.SetCity("There");
        renamed.SetFirstName("Augusta");
    }
    // Which version an entry is, by its contents; "conflict" for the marked copy.
    QString Name(const CEntry& entry) const {
        // Each version is checked as itself first and then as its conflict copy, and the first
        // match wins; an entry matching none is "?".
        const std::pair<const char*, const CEntry*> known[] = {{"ada0", &ada0},
                                                               {"here", &here},
                                                               {"there", &there},
                                                               {"renamed", &renamed},
                                                               {"bob", &bob}};
        for (const auto& [name, version] : known) {
            if (Print(entry) == Print(*version))
                return QLatin1String(name);
            if (Print(entry) == Print(ConflictCopy(*version, kNow, CodePage::Utf8)))
                return QStringLiteral("conflict ") + QLatin1String(name);
        }
        return QStringLiteral("?");
    }
    // Records keep only fingerprints, so the print is turned back into a version here. Only the
    // five plain versions can match, never a conflict copy.
    QString NameOfPrint(const QString& print) const {
        for (const CEntry* version : {&ada0, &here, &there, &renamed, &bob})
            if (print == Print(*version))
                return Name(*version);
        return QStringLiteral("?");
    }
};

// Server-side card text for an entry, with the UID given; the reconcile tests use the card's file
// name as its UID.
QByteArray Card(const CEntry& entry, const QString& uid) {
    return NewCardText(entry, kGroup, CodePage::Utf8, uid);
}

// The group, code page and time that every sync call in these tests shares.
CSyncContext Context() {
    return {kGroup, CodePage::Utf8, kNow};
}

// The decisions in short: the writes in order, the changes to the book, the record
// (its cards by name, but Bob's) and the counts.
QStringList Facts(const CSyncDecisions& decisions, const CVersions& versions) {
    // The order is fixed: writes, then replaced, removed and added book entries, then records
    // without Bob's, then the non-zero counts. For example, "update a@1 here" means an update of
    // a.vcf against ETag 1 that carries the "here" version.
    QStringList facts;
    const auto nameOf = [](const QUrl& href) { return href.fileName().chopped(4); };
    for (const CSyncWrite& write : decisions.writes) {
        switch (write.kind) {
        case CSyncWrite::Kind::Create:
            facts << QStringLiteral("create ") + versions.Name(write.entry);
            break;
        case CSyncWrite::Kind::Update:
            facts << QStringLiteral("update %1@%2 %3")
                         .arg(nameOf(write.href), write.etag, versions.Name(write.entry));
            break;
        case CSyncWrite::Kind::Delete:
            facts << QStringLiteral("delete %1@%2").arg(nameOf(write.href), write.etag);
            break;
        }
    }
    // Positions are 1-based, as the apply test shows.
    for (const auto& [position, entry] : decisions.changes.replaced)
        facts << QStringLiteral("replace %1 %2").arg(position).arg(versions.Name(entry));
    for (const int position : decisions.changes.removed)
        facts << QStringLiteral("remove %1").arg(position);
    for (const CEntry& entry : decisions.changes.added)
        facts << QStringLiteral("add ") + versions.Name(entry);
    // Bob's record is left out because every row expects it unchanged; reconcile checks it
    // separately.
    for (const CSyncedCard& card : decisions.Records()) {
        if (nameOf(card.href) == QLatin1String("b"))
            continue;
        facts << QStringLiteral("record %1@%2 %3%4")
                     .arg(nameOf(card.href), card.etag, versions.NameOfPrint(card.fingerprint),
                          card.editedTo.isEmpty() ? QString() : QStringLiteral(" edited"));
    }
    const CSyncReport& report = decisions.report;
    const std::pair<const char*, int> counts[] = {{"down", report.downloaded},
                                                  {"updated", report.updatedLocally},
                                                  {"deleted", report.deletedLocally},
                                                  {"conflicts", report.conflicts}};
    // Zero counts are omitted, so an untouched case lists only its record.
    for (const auto& [what, count] : counts)
        if (count != 0)
            facts << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(count);
    return facts;
}

} // namespace

class TestSyncMatch : public QObject {
    Q_OBJECT
private slots:
    void fingerprintRoundTrip_data();
    void fingerprintRoundTrip();
    void fingerprintSeesEachField();
    void nameKey_data();
    void nameKey();
    void match_data();
    void match();
    void matchByRecordedEdit_data();
    void matchByRecordedEdit();
    void recordEdit_data();
    void recordEdit();
    void mergeKeepsExtras();
    void mergeFollowsTheNote_data();
    void mergeFollowsTheNote();
    void newCardUid();
    void conflictCopy();
    void apply();
    void reconcile_data();
    void reconcile();
    void reconcilePictures_data();
    void reconcilePictures();
    void saveRace_data();
    void saveRace();
    void deleteRace_data();
    void deleteRace();
};

// Each row is an entry that must come back from its own card with the same fingerprint.
void TestSyncMatch::fingerprintRoundTrip_data() {
    QTest::addColumn<CEntry>("entry");
    QTest::newRow("names only") << orvtest::Person("Grace", "Hopper");
    QTest::newRow("every field") << Full("Zo\xc3\xab", "O'Neil");
    QTest::newRow("company only") << orvtest::Person("", "", "Acme");
    // The mapping makes a lone last name the first name: both sides agree on that.
    QTest::newRow("last name only") << orvtest::Person("", "Turing");
    CEntry spaced = orvtest::Person("  Alan ", "Turing  ");
    spaced.SetNote("trailing\n\n");
    QTest::newRow("blanks") << spaced;
    CEntry pictured = orvtest::Person("Pic", "Ture");
    pictured.SetPicture("/nowhere/pic.jpg");
    QTest::newRow("picture") << pictured;
}

// The print is 64 characters and stable across calls. It survives writing the entry to card text
// and reading it back, and a merge of that card with its own entry.
void TestSyncMatch::fingerprintRoundTrip() {
    QFETCH(CEntry, entry);
    const QString print = Print(entry);
    QCOMPARE(print.size(), 64);
    QCOMPARE(Print(entry), print);
    // The card made of the entry, read back, is the same entry to a sync.
    const QByteArray card = NewCardText(entry, kGroup, CodePage::Utf8, QStringLiteral("u-1"));
    const std::optional<CEntry> back = EntryOfCardText(card, kGroup, CodePage::Utf8);
    QVERIFY(back);
    QCOMPARE(Print(*back), print);
    QCOMPARE(back->GetGroupName(), kGroup);
    // And so is a card merged from it into itself.
    const std::optional<CEntry> merged = EntryOfCardText(
        MergedCardText(card, *back, kGroup, CodePage::Utf8), kGroup, CodePage::Utf8);
    QVERIFY(merged);
    QCOMPARE(Print(*merged), print);
}

// Appending "x" to each field in turn must change the print, with Picture as the one exception.
// The loop assumes the fields run without gaps from FirstName up to kFieldCount.
void TestSyncMatch::fingerprintSeesEachField() {
    const CEntry base = Full("Ada", "Lovelace");
    const QString print = Print(base);
    for (int f = int(F::FirstName); f < CEntry::kFieldCount; ++f) {
        CEntry changed = base;
        changed.Set(F(f), std::string(changed.Get(F(f))) + "x");
        if (F(f) == F::Picture)
            QCOMPARE(Print(changed), print); // pictures do not travel in the mapping
        else
            QVERIFY2(Print(changed) != print, qPrintable(QString::number(f)));
    }
    CEntry regrouped = base;
    regrouped.SetGroupName("Other");
    QCOMPARE(Print(regrouped), print);
}

// Case and runs of blanks do not change the key. A company counts only when there is no person's
// name, and a first name never equals the same last name.
void TestSyncMatch::nameKey_data() {
    QTest::addColumn<CEntry>("one");
    QTest::addColumn<CEntry>("other");
    QTest::addColumn<bool>("same");
    QTest::newRow("case") << orvtest::Person("ada", "LOVELACE")
                          << orvtest::Person("Ada", "Lovelace") << true;
    QTest::newRow("blanks") << orvtest::Person(" Ada ", "Love  lace")
                            << orvtest::Person("Ada", "Love lace") << true;
    QTest::newRow("a person's company does not count")
        << orvtest::Person("Ada", "Lovelace", "A") << orvtest::Person("Ada", "Lovelace") << true;
    QTest::newRow("a firm's does")
        << orvtest::Person("", "", "Acme") << orvtest::Person("", "", "Acme Ltd") << false;
    QTest::newRow("a firm is not a person")
        << orvtest::Person("", "", "Ada") << orvtest::Person("Ada", "") << false;
    QTest::newRow("first and last apart")
        << orvtest::Person("Ada", "") << orvtest::Person("", "Ada") << false;
}

void TestSyncMatch::nameKey() {
    QFETCH(CEntry, one);
    QFETCH(CEntry, other);
    QFETCH(bool, same);
    QCOMPARE(NameKey(one, CodePage::Utf8) == NameKey(other, CodePage::Utf8), same);
    // An empty entry gives an empty key.
    QVERIFY(NameKey(CEntry(), CodePage::Utf8).isEmpty());
}

void TestSyncMatch::match_data() {
    // Entries and records as fingerprint/name pairs ("" fingerprint: a placeholder).
    QTest::addColumn<QStringList>("entryPrints");
    // unchanged and edited have one slot per record, holding the 1-based entry paired with it or
    // 0; fresh lists the 1-based entries that no record took. In "one edited", record a pairs
    // unchanged with entry 1, while record b pairs only by name with entry 2, which gives
    // unchanged {1, 0} and edited {0, 2}.
    QTest::addColumn<QStringList>("entryNames");
    QTest::addColumn<QStringList>("recordPrints");
    QTest::addColumn<QStringList>("recordNames");
    QTest::addColumn<QList<int>>("unchanged");
    QTest::addColumn<QList<int>>("edited");
    QTest::addColumn<QList<int>>("fresh");
    using L = QStringList;
    using P = QList<int>;
    QTest::newRow("all as synced")
        << L{"a", "b"} << L{"A", "B"} << L{"b", "a"} << L{"", ""} << P{2, 1} << P{0, 0} << P{};
    QTest::newRow("one edited") << L{"a", "b2"} << L{"A", "B"} << L{"a", "b"} << L{"A", "B"}
                                << P{1, 0} << P{0, 2} << P{};
    QTest::newRow("new and deleted")
        << L{"a", "c"} << L{"A", "C"} << L{"a", "b"} << L{"A", "B"} << P{1, 0} << P{0, 0} << P{2};
    // Two entries with one name: which was edited is not clear, so neither pairs.
    QTest::newRow("ambiguous entries")
        << L{"x1", "x2"} << L{"X", "X"} << L{"x"} << L{"X"} << P{0} << P{0} << P{1, 2};
    QTest::newRow("ambiguous records")
        << L{"x3"} << L{"X"} << L{"x1", "x2"} << L{"X", "X"} << P{0, 0} << P{0, 0} << P{1};
    // Copies with equal contents take one record each.
    QTest::newRow("duplicates") << L{"d", "d", "d"} << L{"D", "D", "D"} << L{"d", "d"} << L{"", ""}
                                << P{1, 2} << P{0, 0} << P{3};
    // A placeholder entry pairs with nothing and is not fresh either.
    QTest::newRow("placeholder skipped") << L{""} << L{""} << L{} << L{} << P{} << P{} << P{};
    // A record without a name cannot pair by name, so the changed entry b2 is fresh.
    QTest::newRow("unknown record name")
        << L{"b2"} << L{"B"} << L{"b"} << L{""} << P{0} << P{0} << P{1};
}

void TestSyncMatch::match() {
    QFETCH(QStringList, entryPrints);
    QFETCH(QStringList, entryNames);
    QFETCH(QStringList, recordPrints);
    QFETCH(QStringList, recordNames);
    QFETCH(QList<int>, unchanged);
    QFETCH(QList<int>, edited);
    QFETCH(QList<int>, fresh);
    const auto vec = [](const QStringList& list) {
        return std::vector<QString>(list.begin(), list.end());
    };
    const CEntryMatch match =
        MatchEntries(vec(entryPrints), vec(entryNames), vec(recordPrints), vec(recordNames));
    QCOMPARE(QList<int>(match.unchanged.begin(), match.unchanged.end()), unchanged);
    QCOMPARE(QList<int>(match.edited.begin(), match.edited.end()), edited);
    QCOMPARE(QList<int>(match.fresh.begin(), match.fresh.end()), fresh);
}

// The fourth list is each record's recorded edit, the print its entry was last edited to. An entry
// whose print equals that edit pairs as edited even under a new name. That pairing wins over a
// name match, as in "the edit before a name", where entry 2 takes the record and entry 1, though
// named "A", is fresh.
void TestSyncMatch::matchByRecordedEdit_data() {
    QTest::addColumn<QStringList>("entryPrints");
    QTest::addColumn<QStringList>("entryNames");
    QTest::addColumn<QStringList>("recordPrints");
    QTest::addColumn<QStringList>("recordEdits");
    QTest::addColumn<QList<int>>("unchanged");
    QTest::addColumn<QList<int>>("edited");
    QTest::addColumn<QList<int>>("fresh");
    using L = QStringList;
    using P = QList<int>;
    // Record names are those of the cards: "A" for record "a".
    QTest::newRow("renamed") << L{"a2"} << L{"Z"} << L{"a"} << L{"a2"} << P{0} << P{1} << P{};
    QTest::newRow("edit undone") << L{"a"} << L{"A"} << L{"a"} << L{"a2"} << P{1} << P{0} << P{};
    QTest::newRow("edited entry gone")
        << L{"b"} << L{"B"} << L{"a"} << L{"a2"} << P{0} << P{0} << P{1};
    QTest::newRow("the edit before a name")
        << L{"a3", "a2"} << L{"A", "Z"} << L{"a"} << L{"a2"} << P{0} << P{2} << P{1};
    // Edited into a copy of another entry: each record still finds one.
    QTest::newRow("edited into a copy")
        << L{"b", "b"} << L{"B", "B"} << L{"a", "b"} << L{"b", ""} << P{0, 2} << P{1, 0} << P{};
}

void TestSyncMatch::matchByRecordedEdit() {
    QFETCH(QStringList, entryPrints);
    QFETCH(QStringList, entryNames);
    QFETCH(QStringList, recordPrints);
    QFETCH(QStringList, recordEdits);
    QFETCH(QList<int>, unchanged);
    QFETCH(QList<int>, edited);
    QFETCH(QList<int>, fresh);
    const auto vec = [](const QStringList& list) {
        return std::vector<QString>(list.begin(), list.end());
    };
    // Every record is named after its print, upper-cased, so record "a" has the name "A".
    std::vector<QString> recordNames;
    for (const QString& print : recordPrints)
        recordNames.push_back(print.toUpper());
    const CEntryMatch match = MatchEntries(vec(entryPrints), vec(entryNames), vec(recordPrints),
                                           recordNames, vec(recordEdits));
    QCOMPARE(QList<int>(match.unchanged.begin(), match.unchanged.end()), unchanged);
    QCOMPARE(QList<int>(match.edited.begin(), match.edited.end()), edited);
    QCOMPARE(QList<int>(match.fresh.begin(), match.fresh.end()), fresh);
}

// RecordEdit looks for the record whose current print equals before, where the current print is
// its edit if it has one and its fingerprint otherwise. It stores after as the edit, or clears the
// edit when after equals the fingerprint. With copies, the first record whose current print
// matches is the one changed. When no record matches, or before equals after, it returns false.
void TestSyncMatch::recordEdit_data() {
    // The records' fingerprints and edits before; the edits after.
    QTest::addColumn<QStringList>("prints");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QStringList>("editsAfter");
    using L = QStringList;
    QTest::newRow("first edit") << L{"a", "b"} << L{"", ""} << "b"
                                << "b2" << true << L{"", "b2"};
    QTest::newRow("a second edit follows the first") << L{"a"} << L{"a2"} << "a2"
                                                     << "a3" << true << L{"a3"};
    QTest::newRow("edited back") << L{"a"} << L{"a2"} << "a2"
                                 << "a" << true << L{""};
    QTest::newRow("not synced") << L{"a"} << L{""} << "n"
                                << "n2" << false << L{""};
    QTest::newRow("copies: the one not edited yet") << L{"d", "d"} << L{"d2", ""} << "d"
                                                    << "d3" << true << L{"d2", "d3"};
    QTest::newRow("nothing changed") << L{"a"} << L{""} << "a"
                                     << "a" << false << L{""};
}

void TestSyncMatch::recordEdit() {
    QFETCH(QStringList, prints);
    QFETCH(QStringList, edits);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, changed);
    QFETCH(QStringList, editsAfter);
    // Only the fingerprint and the edit matter here; the other record fields stay empty.
    CSyncedGroup group;
    for (qsizetype i = 0; i < prints.size(); ++i) {
        CSyncedCard card;
        card.fingerprint = prints[i];
        card.editedTo = edits[i];
        group.cards.push_back(card);
    }
    QCOMPARE(RecordEdit(group, before, after), changed);
    QStringList now;
    for (const CSyncedCard& card : group.cards)
        now << card.editedTo;
    QCOMPARE(now, editsAfter);
}

// Reading the foreign card maps its first cell number to the mobile and moves the unmapped lines
// into the note under "From vCard:". The merge keeps those lines from the card's own text,
// replaces the mapped lines with the edited entry's values, and writes each single property once.
void TestSyncMatch::mergeKeepsExtras() {
    const std::optional<CEntry> read = EntryOfCardText(kForeignCard, kGroup, CodePage::Utf8);
    QVERIFY(read);
    QCOMPARE(read->GetMobilePhone(), std::string("+44 1"));
    QVERIFY(read->GetNote().find("From vCard:") != std::string::npos);
    CEntry edited = *read;
    edited.SetMobilePhone("+44 9");
    edited.SetCity("London");
    const QByteArray merged = MergedCardText(kForeignCard, edited, kGroup, CodePage::Utf8);
    // The other program's lines stay; the mapped ones are the entry's.
    for (const QByteArray& kept :
         {QByteArray("UID:other-1"), QByteArray("BDAY:1815-12-10"), QByteArray("X-CUSTOM:kept"),
          QByteArray("TEL;TYPE=CELL:+44 2"), QByteArray("PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo="),
          QByteArray("VERSION:3.0")})
        QVERIFY2(merged.contains(kept), merged.constData());
    // The first cell number was the mapped one, so the edited mobile replaces it.
    QVERIFY2(!merged.contains("+44 1"), merged.constData());
    QCOMPARE(merged.count("UID:"), 1);
    QCOMPARE(merged.count("NOTE"), 1);
    QCOMPARE(merged.count("PHOTO"), 1);
    QCOMPARE(merged.count("BEGIN:VCARD"), 1);
    QVERIFY(merged.endsWith("END:VCARD\r\n"));
    // Read back, it is the edited entry, extras in the note as before.
    const std::optional<CEntry> back = EntryOfCardText(merged, kGroup, CodePage::Utf8);
    QVERIFY(back);
    QCOMPARE(back->GetMobilePhone(), std::string("+44 9"));
    QCOMPARE(back->GetCity(), std::string("London"));
    QCOMPARE(back->GetNote(), edited.GetNote());
    QCOMPARE(Print(*back), Print(edited));
}

// The note's section is the entry's word on the lines it keeps: as the card has them
// they stay in the card's form, changed or removed there they change or go.
void TestSyncMatch::mergeFollowsTheNote_data() {
    // from and to are the text replaced in the entry's note, with from empty meaning no change;
    // present and absent are byte strings the merged card must contain or lack.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QByteArrayList>("present");
    QTest::addColumn<QByteArrayList>("absent");
    using B = QByteArrayList;
    QTest::newRow("unchanged") << ""
                               << "" << B{"BDAY:1815-12-10", "X-CUSTOM:kept", "TEL;TYPE=CELL:+44 2"}
                               << B{};
    QTest::newRow("changed") << "Birthday: 1815-12-10"
                             << "Birthday: 1815-12-11" << B{"BDAY;", ":1815-12-11", "X-CUSTOM:kept"}
                             << B{"1815-12-10"};
    QTest::newRow("removed") << "\nX-CUSTOM: kept"
                             << "" << B{"BDAY:1815-12-10"} << B{"X-CUSTOM", "kept"};
    QTest::newRow("added") << "X-CUSTOM: kept"
                           << "X-CUSTOM: kept\nNickname: Addy"
                           << B{"X-CUSTOM:kept", "NICKNAME;", ":Addy", "BDAY:1815-12-10"} << B{};
    QTest::newRow("a second telephone changed")
        << "Phone (cell): +44 2"
        << "Phone (cell): +44 3" << B{"+44 3"} << B{"+44 2"};
    // The heading inside the user's own text is no section of its own.
    QTest::newRow("heading in the note's text")
        << "Mathematician"
        << "Mathematician\nFrom vCard:\nwhat the phone said"
        << B{"NOTE:Mathematician\\nFrom vCard:\\nwhat the phone said", "BDAY:1815-12-10",
             "X-CUSTOM:kept"}
        << B{};
}

void TestSyncMatch::mergeFollowsTheNote() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QByteArrayList, present);
    QFETCH(QByteArrayList, absent);
    const std::optional<CEntry> read = EntryOfCardText(kForeignCard, kGroup, CodePage::Utf8);
    QVERIFY(read);
    // The note comes back with CRLF line ends, so they become LF before the rows' single-line text
    // is matched.
    QString note = QString::fromStdString(read->GetNote()).replace(QStringLiteral("\r\n"), "\n");
    if (!from.isEmpty()) {
        QVERIFY2(note.contains(from), qPrintable(note));
        note.replace(from, to);
    }
    CEntry edited = *read;
    edited.SetNote(note.toStdString());
    const QByteArray merged = MergedCardText(kForeignCard, edited, kGroup, CodePage::Utf8);
    for (const QByteArray& line : present)
        QVERIFY2(merged.contains(line), merged.constData());
    for (const QByteArray& line : absent)
        QVERIFY2(!merged.contains(line), merged.constData());
    // These appear exactly once whatever the edit; "\nN:" is searched so that the FN line is not
    // counted too.
    for (const char* once : {"UID:other-1", "PHOTO", "NOTE", "\nN:"})
        QCOMPARE(merged.count(once), 1);
    // Read back, it is the edited entry.
    const std::optional<CEntry> back = EntryOfCardText(merged, kGroup, CodePage::Utf8);
    QVERIFY(back);
    // The note's text lines and its extras, as "label: value", are compared after sorting, so only
    // their contents count and not their order.
    QStringList wanted = vcard::SplitNote(note).text.split(QLatin1Char('\n'));
    for (const vcard::CNoteExtra& extra : vcard::SplitNote(note).extras)
        wanted << extra.label + QStringLiteral(": ") + extra.value;
    QStringList got =
        vcard::SplitNote(QString::fromStdString(back->GetNote())).text.split(QLatin1Char('\n'));
    for (const vcard::CNoteExtra& extra :
         vcard::SplitNote(QString::fromStdString(back->GetNote())).extras)
        got << extra.label + QStringLiteral(": ") + extra.value;
    wanted.sort();
    got.sort();
    QCOMPARE(got, wanted);
}

// UidOfCardText returns the UID line's value, and an empty string when the card has none.
// EntryOfCardText gives no entry for text that holds no card.
void TestSyncMatch::newCardUid() {
    const QByteArray card =
        NewCardText(Full("Ada", "Lovelace"), kGroup, CodePage::Utf8, QStringLiteral("urn:uuid:x"));
    QCOMPARE(UidOfCardText(card), QStringLiteral("urn:uuid:x"));
    QCOMPARE(card.count("UID:"), 1);
    QCOMPARE(UidOfCardText(kForeignCard), QStringLiteral("other-1"));
    QVERIFY(UidOfCardText("BEGIN:VCARD\r\nEND:VCARD\r\n").isEmpty());
    QVERIFY(!EntryOfCardText("no card here", kGroup, CodePage::Utf8));
}

// The copy keeps the server's fields, and its note is the conflict heading, a CRLF, then the
// server's note. An entry without a note gets the heading alone.
void TestSyncMatch::conflictCopy() {
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC);
    CEntry server = orvtest::Person("Ada", "Lovelace");
    server.SetNote("Their note");
    const CEntry copy = ConflictCopy(server, when, CodePage::Utf8);
    // In the book's own line ends.
    QCOMPARE(QString::fromStdString(copy.GetNote()),
             QStringLiteral("Conflict from the server (2026-03-04 05:06 UTC):\r\nTheir note"));
    QCOMPARE(copy.GetFirstName(), std::string("Ada"));
    QCOMPARE(ConflictCopy(orvtest::Person("A"), when, CodePage::Utf8).GetNote(),
             ConflictHeading(when).toStdString());
}

// Positions are 1-based and refer to the list before any change. From A, B, C, D, B at position 2
// becomes B2, and A and C at positions 1 and 3 go, leaving B2 and D, with E appended; each entry
// written gets kGroup.
void TestSyncMatch::apply() {
    CGroupList list;
    for (const char* name : {"A", "B", "C", "D"})
        orvtest::Append(list, orvtest::Person(name));
    CLocalChanges changes;
    changes.replaced.emplace_back(2, orvtest::Person("B2"));
    changes.removed = {1, 3};
    changes.added = {orvtest::Person("E")};
    ApplySyncChanges(list, changes, kGroup);
    QCOMPARE(FirstNames(list), (QStringList{"B2", "D", "E"}));
    QCOMPARE(list.EntryAt(1)->GetGroupName(), kGroup);
    QCOMPARE(list.EntryAt(3)->GetGroupName(), kGroup);

    // Emptied, the group shows its placeholder; filled, it gives way.
    CLocalChanges removeAll;
    removeAll.removed = {1, 2, 3};
    ApplySyncChanges(list, removeAll, kGroup);
    QCOMPARE(list.GetCount(), 1);
    QVERIFY(list.EntryAt(1)->IsPlaceholder());
    CLocalChanges add;
    add.added = {orvtest::Person("F")};
    ApplySyncChanges(list, add, kGroup);
    QCOMPARE(FirstNames(list), QStringList{"F"});
}

// Every way Ada can stand here and there since the last sync, and what the sync then
// does; Bob, unchanged on both sides, is never touched.
void TestSyncMatch::reconcile_data() {
    // The sides are given as words, and reconcile builds the book, the records and the server from
    // them.
    QTest::addColumn<QString>(
        "here"); // same, changed, renamed, renamed unrecorded, deleted, new, none
    QTest::addColumn<QString>("there"); // same, changed, same change, deleted, gone when read,
                                        // unreadable, new same, new other, none
    QTest::addColumn<bool>("full");     // the server listed every card (no token)
    QTest::addColumn<QStringList>("facts");
    // The tag reads, for instance, "same here, changed there, listed".
    const auto row = [](const char* here, const char* there, bool full, QStringList facts) {
        QTest::addRow("%s here, %s there%s", here, there, full ? ", listed" : "")
            << QString::fromLatin1(here) << QString::fromLatin1(there) << full << facts;
    };
    row("same", "same", false, {"record a@1 ada0"});
    row("same", "same", true, {"record a@1 ada0"});
    row("same", "changed", false, {"replace 1 there", "record a@2 there", "updated 1"});
    row("same", "deleted", false, {"remove 1", "deleted 1"});
    row("same", "deleted", true, {"remove 1", "deleted 1"});
    row("same", "gone when read", false, {"remove 1", "deleted 1"});
    row("changed", "same", false, {"update a@1 here", "record a@1 ada0"});
    row("changed", "same", true, {"update a@1 here", "record a@1 ada0"});
    // The book's version over the card, the server's beside it on both sides.
    row("changed", "changed", false,
        {"create conflict there", "update a@2 here", "add conflict there", "record a@2 there",
         "conflicts 1"});
    row("changed", "same change", false, {"record a@2 here"});
    row("changed", "deleted", false, {"create here"});
    row("changed", "gone when read", false, {"create here"});
    row("deleted", "same", false, {"delete a@1", "record a@1 ada0"});
    row("deleted", "changed", false, {"add there", "record a@2 there", "down 1"});
    row("deleted", "deleted", false, {});
    // A rename known by its recorded edit updates the same card; one made by other
    // means goes up as a new card, the old one away.
    row("renamed", "same", false, {"update a@1 renamed", "record a@1 ada0 edited"});
    row("renamed", "changed", false,
        {"create conflict there", "update a@2 renamed", "add conflict there",
         "record a@2 there edited", "conflicts 1"});
    row("renamed unrecorded", "same", false, {"delete a@1", "create renamed", "record a@1 ada0"});
    row("new", "none", false, {"create ada0"});
    // The same entry new on both sides ties instead of doubling.
    row("new", "new same", false, {"record c@7 ada0"});
    row("new", "new other", false, {"create ada0", "add there", "record c@7 there", "down 1"});
    row("none", "new other", false, {"add there", "record c@7 there", "down 1"});
    // A card the reader makes nothing of is left alone, and never deleted for it.
    row("same", "unreadable", false, {"record a@1 ada0"});
    // Changed here, the entry cannot pair with it: it goes up as a card of its own.
    row("changed", "unreadable", false, {"create here", "record a@1 ada0"});
    row("deleted", "unreadable", false, {"record a@1 ada0"});
}

void TestSyncMatch::reconcile() {
    QFETCH(QString, here);
    QFETCH(QString, there);
    QFETCH(bool, full);
    QFETCH(QStringList, facts);
    const CVersions v;
    // In these cases Ada's card was not there at the last sync, so she has no record.
    const bool fresh = there.startsWith(QLatin1String("new")) || there == QLatin1String("none");

    CGroupList book;
    std::vector<CSyncedCard> records;
    if (here == QLatin1String("same") || here == QLatin1String("new"))
        orvtest::Append(book, v.ada0);
    else if (here == QLatin1String("changed"))
        orvtest::Append(book, v.here);
    else if (here.startsWith(QLatin1String("renamed")))
        orvtest::Append(book, v.renamed);
    orvtest::Append(book, v.bob);
    // A renamed entry's record carries the rename as its recorded edit; a rename without one
    // leaves only the old fingerprint, so the sync sees a delete and a new card.
    if (!fresh && here != QLatin1String("new") && here != QLatin1String("none"))
        records.push_back({Href("a"), "1", "a", Print(v.ada0),
                           here == QLatin1String("renamed") ? Print(v.renamed) : QString()});
    // Bob is recorded at ETag 1 and stays at ETag 1 on the server, so no change ever involves him.
    records.push_back({Href("b"), "1", "b", Print(v.bob)});

    // The server now: name -> ETag and text.
    std::map<QString, std::pair<QString, QByteArray>> server{{"b", {"1", Card(v.bob, "b")}}};
    std::vector<QUrl> deleted;
    bool goneWhenRead = false;
    if (there == QLatin1String("same"))
        server["a"] = {"1", Card(v.ada0, "a")};
    else if (there == QLatin1String("changed"))
        server["a"] = {"2", Card(v.there, "a")};
    else if (there == QLatin1String("same change"))
        server["a"] = {"2", Card(v.here, "a")};
    else if (there == QLatin1String("unreadable"))
        server["a"] = {"2", "not a card"};
    else if (there == QLatin1String("deleted"))
        deleted.push_back(Href("a"));
    else if (there == QLatin1String("gone when read"))
        goneWhenRead = true;
    else if (there == QLatin1String("new same"))
        server["c"] = {"7", Card(v.ada0, "c")};
    else if (there == QLatin1String("new other"))
        server["c"] = {"7", Card(v.there, "c")};

    CRemoteChanges changes;
    changes.full = full;
    changes.deleted = deleted;
    // A full listing reports every card as changed. Otherwise, as after a sync token, only cards
    // that are unrecorded or whose ETag moved are reported, and deleted cards come in their own
    // list.
    for (const auto& [name, card] : server) {
        const auto known = std::find_if(records.begin(), records.end(),
                                        [&](const CSyncedCard& r) { return r.href == Href(name); });
        if (full || known == records.end() || known->etag != card.first)
            changes.changed.push_back({Href(name), card.first});
    }
    // The server reports a at ETag 2, but the card is not in the map, so no text arrives for it
    // when it is read.
    if (goneWhenRead)
        changes.changed.push_back({Href("a"), "2"});

    const CSyncContext context = Context();
    const CLocalSide local = LocalSideOf(book, context);
    const CServerSide side = ServerSideOf(records, changes);
    std::vector<CFetchedCard> cards;
    // Only the cards the decision needs are read. Names missing from the map are skipped, as when
    // a card vanished before it was fetched.
    for (const QUrl& href : CardsToRead(local, records, side)) {
        const QString name = href.fileName().chopped(4);
        // Bob is as last synced on both sides: never read.
        QVERIFY(name != QLatin1String("b"));
        if (const auto at = server.find(name); at != server.end())
            cards.push_back({href, at->second.first, at->second.second});
    }
    const CSyncDecisions decisions = Reconcile(context, local, records, side, cards);
    QCOMPARE(Facts(decisions, v), facts);
    // Bob's record is carried over unchanged under its resource key.
    const auto bob = decisions.cards.find(ResourceKey(Href("b")));
    QVERIFY(bob != decisions.cards.end());
    QCOMPARE(bob->second.etag, QStringLiteral("1"));
    QCOMPARE(bob->second.fingerprint, Print(v.bob));
}

// Pictures both ways: a new picture here is an edit, a new photo there comes in to
// be saved beside the book, and a record from before either was known takes the
// pictures as they are instead of sending every one.
void TestSyncMatch::reconcilePictures_data() {
    // The words in each column are looked up in marks and digests to get the values the code sees.
    QTest::addColumn<QString>("here");    // ada0 or here (fields changed)
    QTest::addColumn<QString>("picture"); // the entry's picture now: M0, M1, none, unreadable
    QTest::addColumn<QString>("synced");  // the record's picture and photo: "M0 P1", "? ?"...
    QTest::addColumn<QString>("there");   // same, changed, photo changed, photo removed,
                                          // changed conflict, new
    QTest::addColumn<QStringList>("facts");
    const auto row = [](const char* tag, const char* here, const char* picture, const char* synced,
                        const char* there, QStringList facts) {
        QTest::newRow(tag) << QString::fromLatin1(here) << QString::fromLatin1(picture)
                           << QString::fromLatin1(synced) << QString::fromLatin1(there) << facts;
    };
    row("as synced", "ada0", "M0", "M0 P1", "same", {"record a@1 M0 P1"});
    row("new picture here", "ada0", "M1", "M0 P1", "same",
        {"update a@1 ada0 +picture", "record a@1 M0 P1"});
    row("picture removed here", "ada0", "none", "M0 P1", "same",
        {"update a@1 ada0 +picture", "record a@1 M0 P1"});
    row("unreadable here", "ada0", "unreadable", "M0 P1", "same", {"record a@1 M0 P1"});
    // A record of an earlier version knows no picture: taken as it is, nothing sent.
    row("not known yet", "ada0", "M1", "? ?", "same", {"record a@1 M1 ?"});
    // ...but an edit carries a picture its card never had.
    row("edit, card without photo", "here", "M0", "? ?", "same",
        {"update a@1 here +picture", "record a@1 ? ?"});
    row("edit, card with photo", "here", "M0", "? ?", "photo there",
        {"update a@1 here", "record a@1 ? ?"});
    row("new photo there", "ada0", "M0", "M0 P1", "photo changed",
        {"replace 1 ada0 no picture", "photo in replace 0 P2", "record a@2 ? P2", "updated 1"});
    row("card changed there, photo as synced", "ada0", "M0", "M0 P1", "changed",
        {"replace 1 there /p/ada.jpg", "record a@2 M0 P1", "updated 1"});
    row("photo removed there", "ada0", "M0", "M0 P1", "photo removed",
        {"replace 1 there no picture", "record a@2 none -", "updated 1"});
    row("new picture here, card changed there", "ada0", "M1", "M0 P1", "changed",
        {"create conflict there +photo", "update a@2 ada0 +picture",
         "add conflict there no picture", "photo in add 0 P1", "record a@2 M0 P1", "conflicts 1"});
    row("new card with a photo", "none", "none", "", "new",
        {"add ada0 no picture", "photo in add 0 P2", "record c@7 ? P2", "down 1"});
}

void TestSyncMatch::reconcilePictures() {
    QFETCH(QString, here);
    QFETCH(QString, picture);
    QFETCH(QString, synced);
    QFETCH(QString, there);
    QFETCH(QStringList, facts);
    const CVersions v;
    const QString path = QStringLiteral("/p/ada.jpg");
    // Two marks for the same path with different contents, which stand for the picture changing
    // while its file keeps its name.
    const QString m0 = PictureMark(path, "one");
    const QString m1 = PictureMark(path, "two");
    const QString none = PictureMark({}, {});
    // Two photos of eight bytes that differ only in their last bytes, so their digests differ.
    vcard::CPhoto p1{std::string("\xff\xd8\xff\xe0 one", 8), "jpeg"};
    vcard::CPhoto p2{std::string("\xff\xd8\xff\xe0 two", 8), "jpeg"};
    const QMap<QString, QString> marks{{"M0", m0}, {"M1", m1}, {"none", none}, {"?", {}}};
    const QMap<QString, QString> digests{{"P1", PhotoDigest(p1)},
                                         {"P2", PhotoDigest(p2)},
                                         {"-", PhotoDigest(std::nullopt)},
                                         {"?", {}}};
    // Turns a mark or a digest back into its label: empty gives "?", and a value not in the map
    // gives "other".
    const auto nameOf = [](const QMap<QString, QString>& names, const QString& value) {
        return value.isEmpty() ? QStringLiteral("?") : names.key(value, QStringLiteral("other"));
    };
    // Writes the entry's card with the given photo, or with no photo when the pointer is null.
    const auto card = [&](const CEntry& entry, const vcard::CPhoto* photo, const char* uid) {
        const CPictureUpdate update{true, photo ? std::optional(*photo) : std::nullopt};
        return NewCardText(entry, kGroup, CodePage::Utf8, uid, &update);
    };

    CGroupList book;
    CLocalSide local;
    std::vector<CSyncedCard> records;
    // For "none", the book stays empty and local keeps its default, with no entries and no
    // pictures.
    if (here != QLatin1String("none")) {
        CEntry ada = here == QLatin1String("here") ? v.here : v.ada0;
        if (picture != QLatin1String("none"))
            ada.SetPicture(path.toStdString());
        orvtest::Append(book, ada);
        local = LocalSideOf(book, Context());
        // An unreadable picture is given an empty mark, as if it could not be read.
        local.pictures = {picture == QLatin1String("unreadable") ? QString()
                                                                 : marks.value(picture)};
    }
    // The last two fields are the record's picture mark and photo digest, after an empty edit; "?"
    // leaves them empty, as in a record from before pictures were tracked.
    if (!synced.isEmpty()) {
        const QStringList parts = synced.split(' ');
        records.push_back({Href("a"),
                           "1",
                           "a",
                           Print(v.ada0),
                           {},
                           marks.value(parts[0]),
                           digests.value(parts[1])});
    }
    std::vector<CFetchedCard> cards;
    CRemoteChanges changes;
    if (there == QLatin1String("same"))
        cards.push_back({Href("a"), "1", card(v.ada0, nullptr, "a")});
    else if (there == QLatin1String("photo there"))
        cards.push_back({Href("a"), "1", card(v.ada0, &p1, "a")});
    else if (there == QLatin1String("photo changed"))
        cards.push_back({Href("a"), "2", card(v.ada0, &p2, "a")});
    else if (there == QLatin1String("changed"))
        cards.push_back({Href("a"), "2", card(v.there, &p1, "a")});
    else if (there == QLatin1String("photo removed"))
        cards.push_back({Href("a"), "2", card(v.there, nullptr, "a")});
    else if (there == QLatin1String("new"))
        cards.push_back({Href("c"), "7", card(v.ada0, &p2, "c")});
    for (const CFetchedCard& fetched : cards)
        changes.changed.push_back({fetched.href, fetched.etag});
    const CServerSide side = ServerSideOf(records, changes);
    // What the sync reads is what the decision needs.
    std::vector<QUrl> wanted;
    // A card has to be read when its ETag moved, or when the local entry was edited or its picture
    // mark differs from the record's.
    for (const CFetchedCard& fetched : cards)
        if (fetched.etag != QLatin1String("1") ||
            (!local.entries.empty() &&
             (here == QLatin1String("here") || local.pictures.front() != records[0].picture)))
            wanted.push_back(fetched.href);
    // CardsToRead is checked only when both marks are known; the rows with an empty mark test only
    // the decisions.
    if (!local.pictures.empty() && !local.pictures.front().isEmpty() && !records.empty() &&
        !records[0].picture.isEmpty())
        QCOMPARE(CardsToRead(local, records, side), wanted);
    const CSyncDecisions decisions = Reconcile(Context(), local, records, side, cards);

    QStringList seen;
    const auto pictureOf = [](const CEntry& entry) {
        return entry.GetPicture().empty() ? QStringLiteral("no picture")
                                          : QString::fromStdString(entry.GetPicture());
    };
    // Only updates and creates are shown here; "+picture" marks an update that sends the picture,
    // and "+photo" a create that carries a photo.
    for (const CSyncWrite& write : decisions.writes) {
        if (write.kind == CSyncWrite::Kind::Update)
            seen << QStringLiteral("update %1@%2 %3%4")
                        .arg(write.href.fileName().chopped(4), write.etag, v.Name(write.entry),
                             write.sendPicture ? QStringLiteral(" +picture") : QString());
        else if (write.kind == CSyncWrite::Kind::Create)
            seen << QStringLiteral("create %1%2")
                        .arg(v.Name(write.entry),
                             write.photo ? QStringLiteral(" +photo") : QString());
    }
    for (const auto& [position, entry] : decisions.changes.replaced)
        seen << QStringLiteral("replace %1 %2 %3")
                    .arg(position)
                    .arg(v.Name(entry), pictureOf(entry));
    for (const CEntry& entry : decisions.changes.added)
        seen << QStringLiteral("add %1 %2").arg(v.Name(entry), pictureOf(entry));
    // A photo coming in is tied to the index of the replaced or added entry it belongs to.
    for (const CLocalChanges::CPhotoIn& in : decisions.changes.photos)
        seen << QStringLiteral("photo in %1 %2 %3")
                    .arg(in.replaced ? QStringLiteral("replace") : QStringLiteral("add"))
                    .arg(in.index)
                    .arg(nameOf(digests, PhotoDigest(in.photo)));
    for (const CSyncedCard& record : decisions.Records())
        seen << QStringLiteral("record %1@%2 %3 %4")
                    .arg(record.href.fileName().chopped(4), record.etag,
                         nameOf(marks, record.picture), nameOf(digests, record.photo));
    const CSyncReport& report = decisions.report;
    if (report.downloaded)
        seen << QStringLiteral("down %1").arg(report.downloaded);
    if (report.updatedLocally)
        seen << QStringLiteral("updated %1").arg(report.updatedLocally);
    if (report.conflicts)
        seen << QStringLiteral("conflicts %1").arg(report.conflicts);
    QCOMPARE(seen, facts);
}

// A save refused because the card changed on the server after it was read: it is
// read again and decided anew, never written over unseen.
void TestSyncMatch::saveRace_data() {
    // The card as read again decides the step. Gone means CreateInstead and nothing recorded. The
    // same change means Done with the new ETag recorded. Another change means Retry after a
    // conflict copy is added. An unreadable card means Retry with the old record kept.
    QTest::addColumn<QString>("now"); // the card when read again
    QTest::addColumn<int>("step");
    QTest::addColumn<QStringList>("facts");
    QTest::newRow("deleted meanwhile") << "gone" << int(RaceStep::CreateInstead) << QStringList{};
    QTest::newRow("the same change")
        << "here" << int(RaceStep::Done) << QStringList{"record a@3 here"};
    QTest::newRow("another change") << "there" << int(RaceStep::Retry)
                                    << QStringList{"create conflict there", "add conflict there",
                                                   "record a@3 there", "conflicts 1"};
    QTest::newRow("unreadable") << "unreadable" << int(RaceStep::Retry)
                                << QStringList{"record a@1 ada0"};
}

void TestSyncMatch::saveRace() {
    QFETCH(QString, now);
    QFETCH(int, step);
    QFETCH(QStringList, facts);
    const CVersions v;
    CSyncDecisions decisions;
    // Primes the record that the last sync left: a at ETag 1 with ada0's print.
    decisions.Remember(Href("a"), "1", "a", Print(v.ada0));
    // The refused save: an update of a against ETag 1 that carries the here version, merged over
    // the ada0 card text read earlier.
    CSyncWrite write{CSyncWrite::Kind::Update, Href("a"), "1", v.here, Card(v.ada0, "a")};
    std::optional<CFetchedCard> card;
    if (now == QLatin1String("here"))
        card = CFetchedCard{Href("a"), "3", Card(v.here, "a")};
    else if (now == QLatin1String("there"))
        card = CFetchedCard{Href("a"), "3", Card(v.there, "a")};
    else if (now == QLatin1String("unreadable"))
        card = CFetchedCard{Href("a"), "3", "not a card"};
    // Facts then shows whatever the decision added to the records, writes and book changes.
    QCOMPARE(int(DecideSaveRace(Context(), decisions, write, card)), step);
    QCOMPARE(Facts(decisions, v), facts);
    if (step == int(RaceStep::Retry)) {
        // Over the version just read, merged into it.
        QCOMPARE(write.etag, QStringLiteral("3"));
        QCOMPARE(write.serverCard, card->text);
        QCOMPARE(v.Name(write.entry), QStringLiteral("here"));
    }
}

void TestSyncMatch::deleteRace_data() {
    QTest::addColumn<QString>("now");
    QTest::addColumn<QStringList>("facts");
    QTest::newRow("deleted meanwhile") << "gone" << QStringList{};
    // Changed there after it was deleted here: the change comes back.
    QTest::newRow("changed") << "there" << QStringList{"add there", "record a@3 there", "down 1"};
    QTest::newRow("unreadable") << "unreadable" << QStringList{};
}

// A delete refused because the card changed: if it has since gone or cannot be read, nothing is
// decided, and if it changed, the server's version comes back into the book as a download.
void TestSyncMatch::deleteRace() {
    QFETCH(QString, now);
    QFETCH(QStringList, facts);
    const CVersions v;
    CSyncDecisions decisions;
    decisions.Remember(Href("a"), "1", "a", Print(v.ada0));
    std::optional<CFetchedCard> card;
    if (now == QLatin1String("there"))
        card = CFetchedCard{Href("a"), "3", Card(v.there, "a")};
    else if (now == QLatin1String("unreadable"))
        card = CFetchedCard{Href("a"), "3", "not a card"};
    // The refused delete targets a at ETag 1 and carries no entry and no card text.
    DecideDeleteRace(Context(), decisions, {CSyncWrite::Kind::Delete, Href("a"), "1", {}, {}},
                     card);
    QCOMPARE(Facts(decisions, v), facts);
}

QTEST_GUILESS_MAIN(TestSyncMatch)
#include "tst_syncmatch.moc"
