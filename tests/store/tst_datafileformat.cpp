/*
 * Checks the data-file loader and writer against golden files, against each other in load-save
 * rounds, and against a slow reference reading of the same bytes. Load, Save and Cycle wrap the
 * library calls so that each test can turn bytes into a store and trailer and back. The loader
 * reads the groups and the trailer from the same raw string independently. Fixed tests pin exact
 * bytes and edge cases of groups, trailers and reserved bytes. The loop tests feed thousands of
 * mutated copies and every prefix of each golden file through Cycle, LooksDamaged and ReadPlainly.
 */
#include "StoreBuilders.h"
#include "TestFiles.h"
#include "store/DataFileFormat.h"
#include "store/GroupStore.h"

#include <QTest>
#include <algorithm>
#include <array>
#include <vector>

using namespace datafile;
using orvtest::DataPath;
using orvtest::DescribeDifference;
using orvtest::ReadBytes;

using orvtest::Append;
using orvtest::Person;

namespace {

// One file as the tests see it; hasTrailer records whether a trailer was found, while trailer
// still carries default labels when it was not.
struct Loaded {
    CGroupStore store;
    CFileTrailer trailer;
    bool hasTrailer = false;
};

// FillDefaults runs after LoadFileTrailer, so labels that a short or absent trailer never set get
// their default text; fileWithoutGroupMarksOrTrailer relies on this for "Homepage:".
Loaded Load(const std::string& raw) {
    Loaded loaded;
    loaded.store = orvtest::LoadedStore(raw);
    loaded.hasTrailer = LoadFileTrailer(raw, loaded.trailer);
    loaded.trailer.labels.FillDefaults();
    return loaded;
}

// The groups are written first and the trailer is appended to the same string, so the trailer
// always follows the data.
std::string Save(const CGroupStore& store, const CFileTrailer& trailer) {
    std::string out;
    SaveDataFile(store, out);
    SaveFileTrailer(trailer, out);
    return out;
}

// One load-save round; comparing the results of several rounds shows whether a file has settled.
std::string Cycle(const std::string& raw) {
    const Loaded loaded = Load(raw);
    return Save(loaded.store, loaded.trailer);
}

// Group names for groups 0 and 1, for tests that need a trailer but check nothing in it.
CFileTrailer DefaultTrailer() {
    CFileTrailer trailer;
    trailer.groupName0 = "Personal";
    trailer.groupName1 = "Business";
    return trailer;
}

// The file read the plain way, one copy at a time, for the loader to agree with:
// the data ends at the first 0x1A, there is one group more than there are 0x07
// bytes, and each stored field is cut at its delimiter and split at separators.
struct PlainBook {
    // Indexed by group; only indexes 2 and up are filled, since groups 0 and 1 take their names
    // from the trailer.
    std::vector<std::string> names;
    // Per group, the entries in loaded order, each holding one string per CEntry::Field index.
    std::vector<std::vector<std::array<std::string, CEntry::kFieldCount>>> lists;
};

// Walks the data once, field delimiter by field delimiter, building the same lists the loader
// should build, including for cut and damaged input.
PlainBook ReadPlainly(const std::string& raw) {
    using F = CEntry::Field;
    // Without any 0x1A, find returns npos and substr keeps the whole string.
    const std::string data = raw.substr(0, raw.find('\x1a'));
    // Two 0x07 bytes give three groups; a file with none still gets groups 0 and 1.
    const int groups = std::max<int>(2, int(std::count(data.begin(), data.end(), '\x07')) + 1);
    std::size_t pos = 0;
    // After the last delimiter pos can reach data.size() + 1, so every use of pos is clamped to
    // the data size; this keeps cut files from reading past the end and yields empty text.
    const auto readUntil = [&](char delimiter) {
        const std::size_t at =
            std::min(data.find(delimiter, std::min(pos, data.size())), data.size());
        std::string text = data.substr(std::min(pos, data.size()), at - std::min(pos, data.size()));
        pos = at + 1;
        // Only the CR before each LF is removed, and the search goes on from the same place:
        // "\r\r\n" becomes "\r\n", which matches how notes come back in
        // noteLineBreakIsStoredAsCrCrLf.
        for (std::size_t cr = text.find("\r\n"); cr != std::string::npos;
             cr = text.find("\r\n", cr))
            text.erase(cr, 1);
        return text;
    };
    // One record is these delimited runs in this order; each run fills its listed fields in turn.
    const std::vector<std::pair<char, std::vector<F>>> stored = {
        {'\x01', {F::FirstName, F::CompanyName}},
        {'\x04', {F::LastName}},
        {'\x02', {F::HomePhone, F::FaxNumber, F::PagerNumber, F::MobilePhone, F::WorkPhone}},
        {'\x0c', {F::StreetAddress}},
        {'\x03', {F::City}},
        {'\x11', {F::State, F::Picture}},
        {'\x16', {F::ZipCode, F::Country}},
        {'\x06', {F::EmailAddress, F::Homepage}},
        {'\x13', {F::Note}},
    };
    PlainBook book;
    book.names.resize(std::size_t(groups));
    book.lists.resize(std::size_t(groups));
    // named remembers the group whose name was already read, so a user group's name is read only
    // before its first record.
    for (int group = 0, named = -1; group < groups;) {
        // Each user group, that is group 2 and up, starts with its name ended by 0x18.
        if (group >= 2 && named != group) {
            book.names[std::size_t(group)] = readUntil('\x18');
            named = group;
        }
        std::array<std::string, CEntry::kFieldCount> entry;
        for (const auto& [delimiter, fields] : stored) {
            std::string rest = readUntil(delimiter);
            for (std::size_t i = 0; i < fields.size(); ++i) {
                // Every field but the last is cut at the first 0x05, and the last takes the rest,
                // further 0x05 bytes included: "a\x05b" under 0x01 gives FirstName "a" and
                // CompanyName "b".
                const std::size_t cut =
                    i + 1 < fields.size() ? rest.find('\x05') : std::string::npos;
                entry[std::size_t(fields[i])] = rest.substr(0, cut);
                rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
            }
        }
        // An entry counts as nameless when both first name and company are empty, whatever else it
        // holds.
        const bool nameless =
            entry[std::size_t(F::FirstName)].empty() && entry[std::size_t(F::CompanyName)].empty();
        // Entries in user groups carry their group's name, and nameless ones get the "{ EMPTY }"
        // first name, as groupEdgeCases expects.
        if (group >= 2) {
            entry[std::size_t(F::GroupName)] = book.names[std::size_t(group)];
            if (nameless)
                entry[std::size_t(F::FirstName)] = "{ EMPTY }";
        }
        // Nameless records are dropped only in group 0; the other groups keep them.
        if (group != 0 || !nameless) {
            auto& list = book.lists[std::size_t(group)];
            // Inserting at the front reverses each group against file order, as the loader does
            // (see loadAndSaveReversesEachGroup).
            list.insert(list.begin(), entry);
        }
        // Reading stops at the end of the data or at the 0x0e that opens the trailer; any byte
        // other than 0x07 starts another record in the same group.
        if (pos >= data.size() || data[pos] == '\x0e')
            break;
        if (data[pos] == '\x07') {
            ++pos;
            ++group;
        }
    }
    return book;
}

// Where the loaded store differs from the plain reading, or empty.
QString DifferenceFromPlain(const CGroupStore& store, const PlainBook& plain) {
    if (store.GetGroupCount() != int(plain.lists.size()))
        return QString("group count %1, not %2").arg(store.GetGroupCount()).arg(plain.lists.size());
    for (int g = 0; g < store.GetGroupCount(); ++g) {
        // Names of groups 0 and 1 are not compared, as the plain reading leaves them empty.
        if (g >= 2 && store.GroupName(g) != plain.names[std::size_t(g)])
            return QString("name of group %1").arg(g);
        const auto& expected = plain.lists[std::size_t(g)];
        if (store.Group(g).GetCount() != int(expected.size()))
            return QString("group %1 holds %2 entries, not %3")
                .arg(g)
                .arg(store.Group(g).GetCount())
                .arg(expected.size());
        int pos = 0;
        for (const CEntry& entry : store.Group(g)) {
            for (int f = 0; f < CEntry::kFieldCount; ++f) {
                if (entry.Get(CEntry::Field(f)) != expected[std::size_t(pos)][std::size_t(f)])
                    return QString("group %1 entry %2 field %3").arg(g).arg(pos + 1).arg(f);
                // Reading at index size() of CStr checks that the in-place text is NUL-ended
                // exactly where Get says it stops.
                if (entry.CStr(CEntry::Field(f))[entry.Get(CEntry::Field(f)).size()] != '\0')
                    return QString("group %1 entry %2 field %3 is not NUL-ended")
                        .arg(g)
                        .arg(pos + 1)
                        .arg(f);
            }
            ++pos;
        }
    }
    return {};
}

// Golden files with bytes changed at random, many of them ones the format gives a
// meaning to.
std::vector<std::string> MutatedFiles(int count) {
    // Copies are made from the four golden files also used by the prefix loops below.
    std::vector<std::string> goldens;
    for (const char* name : {"starter.dat", "trailer.dat", "usergroups.dat", "note.dat"})
        goldens.push_back(ReadBytes(DataPath(name)));
    // The explicit length of 18 is required because the literal begins with a NUL byte; without it
    // the view would stop there and be empty.
    static constexpr std::string_view kInteresting("\x00\x01\x02\x03\x04\x05\x06\x07\x0c\x0d\x0a"
                                                   "\x0e\x11\x13\x16\x18\x1a\xff",
                                                   18);
    return orvtest::MutatedCopies(goldens, count, kInteresting, 7, false);
}

} // namespace

// QTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot of
// the same name.
class TestDataFileFormat : public QObject {
    Q_OBJECT

private slots:
    // Entries are addressed from 1 here. The starter file holds no trailer, and its two groups
    // each load a placeholder entry.
    void starterFileMatchesGolden() {
        COMPARE_BYTES(StarterFile(), ReadBytes(DataPath("starter.dat")));
        const Loaded loaded = Load(StarterFile());
        QVERIFY(!loaded.hasTrailer);
        QCOMPARE(loaded.store.GetGroupCount(), 2);
        QCOMPARE(loaded.store.Group(0).GetCount(), 1);
        QVERIFY(loaded.store.Group(0).EntryAt(1)->IsPlaceholder());
        QVERIFY(loaded.store.Group(1).EntryAt(1)->IsPlaceholder());
    }

    // Every entry field, a password, two labels and both group names are set, so that the golden
    // bytes cover the whole record and trailer layout; loading that golden must give each value
    // back.
    void trailerAndFullEntryMatchGolden() {
        CGroupStore store;
        CEntry ada;
        ada.SetFirstName("Ada");
        ada.SetLastName("Lovelace");
        ada.SetCompanyName("Analytical Engines Ltd");
        ada.SetHomePhone("555-0101");
        ada.SetFaxNumber("555-0102");
        ada.SetPagerNumber("555-0103");
        ada.SetMobilePhone("555-0104");
        ada.SetWorkPhone("555-0105");
        ada.SetStreetAddress("12 St James's Square");
        ada.SetCity("London");
        ada.SetState("Middlesex");
        ada.SetPicture("/home/ada/ada.jpg");
        ada.SetZipCode("SW1Y 4JH");
        ada.SetCountry("England");
        ada.SetEmailAddress("ada@engines.example");
        ada.SetHomepage("https://engines.example/ada");
        ada.SetNote("Poet of science");
        Append(store.Group(0), ada);
        CFileTrailer trailer;
        trailer.password = "hij";
        trailer.labels.Set(CFieldLabels::CompanyName, "Firm:");
        trailer.labels.Set(CFieldLabels::FirstName, "Given Name:");
        trailer.groupName0 = "Family";
        trailer.groupName1 = "Work";
        const std::string golden = ReadBytes(DataPath("trailer.dat"));
        COMPARE_BYTES(Save(store, trailer), golden);

        const Loaded loaded = Load(golden);
        QVERIFY(loaded.hasTrailer);
        QCOMPARE(loaded.trailer.password, std::string("hij"));
        QCOMPARE(loaded.trailer.labels, trailer.labels);
        QCOMPARE(loaded.trailer.groupName0, std::string("Family"));
        QCOMPARE(loaded.trailer.groupName1, std::string("Work"));
        QVERIFY(*loaded.store.Group(0).EntryAt(1) == ada);
    }

    // Saving writes each group in the reverse of its loaded order, so one save of usergroups.dat
    // gives different bytes and a second round restores the original.
    void loadAndSaveReversesEachGroup() {
        const std::string original = ReadBytes(DataPath("usergroups.dat"));
        const Loaded loaded = Load(original);
        const CGroupStore& store = loaded.store;
        QCOMPARE(store.GetGroupCount(), 4);
        QCOMPARE(store.GroupName(2), std::string("Friends"));
        QCOMPARE(store.GroupName(3), std::string("Club"));
        QCOMPARE(store.Group(0).EntryAt(1)->GetFirstName(), std::string("Grace"));
        QCOMPARE(store.Group(2).EntryAt(1)->GetFirstName(), std::string("Ken"));
        QCOMPARE(store.Group(2).EntryAt(2)->GetGroupName(), std::string("Friends"));
        QVERIFY(store.Group(3).EntryAt(1)->IsPlaceholder());
        QCOMPARE(store.Group(3).EntryAt(1)->GetGroupName(), std::string("Club"));

        // The saved bytes differ from the original because each group's order flips.
        const std::string saved = Save(store, loaded.trailer);
        COMPARE_BYTES(saved, ReadBytes(DataPath("usergroups-saved.dat")));
        COMPARE_BYTES(Cycle(saved), original);
    }

    // The golden stores the note's line break so that loading gives "\r\n", and saving writes the
    // same bytes again.
    void noteLineBreakIsStoredAsCrCrLf() {
        const std::string golden = ReadBytes(DataPath("note.dat"));
        const Loaded loaded = Load(golden);
        QCOMPARE(loaded.store.Group(0).EntryAt(1)->GetNote(), std::string("Line one\r\nLine two"));
        COMPARE_BYTES(Save(loaded.store, loaded.trailer), golden);
    }

    // Groups 0 to 2 are left empty to show that on reload group 0 stays empty while groups 1 and 2
    // each come back with one placeholder.
    void groupEdgeCases() {
        CGroupStore store;
        store.Reset(4);
        store.SetGroupName(2, "Empty user group");
        store.SetGroupName(3, "Mixed");
        Append(store.Group(3), [] {
            CEntry nameless;
            nameless.SetCity("Nowhere");
            nameless.SetGroupName("Mixed");
            return nameless;
        }());
        CEntry firm = Person("", "", "Acme");
        firm.SetGroupName("Mixed");
        Append(store.Group(3), firm);
        // group 0 empty, group 1 empty, group 2 empty.
        const Loaded loaded = Load(Save(store, DefaultTrailer()));
        QVERIFY(loaded.store.Group(0).IsEmpty());
        QCOMPARE(loaded.store.Group(1).GetCount(), 1);
        QVERIFY(loaded.store.Group(1).EntryAt(1)->IsPlaceholder());
        QCOMPARE(loaded.store.Group(2).GetCount(), 1);
        QVERIFY(loaded.store.Group(2).EntryAt(1)->IsPlaceholder());
        QCOMPARE(loaded.store.GroupName(2), std::string("Empty user group"));
        // Reversed: the firm first, then the nameless entry, named "{ EMPTY }"; as it
        // keeps a detail it counts as an entry, not as the mark of an empty group.
        QCOMPARE(loaded.store.Group(3).EntryAt(1)->GetCompanyName(), std::string("Acme"));
        QCOMPARE(loaded.store.Group(3).EntryAt(1)->GetFirstName(), std::string());
        QCOMPARE(loaded.store.Group(3).EntryAt(2)->GetFirstName(), std::string("{ EMPTY }"));
        QVERIFY(!loaded.store.Group(3).EntryAt(2)->IsPlaceholder());
        QCOMPARE(loaded.store.Group(3).EntryAt(2)->GetCity(), std::string("Nowhere"));
    }

    // Only the entry with a company survives: in group 0, a record with neither first name nor
    // company is dropped on load.
    void groupZeroKeepsCompaniesAndDropsNameless() {
        CGroupStore store;
        Append(store.Group(0), Person("", "", "Acme"));
        Append(store.Group(0), Person("", "Lastonly"));
        const Loaded loaded = Load(Save(store, DefaultTrailer()));
        QCOMPARE(loaded.store.Group(0).GetCount(), 1);
        QCOMPARE(loaded.store.Group(0).EntryAt(1)->GetCompanyName(), std::string("Acme"));
    }

    // Adding, deleting and adding again in group 2 must not lose the group's name.
    void userGroupKeepsNameAfterLastEntryReplaced() {
        CGroupStore store;
        store.Reset(3);
        store.SetGroupName(2, "Friends");
        store.SetCurrentGroup(2);
        QVERIFY(store.AddEntry(Person("Old")));
        QVERIFY(store.DeleteEntry(1));
        QVERIFY(store.AddEntry(Person("New")));
        const Loaded loaded = Load(Save(store, DefaultTrailer()));
        QCOMPARE(loaded.store.GroupName(2), std::string("Friends"));
        // A list whose last entry lacks a Group Name falls back to the selector text.
        CGroupStore bare;
        bare.Reset(3);
        bare.SetGroupName(2, "Selector name");
        Append(bare.Group(2), Person("Nameless group field"));
        QCOMPARE(Load(Save(bare, DefaultTrailer())).store.GroupName(2),
                 std::string("Selector name"));
    }

    // A single record with no group mark and no trailer still loads as two groups, with labels
    // defaulted.
    void fileWithoutGroupMarksOrTrailer() {
        std::string out;
        AppendEntryRecord(out, Person("Solo"));
        const Loaded loaded = Load(out);
        QCOMPARE(loaded.store.GetGroupCount(), 2);
        QCOMPARE(loaded.store.Group(0).GetCount(), 1);
        QVERIFY(loaded.store.Group(1).IsEmpty());
        QVERIFY(!loaded.hasTrailer);
        QCOMPARE(loaded.trailer.labels.Get(CFieldLabels::Homepage), std::string("Homepage:"));
    }

    // Each row appends trailer bytes to the starter file and gives the expected password, first
    // label and group 1 name.
    void trailerVariants_data() {
        QTest::addColumn<QByteArray>("trailer");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("firstLabel");
        QTest::addColumn<QByteArray>("group1");
        const QByteArray sixteen = QByteArray("\x0e").repeated(16);
        QTest::newRow("short: the rest default")
            << QByteArray("\x0epw\x0e"
                          "Firm:")
            << QByteArray("pw") << QByteArray("Firm:") << QByteArray("Business");
        // After the first label come enough texts to reach group name 1, then further texts start
        // over, so label 0 ends as "B" and group name 1 stays "G1".
        QTest::newRow("extra round overwrites")
            << QByteArray("\x0e\x0e"
                          "A") +
                   sixteen + "G1" +
                   "\x0e"
                   "B"
            << QByteArray() << QByteArray("B") << QByteArray("G1");
        QTest::newRow("long texts")
            << QByteArray("\x0e") + QByteArray(300, 'p') + "\x0e" + QByteArray(300, 'L')
            << QByteArray(300, 'p') << QByteArray(300, 'L') << QByteArray("Business");
    }
    void trailerVariants() {
        QFETCH(QByteArray, trailer);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, firstLabel);
        QFETCH(QByteArray, group1);
        std::string file = StarterFile();
        file.append(trailer.constData(), std::size_t(trailer.size()));
        Loaded loaded = Load(file);
        QVERIFY(loaded.hasTrailer);
        // Load defaults only labels, so a trailer too short to set group name 1 is given the name
        // that DefaultTrailer would use.
        if (loaded.trailer.groupName1.empty())
            loaded.trailer.groupName1 = "Business";
        QCOMPARE(loaded.trailer.password, password.toStdString());
        QCOMPARE(loaded.trailer.labels.Get(0), firstLabel.toStdString());
        QCOMPARE(loaded.trailer.groupName1, group1.toStdString());
    }

    // A damaged byte that turned into a trailer mark inside an entry is not where
    // the trailer starts: taking it for one would ask for a password nobody set.
    void strayTrailerMarkInsideAnEntryIsNotTheTrailer() {
        // The 'L' of "Lovelace" becomes 0x0e; the loader must keep reading to the real trailer, so
        // the password stays empty and the label set before saving comes back.
        CGroupStore store;
        Append(store.Group(0), Person("Ada", "Lovelace"));
        Append(store.Group(0), Person("Grace", "Hopper"));
        CFileTrailer trailer = DefaultTrailer();
        trailer.labels.Set(0, "Firm:");
        std::string bytes = Save(store, trailer);
        const std::size_t lovelace = bytes.find("Lovelace");
        QVERIFY(lovelace != std::string::npos);
        bytes[lovelace] = '\x0e';
        const Loaded loaded = Load(bytes);
        QVERIFY(loaded.hasTrailer);
        QCOMPARE(loaded.trailer.password, std::string());
        QCOMPARE(loaded.trailer.labels.Get(0), std::string("Firm:"));
        QCOMPARE(loaded.store.Group(0).GetCount(), 2);
        // Saving drops the stray byte: the file is whole again.
        const Loaded again = Load(Save(loaded.store, loaded.trailer));
        QStringList names;
        for (const CEntry& entry : again.store.Group(0))
            names << QString::fromStdString(entry.GetFullName());
        names.sort();
        // Names are sorted because saving reverses group order; the stray byte is gone, leaving
        // "ovelace".
        QCOMPARE(names, (QStringList{"Ada ovelace", "Grace Hopper"}));
    }

    // Names and passwords longer than typical texts must round-trip, and a long name must not
    // spill into the next group's name.
    void longGroupNamesAndPasswordsRoundTrip() {
        CGroupStore store;
        store.Reset(4);
        const std::string longName(120, 'N');
        store.SetGroupName(2, longName);
        store.SetGroupName(3, "After");
        CFileTrailer trailer = DefaultTrailer();
        trailer.password = std::string(80, 'x');
        const Loaded loaded = Load(Save(store, trailer));
        QCOMPARE(loaded.store.GroupName(2), longName);
        QCOMPARE(loaded.store.GroupName(3), std::string("After"));
        QCOMPARE(loaded.trailer.password, trailer.password);
    }

    // No text can break the file: the writer drops the format's delimiter bytes.
    void delimiterBytesInTextsCannotBreakTheFile() {
        // Every byte from 0x00 to 0x1F followed by "end"; clean keeps only what IsReservedByte
        // lets through, which is what every saved text should come back as.
        std::string nasty;
        for (int b = 0; b < 0x20; ++b)
            nasty += char(b);
        nasty += "end";
        std::string clean;
        for (const char c : nasty) {
            if (!IsReservedByte(c))
                clean += c;
        }
        QVERIFY(clean.find('\x05') == std::string::npos);
        QVERIFY(clean.find('\n') != std::string::npos); // line breaks survive

        // The same text goes into group names, every entry field from 1 up, the password, all
        // labels and group name 1, and group 1's following entry must still load intact.
        CGroupStore store;
        store.Reset(3);
        store.SetGroupName(2, "G" + nasty);
        CEntry entry;
        for (int f = 1; f < CEntry::kFieldCount; ++f)
            entry.Set(CEntry::Field(f), nasty);
        entry.SetGroupName("G" + nasty);
        Append(store.Group(0), entry);
        Append(store.Group(2), entry);
        Append(store.Group(1), Person("Next"));
        CFileTrailer trailer = DefaultTrailer();
        trailer.password = nasty;
        for (int i = 0; i < CFieldLabels::kCount; ++i)
            trailer.labels.Set(i, nasty);
        trailer.groupName1 = nasty;

        const Loaded loaded = Load(Save(store, trailer));
        QCOMPARE(loaded.store.GetGroupCount(), 3);
        QCOMPARE(loaded.store.Group(1).EntryAt(1)->GetFirstName(), std::string("Next"));
        QCOMPARE(loaded.store.GroupName(2), "G" + clean);
        for (const int group : {0, 2}) {
            const CEntry* back = loaded.store.Group(group).EntryAt(1);
            QVERIFY(back != nullptr);
            for (int f = 1; f < CEntry::kFieldCount; ++f)
                QCOMPARE(back->Get(CEntry::Field(f)), clean);
        }
        QCOMPARE(loaded.trailer.password, clean);
        QCOMPARE(loaded.trailer.labels.Get(CFieldLabels::Homepage), clean);
        QCOMPARE(loaded.trailer.groupName1, clean);
    }

    // Bytes after 0x1A are not read: the 0x07 after it adds no group, and cycling gives the same
    // bytes as the file without the tail.
    void endOfDataByteStopsReading() {
        std::string file = StarterFile();
        const std::string tail = std::string("\x1a") + "\x07"
                                                       "junk";
        const Loaded loaded = Load(file + tail);
        QCOMPARE(loaded.store.GetGroupCount(), 2);
        COMPARE_BYTES(Cycle(file + tail), Cycle(file));
    }

    // Whatever the bytes, loading neither crashes nor reads out of bounds, and the
    // file settles: after the first two rounds (the second may still drop an entry
    // whose only name was delimiter bytes), two more give the same bytes back.
    void anyBytesLoadAndSettle() {
        // Every prefix of each golden, empty and whole included, is cycled twice, then checked
        // against two more rounds.
        QStringList goldens{"starter.dat", "trailer.dat", "usergroups.dat", "note.dat"};
        for (const QString& name : goldens) {
            const std::string golden = ReadBytes(DataPath(name));
            for (std::size_t n = 0; n <= golden.size(); ++n) {
                const std::string first = Cycle(Cycle(golden.substr(0, n)));
                QVERIFY2(Cycle(Cycle(first)) == first,
                         qPrintable(name + " prefix " + QString::number(n)));
            }
        }
        const std::vector<std::string> mutated = MutatedFiles(3000);
        // The same check over 3000 mutated copies, reporting where the bytes first differ.
        for (std::size_t round = 0; round < mutated.size(); ++round) {
            const std::string& bytes = mutated[round];
            const std::string first = Cycle(Cycle(bytes));
            const std::string third = Cycle(Cycle(first));
            QVERIFY2(third == first, qPrintable("round " + QString::number(round) + ": " +
                                                DescribeDifference(third, first)));
        }
    }

    // Damaged means the loader passes over bytes or places them where they were never
    // written, so that saving what it loaded loses them. Whatever the writer writes,
    // and a file cut right after a record, is whole.
    void damageIsTold_data() {
        // Each row pairs bytes with whether LooksDamaged should flag them.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("damaged");
        const auto row = [](const char* name, const std::string& bytes, bool damaged) {
            QTest::newRow(name) << QByteArray::fromStdString(bytes) << damaged;
        };
        for (const char* name :
             {"starter.dat", "trailer.dat", "usergroups.dat", "usergroups-saved.dat", "note.dat"})
            row(name, ReadBytes(DataPath(name)), false);
        // trailer is the offset of the first 0x0e in trailer.dat; groups is everything before it,
        // a file with no trailer.
        const std::string full = ReadBytes(DataPath("trailer.dat"));
        const std::string starter = StarterFile();
        const std::size_t trailer = full.find('\x0e');
        const std::string groups = full.substr(0, trailer);
        row("empty", "", false);
        row("groups without trailer", groups, false);
        row("end-of-file padding", full + "\x1a\x1a\x1a", false);
        // A trailer made only of empty texts counts as whole.
        row("empty trailer texts", groups + std::string(18, '\x0e'), false);

        // A 0x1A placed early hides the rest of the records from the loader, so they would be lost
        // on saving.
        row("stray end-of-data byte", starter.substr(0, 5) + "\x1a" + starter.substr(5), true);
        row("anything after end-of-file padding", full + "\x1a\x1a" + "x", true);
        row("cut inside a record", starter.substr(0, starter.size() - 1), true);
        row("cut inside the trailer", full.substr(0, full.rfind('\x0e')), true);
        row("bytes after the trailer", full + "\x0e" + "more", true);
        row("record after the trailer", full + starter, true);
        row("group mark in the trailer", full + "\x07", true);
        // The first byte is swapped for "A" and a 0x0e, placing a trailer mark inside the first
        // record.
        row("trailer mark inside a record", "A\x0e" + starter.substr(1) + full.substr(trailer),
            true);
        row("trailer alone", full.substr(trailer), true);
        row("text alone", "just some text", true);
    }
    void damageIsTold() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, damaged);
        const std::string_view raw(bytes.constData(), std::size_t(bytes.size()));
        // LooksDamaged is given the raw bytes together with MeasureData's result for the same
        // bytes.
        QCOMPARE(LooksDamaged(raw, MeasureData(raw)), damaged);
    }

    // Whatever book the writer is given, what it writes is whole, with its trailer
    // or without: books loaded from damaged files included.
    void writtenFilesAreNeverDamaged() {
        // Damaged input is loaded first, so the writer is also tried on stores built from broken
        // files; both the groups alone and the full file with trailer must pass.
        for (const std::string& bytes : MutatedFiles(2000)) {
            const Loaded loaded = Load(bytes);
            std::string groups;
            SaveDataFile(loaded.store, groups);
            const std::string full = Save(loaded.store, loaded.trailer);
            QVERIFY2(!LooksDamaged(groups, MeasureData(groups)),
                     qPrintable(DescribeDifference(groups, {})));
            QVERIFY2(!LooksDamaged(full, MeasureData(full)),
                     qPrintable(DescribeDifference(full, {})));
        }
    }

    // The fast reading (in place, one walk over the control bytes) gives what the
    // plain reading gives, for good files, cut ones and damaged ones alike.
    void loaderAgreesWithPlainReading() {
        // Mutated copies plus every prefix of each golden, so cut files are compared too.
        std::vector<std::string> files = MutatedFiles(3000);
        for (const char* name : {"starter.dat", "trailer.dat", "usergroups.dat", "note.dat"}) {
            const std::string golden = ReadBytes(DataPath(name));
            for (std::size_t n = 0; n <= golden.size(); ++n)
                files.push_back(golden.substr(0, n));
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            const Loaded loaded = Load(files[i]);
            // Test reads each file both ways and reports the index of the first file whose
            // readings differ.
            const QString difference = DifferenceFromPlain(loaded.store, ReadPlainly(files[i]));
            QVERIFY2(difference.isEmpty(),
                     qPrintable("file " + QString::number(i) + ": " + difference));
        }
    }
};

// Runs the tests without a GUI application object; the moc include that follows is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDataFileFormat)
#include "tst_datafileformat.moc"
