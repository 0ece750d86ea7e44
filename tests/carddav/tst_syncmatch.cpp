#include "StoreBuilders.h"
#include "carddav/SyncMatch.h"
#include "vcard/VCardEntry.h"
#include "vcard/VCardReader.h"

#include <QTest>

Q_DECLARE_METATYPE(CEntry)

using namespace carddav;
using F = CEntry::Field;

namespace {

const std::string kGroup = "Friends";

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

QString Print(const CEntry& entry) {
    return EntryFingerprint(entry, kGroup, CodePage::Utf8);
}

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
};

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
    QVERIFY(NameKey(CEntry(), CodePage::Utf8).isEmpty());
}

void TestSyncMatch::match_data() {
    // Entries and records as fingerprint/name pairs ("" fingerprint: a placeholder).
    QTest::addColumn<QStringList>("entryPrints");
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
    QTest::newRow("placeholder skipped") << L{""} << L{""} << L{} << L{} << P{} << P{} << P{};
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
    std::vector<QString> recordNames;
    for (const QString& print : recordPrints)
        recordNames.push_back(print.toUpper());
    const CEntryMatch match = MatchEntries(vec(entryPrints), vec(entryNames), vec(recordPrints),
                                           recordNames, vec(recordEdits));
    QCOMPARE(QList<int>(match.unchanged.begin(), match.unchanged.end()), unchanged);
    QCOMPARE(QList<int>(match.edited.begin(), match.edited.end()), edited);
    QCOMPARE(QList<int>(match.fresh.begin(), match.fresh.end()), fresh);
}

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
    for (const char* once : {"UID:other-1", "PHOTO", "NOTE", "\nN:"})
        QCOMPARE(merged.count(once), 1);
    // Read back, it is the edited entry.
    const std::optional<CEntry> back = EntryOfCardText(merged, kGroup, CodePage::Utf8);
    QVERIFY(back);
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

void TestSyncMatch::newCardUid() {
    const QByteArray card =
        NewCardText(Full("Ada", "Lovelace"), kGroup, CodePage::Utf8, QStringLiteral("urn:uuid:x"));
    QCOMPARE(UidOfCardText(card), QStringLiteral("urn:uuid:x"));
    QCOMPARE(card.count("UID:"), 1);
    QCOMPARE(UidOfCardText(kForeignCard), QStringLiteral("other-1"));
    QVERIFY(UidOfCardText("BEGIN:VCARD\r\nEND:VCARD\r\n").isEmpty());
    QVERIFY(!EntryOfCardText("no card here", kGroup, CodePage::Utf8));
}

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

QTEST_GUILESS_MAIN(TestSyncMatch)
#include "tst_syncmatch.moc"
