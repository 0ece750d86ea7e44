/*
 * Tests entry search with no window. `CEntryMatcher` decides whether one entry holds the search
 * text under a given `SearchMode` and code page. `CSearchScan` walks a `CGroupStore` from its kept
 * place and returns the next hit as a group and position. `SortModeForHit` picks a list order for
 * a hit. `Make` and `SmithStore` build the entries and store the rows use, and `Describe` turns a
 * hit into "group:position" text so whole press sequences compare as string lists. A scan keeps
 * its place across `FindNext` calls, even when the matcher, mode or group scope changes between
 * them, until `Restart`.
 */
#include "StoreBuilders.h"
#include "groups/Search.h"

#include <QTest>
#include <map>

using orvtest::Append;
using orvtest::Person;

namespace {

// An entry from "field=value" byte strings.
CEntry Make(const QByteArrayList& fields) {
    // Maps the short names used in the rows to entry fields; `at()` throws `std::out_of_range` for
    // a name that is not listed.
    static const std::map<QByteArray, CEntry::Field> kNames = {
        {"group", CEntry::Field::GroupName},
        {"first", CEntry::Field::FirstName},
        {"last", CEntry::Field::LastName},
        {"home", CEntry::Field::HomePhone},
        {"street", CEntry::Field::StreetAddress},
        {"city", CEntry::Field::City},
        {"state", CEntry::Field::State},
        {"zip", CEntry::Field::ZipCode},
        {"country", CEntry::Field::Country},
        {"picture", CEntry::Field::Picture},
        {"note", CEntry::Field::Note},
        {"email", CEntry::Field::EmailAddress},
        {"homepage", CEntry::Field::Homepage},
        {"fax", CEntry::Field::FaxNumber},
        {"pager", CEntry::Field::PagerNumber},
        {"mobile", CEntry::Field::MobilePhone},
        {"company", CEntry::Field::CompanyName},
        {"work", CEntry::Field::WorkPhone},
    };
    CEntry entry;
    for (const QByteArray& field : fields) {
        // Splits at the first '=', so a value may itself hold '=': "note=a=b" sets the Note to
        // "a=b".
        const qsizetype at = field.indexOf('=');
        entry.Set(kNames.at(field.left(at)), field.mid(at + 1).toStdString());
    }
    return entry;
}

QString Describe(const std::optional<SearchHit>& hit) {
    // Positions in hits count from 1: John Smith, the second entry of group 0, is "0:2".
    return hit ? QStringLiteral("%1:%2").arg(hit->group).arg(hit->position)
               : QStringLiteral("none");
}

// Four groups: "smith" occurs at 0:2, 2:1 and 2:3; group 1 has no match, group 3 is empty.
CGroupStore SmithStore() {
    CGroupStore store;
    // Four empty groups; group 3 gets no entries and group 1 none that match.
    store.Reset(4);
    Append(store.Group(0), Person("Ann", "Jones"));
    Append(store.Group(0), Person("John", "Smith"));
    Append(store.Group(1), Person("Zoe", "Brown"));
    Append(store.Group(2), Person("Mary", "SMITH"));
    Append(store.Group(2), Person("Bob", "Lee"));
    // Matches "smith" as part of a longer first name, with an empty last name.
    Append(store.Group(2), Person("Smithers", ""));
    return store;
}

} // namespace

class TestSearch : public QObject {
    Q_OBJECT

private slots:
    void matching_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArrayList>("fields");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("page1252");
        QTest::addColumn<bool>("matches");
        // Modes go into the table as ints and are cast back in `matching()`.
        const int names = int(SearchMode::Names);
        const int all = int(SearchMode::AllFields);
        const int company = int(SearchMode::Company);
        // Each value is set raw; the Note holds a CR LF pair for the line-break row.
        const QByteArrayList john{"first=John",
                                  "last=Smith",
                                  "company=Acme Ltd",
                                  "city=Berlin",
                                  "note=Call back\r\nsoon",
                                  "pager=555",
                                  "fax=777",
                                  "picture=/pics/john.jpg",
                                  "group=Friends"};

        // The blank between the names belongs to the searched text.
        QTest::newRow("n s spans the names") << names << john << QByteArray("n s") << false << true;
        // Stored "Smith" is found from mixed-case text.
        QTest::newRow("case ignored") << names << john << QByteArray("sMITH") << false << true;
        QTest::newRow("no blank, no match") << names << john << QByteArray("nsm") << false << false;
        // Names mode looks at first and last name only, so the company is not searched.
        QTest::newRow("names skip company")
            << names << john << QByteArray("acme") << false << false;
        // Empty search text matches even an entry with no fields, in each of the three modes.
        QTest::newRow("empty text, names")
            << names << QByteArrayList{} << QByteArray() << false << true;
        QTest::newRow("empty text, company")
            << company << QByteArrayList{} << QByteArray() << false << true;
        QTest::newRow("empty text, all fields")
            << all << QByteArrayList{} << QByteArray() << false << true;
        // Matches inside "Acme Ltd" across its blank, ignoring case.
        QTest::newRow("company") << company << john << QByteArray("ME L") << false << true;
        QTest::newRow("company skips names")
            << company << john << QByteArray("john") << false << false;
        // City and Note are neighbours in the joined text; so are Fax and Pager.
        QTest::newRow("city then note")
            << all << john << QByteArray("berlin call") << false << true;
        QTest::newRow("fax then pager") << all << john << QByteArray("777 555") << false << true;
        // The searched text keeps the Note's raw bytes, so the CR LF must be typed too.
        QTest::newRow("note keeps its line break")
            << all << john << QByteArray("back\r\nsoon") << false << true;
        // Fields that are not neighbours do not meet.
        QTest::newRow("company then city")
            << all << john << QByteArray("ltd berlin") << false << false;
        // Picture and group name are left out of the all-fields text.
        QTest::newRow("picture not searched")
            << all << john << QByteArray("pics") << false << false;
        QTest::newRow("group name not searched")
            << all << john << QByteArray("friends") << false << false;
        // An empty Last Name still leaves its blank: "Ann  Rome..." does not hold "ann rome".
        QTest::newRow("empty field keeps its blanks")
            << all << QByteArrayList{"first=Ann", "city=Rome"} << QByteArray("ann rome") << false
            << false;
        // Exactly two blanks bridge "Ann" and "Rome": "Ann" + " " + "" + " " + "Rome". So in the
        // joined text City comes straight after the empty Last Name.
        QTest::newRow("two blanks over an empty field")
            << all << QByteArrayList{"first=Ann", "city=Rome"} << QByteArray("ann  rome") << false
            << true;
        // Stored in capitals and typed in lower case, both as UTF-8 bytes.
        QTest::newRow("utf-8 letters ignore case") << names
                                                   << QByteArrayList{"last=M\xc3\x9c"
                                                                     "LLER"}
                                                   << QByteArray("m\xc3\xbcller") << false << true;
        // Accents do not matter either, in any code page.
        QTest::newRow("utf-8 letter without its accent") << names
                                                         << QByteArrayList{"last=M\xc3\x9c"
                                                                           "LLER"}
                                                         << QByteArray("mullER") << false << true;
        // A different plain letter in the accented place does not match, so accent folding does
        // not loosen other letters.
        QTest::newRow("utf-8 other letter") << names << QByteArrayList{"last=M\xc3\x9cLLER"}
                                            << QByteArray("mallER") << false << false;
        // With `page1252` set, the matcher reads both entry and text as Windows-1252 bytes.
        QTest::newRow("windows-1252 letter without its accent")
            << names << QByteArrayList{"first=Zo\xeb"} << QByteArray("ZOE") << true << true;
        QTest::newRow("windows-1252 letters ignore case")
            << names << QByteArrayList{"last=M\xdcLLER"} << QByteArray("m\xfcller") << true << true;
        QTest::newRow("windows-1252 s caron") << company
                                              << QByteArrayList{"company=\x8a"
                                                                "koda"}
                                              << QByteArray("\x9a"
                                                            "KODA")
                                              << true << true;
    }
    void matching() {
        QFETCH(int, mode);
        QFETCH(QByteArrayList, fields);
        QFETCH(QByteArray, text);
        QFETCH(bool, page1252);
        const CodePage page = page1252 ? CodePage::Windows1252 : CodePage::Utf8;
        // The text stays raw bytes here; the code page tells the matcher how to read them.
        const CEntryMatcher matcher(text.toStdString(), page);
        // `QTEST` compares the result with the current row's "matches" column.
        QTEST(matcher.Matches(Make(fields), SearchMode(mode)), "matches");
    }

    void typedTextTheFileCannotHoldMatchesNothing() {
        // The third argument is the company, as the `MatchesCompany` check below relies on; the
        // first name holds a literal '?'.
        const CEntry entry = Person("Who?", "", "Omega Inc");
        // Windows-1252 has no Ω: its '?' stand-in must not find the question mark.
        QVERIFY(!CEntryMatcher::FromUi(QStringLiteral("\u03a9"), CodePage::Windows1252)
                     .MatchesName(entry));
        // A typed '?' still matches the '?' stored in the first name.
        QVERIFY(
            CEntryMatcher::FromUi(QStringLiteral("o?"), CodePage::Windows1252).MatchesName(entry));
        // `FromUi` turns UI text into the file's code page before matching; plain ASCII is found
        // in the company, ignoring case.
        QVERIFY(CEntryMatcher::FromUi(QStringLiteral("OMEGA"), CodePage::Windows1252)
                    .MatchesCompany(entry));
        const CEntry greek = Person("\xce\xa9mega", ""); // Ωmega in UTF-8
        // In UTF-8 the typed lower-case omega matches the stored capital.
        QVERIFY(
            CEntryMatcher::FromUi(QStringLiteral("\u03c9MEGA"), CodePage::Utf8).MatchesName(greek));
    }

    // Each row presses Find next again and again on the same scan.
    void scanSequence_data() {
        QTest::addColumn<bool>("allGroups");
        QTest::addColumn<int>("currentGroup");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("presses");
        // With all groups the scan starts at group 0 whatever the current group is, and skips
        // group 1. It ends the pass with "none" and then starts over.
        QTest::newRow("all groups, in order, then wraps")
            << true << 1 << QByteArray("smith")
            << QStringList{"0:2", "2:1", "2:3", "none", "0:2", "2:1"};
        // Within one group only that group's hits appear; after "none" the next press starts at
        // the group's top.
        QTest::newRow("one group wraps to its top")
            << false << 2 << QByteArray("SMITH") << QStringList{"2:1", "2:3", "none", "2:1"};
        QTest::newRow("one group, single hit")
            << false << 0 << QByteArray("smith") << QStringList{"0:2", "none", "0:2"};
        // A group without a hit gives "none" on every press.
        QTest::newRow("one group without a hit")
            << false << 1 << QByteArray("smith") << QStringList{"none", "none"};
        QTest::newRow("empty group") << false << 3 << QByteArray("") << QStringList{"none"};
        // Empty text matches every entry; the empty group 3 adds nothing before "none".
        QTest::newRow("empty text visits every entry")
            << true << 0 << QByteArray("")
            << QStringList{"0:1", "0:2", "1:1", "2:1", "2:2", "2:3", "none", "0:1"};
    }
    void scanSequence() {
        QFETCH(bool, allGroups);
        QFETCH(int, currentGroup);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, presses);
        CGroupStore store = SmithStore();
        store.SetCurrentGroup(currentGroup);
        // Uses the store's code page for the search text.
        const CEntryMatcher matcher(text.toStdString(), store.GetCodePage());
        // One scan for all presses, so each `FindNext` goes on after the last hit.
        CSearchScan scan;
        QStringList got;
        for (int i = 0; i < presses.size(); ++i)
            got << Describe(scan.FindNext(store, matcher, SearchMode::Names, allGroups));
        QCOMPARE(got, presses);
    }

    void scanPlaceAfterAPassAndRestart() {
        CGroupStore store = SmithStore();
        const CEntryMatcher matcher("smith", store.GetCodePage());
        CSearchScan scan;
        // The first press lands on 0:2.
        scan.FindNext(store, matcher, SearchMode::Names, true);
        QCOMPARE(Describe(scan.FindNext(store, matcher, SearchMode::Names, true)), QString("2:1"));
        // After a hit the scan's place is the hit itself, so the next press starts just after it.
        QCOMPARE(scan.GroupIndex(), 2);
        QCOMPARE(scan.Position(), 1);
        // A new text starts at the first entry of the first group.
        scan.Restart();
        QCOMPARE(Describe(scan.FindNext(store, matcher, SearchMode::Names, true)), QString("0:2"));

        // One group: a pass without a hit starts the next at the group's top.
        store.SetCurrentGroup(1);
        scan.Restart();
        // Group 1 holds only Zoe Brown, so the pass fails and the place falls back to position 0.
        QVERIFY(!scan.FindNext(store, matcher, SearchMode::Names, false));
        QCOMPARE(scan.Position(), 0);
        // All groups: a pass without a hit goes back to the start.
        const CEntryMatcher nothing("nobody", store.GetCodePage());
        QVERIFY(!scan.FindNext(store, nothing, SearchMode::Names, true));
        QCOMPARE(scan.GroupIndex(), 0);
        QCOMPARE(scan.Position(), 0);
    }

    void switchingBetweenOneAndAllGroupsKeepsThePlace() {
        CGroupStore store = SmithStore();
        store.SetCurrentGroup(2);
        const CEntryMatcher matcher("smith", store.GetCodePage());
        CSearchScan scan;
        // With all groups, the current group 2 does not change where the scan starts.
        QCOMPARE(Describe(scan.FindNext(store, matcher, SearchMode::Names, true)), QString("0:2"));
        QCOMPARE(Describe(scan.FindNext(store, matcher, SearchMode::Names, true)), QString("2:1"));
        // Now within group 2 only: goes on after position 1.
        QCOMPARE(Describe(scan.FindNext(store, matcher, SearchMode::Names, false)), QString("2:3"));
    }

    void scanSurvivesGroupsThatShrankOrWent() {
        CGroupStore store = SmithStore();
        const CEntryMatcher matcher("smith", store.GetCodePage());
        CSearchScan scan;
        // Three presses: 0:2, 2:1, 2:3.
        for (int i = 0; i < 3; ++i)
            scan.FindNext(store, matcher, SearchMode::Names, true); // now at 2:3
        // The groups are rebuilt smaller, as after deleting a group.
        store.Reset(2);
        // `Reset` clears the old entries, so group 1 holds only Will Smith. The kept place 2:3
        // names a group that no longer exists, so the scan starts over at the empty group 0 and
        // finds 1:1.
        Append(store.Group(1), Person("Will", "Smith"));
        QCOMPARE(Describe(scan.FindNext(store, matcher, SearchMode::Names, true)), QString("1:1"));

        // One group: a place beyond the current group's end starts at its top.
        Append(store.Group(0), Person("Jo", "Smith"));
        // Group 1 is now Will Smith, Al Bo and Cy Di, so "cy" is at 1:3.
        Append(store.Group(1), Person("Al", "Bo"));
        Append(store.Group(1), Person("Cy", "Di"));
        // A fresh scan, so the search for "cy" starts at the top of group 1.
        CSearchScan one;
        store.SetCurrentGroup(1);
        QCOMPARE(Describe(one.FindNext(store, CEntryMatcher("cy", store.GetCodePage()),
                                       SearchMode::Names, false)),
                 QString("1:3"));
        // Group 0 holds only Jo Smith, so the kept position 3 is past its end and the scan starts
        // over at 0:1.
        store.SetCurrentGroup(0);
        QCOMPARE(Describe(one.FindNext(store, matcher, SearchMode::Names, false)), QString("0:1"));
    }

    void scanByModeFindsTheRightField() {
        // A default store already has a group 0, which every `Append` here uses.
        CGroupStore store;
        Append(store.Group(0), Person("Acme", "Fan"));
        Append(store.Group(0), Person("", "", "ACME"));
        CEntry noted = Person("Nina", "");
        noted.SetNote("works at acme");
        Append(store.Group(0), noted);
        const CEntryMatcher matcher("acme", store.GetCodePage());
        // Each call makes a fresh scan, so it returns the first hit in group 0 for that mode.
        const auto first = [&](SearchMode mode) {
            CSearchScan scan;
            return Describe(scan.FindNext(store, matcher, mode, false));
        };
        // Names finds "Acme" as a first name; Company finds the entry whose company is ACME.
        QCOMPARE(first(SearchMode::Names), QString("0:1"));
        QCOMPARE(first(SearchMode::Company), QString("0:2"));
        CSearchScan scan;
        QStringList all;
        // All fields also reaches the Note, so all three entries hit and a fourth press ends the
        // pass.
        for (int i = 0; i < 4; ++i)
            all << Describe(scan.FindNext(store, matcher, SearchMode::AllFields, false));
        QCOMPARE(all, (QStringList{"0:1", "0:2", "0:3", "none"}));
    }

    void sortModeForHit_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArrayList>("fields");
        QTest::addColumn<int>("sortMode");
        QTest::addColumn<int>("expected");
        // By the row names, sort mode 0 is last-name order, 1 first-name order and 2 company
        // order.
        const int names = int(SearchMode::Names);
        const int all = int(SearchMode::AllFields);
        const int company = int(SearchMode::Company);
        const QByteArrayList full{"first=Jo", "last=Li", "company=Acme"};
        const QByteArrayList person{"first=Jo", "last=Li"};
        const QByteArrayList firm{"company=Acme"};
        // Names hits move company order to first-name order and leave the other two orders alone.
        QTest::newRow("names, company order") << names << full << 2 << 1;
        QTest::newRow("names, last-name order") << names << full << 0 << 0;
        QTest::newRow("names, first-name order") << names << full << 1 << 1;
        // Company hits give company order from either starting order shown.
        QTest::newRow("company from last names") << company << full << 0 << 2;
        QTest::newRow("company stays") << company << full << 2 << 2;
        // All fields gives company order for an entry with only a company. An entry with names but
        // no company moves from company order to first-name order. Otherwise the order stays.
        QTest::newRow("all fields, firm only") << all << firm << 0 << 2;
        QTest::newRow("all fields, person in company order") << all << person << 2 << 1;
        QTest::newRow("all fields, both in company order") << all << full << 2 << 2;
        QTest::newRow("all fields, person by last name") << all << person << 0 << 0;
        QTest::newRow("all fields, last name only") << all << QByteArrayList{"last=Li"} << 2 << 1;
    }
    void sortModeForHit() {
        QFETCH(int, mode);
        QFETCH(QByteArrayList, fields);
        QFETCH(int, sortMode);
        // The entry is built and passed straight in, with no store or scan involved.
        QTEST(SortModeForHit(SearchMode(mode), Make(fields), sortMode), "expected");
    }
};

// No widgets are made, so a core application is enough.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
