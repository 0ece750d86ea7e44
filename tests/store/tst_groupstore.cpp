/*
 * Qt Test cases for CGroupStore: its default groups, group count and current group, and the name
 * list it builds for a group in each sort mode. They also cover the sort keys behind that order
 * and adding, replacing and deleting entries. Entries go in through the orvtest helpers Person and
 * Append, and Texts and Data read name lists back. Mode 0 lists by last name, 1 by first name and
 * 2 by company, as the row texts show.
 */
#include "StoreBuilders.h"
#include "store/GroupStore.h"
#include "store/SortKey.h"

#include <QTest>

using orvtest::Append;
using orvtest::Data;
using orvtest::Person;
using orvtest::Texts;

class TestGroupStore : public QObject {
    Q_OBJECT

private slots:
    // A new store holds Personal and Business with sort mode 1, and Reset(0) still leaves two
    // groups. With four groups, asking for group 7 leaves CurrentGroup at 0, and SetSortMode(5)
    // leaves the mode reading 1.
    void startsWithTwoNamedGroups() {
        CGroupStore store;
        QCOMPARE(store.GetGroupCount(), 2);
        QCOMPARE(store.GroupName(0), std::string("Personal"));
        QCOMPARE(store.GroupName(1), std::string("Business"));
        QCOMPARE(store.GetSortMode(), 1);
        store.Reset(0);
        QCOMPARE(store.GetGroupCount(), 2);
        store.Reset(4);
        QCOMPARE(store.GetGroupCount(), 4);
        store.SetCurrentGroup(7);
        QCOMPARE(store.CurrentGroup(), 0);
        store.SetCurrentGroup(3);
        QCOMPARE(store.CurrentGroup(), 3);
        store.SetSortMode(5);
        QCOMPARE(store.GetSortMode(), 1);
    }

    void nameListBySortMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("data");
        // Entries at positions 1..5: Ada Lovelace; Bob (no last name) at Zeta Corp;
        // Acme only; bob smith; the placeholder.
        QTest::newRow("by last name")
            << 0 << QStringList{"Bob", "Lovelace, Ada", "smith, bob", "{ EMPTY }"}
            << QList<int>{1, 0, 3, 4};
        // Data is each item's 0-based place in the group, so Ada is 0. Acme, which has no person
        // name, drops out of both name modes, and last-name order ignores case (Lovelace before
        // smith). Entries without a company drop out in mode 2.
        QTest::newRow("by first name")
            << 1 << QStringList{"Ada Lovelace", "Bob ", "bob smith", "{ EMPTY } "}
            << QList<int>{0, 1, 3, 4};
        QTest::newRow("by company") << 2 << QStringList{"Acme", "Zeta Corp"} << QList<int>{2, 1};
    }
    void nameListBySortMode() {
        QFETCH(int, mode);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, data);
        CGroupStore store;
        CGroupList& list = store.Group(0);
        Append(list, Person("Ada", "Lovelace"));
        Append(list, Person("Bob", "", "Zeta Corp"));
        Append(list, Person("", "", "Acme"));
        Append(list, Person("bob", "smith"));
        Append(list, Person("{ EMPTY }", ""));
        store.SetSortMode(mode);
        const auto items = store.NameListContents(0);
        QCOMPARE(Texts(items), texts);
        QCOMPARE(Data(items), data);
    }

    // Five mixed-case first names must form two runs, three adams then two berts. Only the
    // lowercased join is compared, so order within a run is free.
    void namesDifferingInCaseSortTogether() {
        CGroupStore store;
        for (const char* first : {"adam", "Bert", "ADAM", "bert", "Adam"})
            Append(store.Group(0), Person(first, ""));
        const auto texts = Texts(store.NameListContents(0));
        QCOMPARE(texts.mid(0, 3).join(',').toLower(), QString("adam ,adam ,adam "));
        QCOMPARE(texts.mid(3).join(',').toLower(), QString("bert ,bert "));
    }

    // Accented letters sort with their plain letters, case aside; accents only settle
    // ties, after the plain spelling.
    void accentedNamesSortWithTheirLetters_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("sorted");
        // Plain spelling decides before accents (Emile, émile, then Emilf). ß sorts as its
        // expansion, so Straße precedes Strb. Ł sits with L, and letters outside these, such as Ω,
        // follow Z by code point.
        QTest::newRow("latin-1") << QStringList{"Frank", "\u00d6laf",  "Ada",
                                                "zack",  "\u00c9mile", "Oscar"}
                                 << QStringList{"Ada",       "\u00c9mile", "Frank",
                                                "\u00d6laf", "Oscar",      "zack"};
        QTest::newRow("case and accents") << QStringList{"\u00d6zil", "Zed", "\u00f6mer", "Oscar"}
                                          << QStringList{"\u00f6mer", "Oscar", "\u00d6zil", "Zed"};
        QTest::newRow("plain spelling first")
            << QStringList{"\u00e9mile", "Emilf", "Emile", "emile b"}
            << QStringList{"Emile", "\u00e9mile", "emile b", "Emilf"};
        QTest::newRow("extended-a and expansions")
            << QStringList{"\u0141ukasz", "Strb", "Luna", "Lu", "Stra\u00dfe"}
            << QStringList{"Lu", "\u0141ukasz", "Luna", "Stra\u00dfe", "Strb"};
        QTest::newRow("others by code point") << QStringList{"\u03a9mega", "Zed", "\u00c5sa"}
                                              << QStringList{"\u00c5sa", "Zed", "\u03a9mega"};
    }

    // Each row runs under UTF-8 and then Windows-1252, with the store set to the page the codec
    // encodes names in.
    void accentedNamesSortWithTheirLetters() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, sorted);
        for (const CodePage page : {CodePage::Utf8, CodePage::Windows1252}) {
            const TextCodec codec(page);
            QStringList expected;
            CGroupStore store;
            store.SetCodePage(page);
            store.SetSortMode(SortByLastName); // the list text is the first name alone
            for (const QString& name : given) {
                // Windows-1252 cannot hold every name of the table: those rows are UTF-8 only.
                if (codec.ToUi(codec.FromUi(name)) != name)
                    return;
                // Sorting by last name with no last names makes each item's text the name as
                // given, decoded back through ToUi.
                Append(store.Group(0), Person(codec.FromUi(name), ""));
            }
            QStringList texts;
            for (const CNameItem& item : store.NameListContents(0))
                texts << codec.ToUi(item.text);
            QCOMPARE(texts, sorted);
        }
    }

    // The key's last level is full case folding, so texts that differ only in case
    // (and nothing else) always get equal keys, whichever way the key was made.
    void sortKeyEndsInFullFolding() {
        // The first sample holds every code point from 0x20 below 0x180; the others add ß, ×, Þ,
        // þ, Greek and plain ASCII.
        QString every;
        for (char16_t c = 0x20; c < 0x180; ++c)
            every += QChar(c);
        const QStringList texts{every,
                                "\u00c4RGER \u00fcber \u00df",
                                "\u00d7\u00de\u00fe",
                                "\u03a9mega",
                                "Ma\u00dfe",
                                "plain ASCII Text"};
        for (const QString& text : texts) {
            const QByteArray utf8 = text.toUtf8();
            const std::string key = NameSortKey(
                std::string_view(utf8.constData(), std::size_t(utf8.size())), CodePage::Utf8);
            // Takes what follows the first NUL byte, or the whole key if there is none, and
            // expects the UTF-8 of the text's case folding.
            const std::string last =
                key.substr(key.find('\0') == std::string::npos ? 0 : key.find('\0') + 1);
            QCOMPARE(QByteArray::fromStdString(last), text.toCaseFolded().toUtf8());
            const QByteArray upper = text.toUpper().toUtf8();
            // The upper-case text is held to the same key only when upper-casing keeps the case
            // folding unchanged.
            if (text.toUpper().toCaseFolded() == text.toCaseFolded()) {
                QCOMPARE(NameSortKey(std::string_view(upper.constData(), std::size_t(upper.size())),
                                     CodePage::Utf8),
                         key);
            }
        }
        // A Windows-1252 text is keyed by its letters, whatever its bytes.
        QCOMPARE(NameSortKey("M\xdcLLER", CodePage::Windows1252),
                 NameSortKey("m\xc3\xbcller", CodePage::Utf8));
    }

    // In every sort mode, an empty group shows one "{ EMPTY }" item with data 0, though it holds
    // no entry.
    void emptyGroupShowsPlaceholderItem() {
        CGroupStore store;
        for (const int mode : {0, 1, 2}) {
            store.SetSortMode(mode);
            const auto items = store.NameListContents(1);
            QCOMPARE(Texts(items), QStringList{"{ EMPTY }"});
            QCOMPARE(items.front().data, 0);
        }
        // A list holding only a placeholder shows nothing in company order.
        Append(store.Group(1), Person("{ EMPTY }", ""));
        store.SetSortMode(2);
        QVERIFY(store.NameListContents(1).empty());
    }

    // When the current group holds only a placeholder, AddEntry replaces it. The count stays 1 and
    // the new entry takes the group name Friends.
    void addReplacesLonePlaceholder() {
        CGroupStore store;
        store.Reset(3);
        store.SetGroupName(2, "Friends");
        Append(store.Group(2), Person("{ EMPTY }", ""));
        store.SetCurrentGroup(2);
        store.SetSortMode(2);
        QVERIFY(store.AddEntry(Person("", "", "Acme")));
        QCOMPARE(store.Group(2).GetCount(), 1);
        QCOMPARE(store.Group(2).EntryAt(1)->GetCompanyName(), std::string("Acme"));
        QCOMPARE(store.Group(2).EntryAt(1)->GetGroupName(), std::string("Friends"));

        // With a real entry present, new entries go in front.
        QVERIFY(store.AddEntry(Person("Zoe", "")));
        // Zoe lands at position 1, ahead of Acme.
        QCOMPARE(store.Group(2).GetCount(), 2);
        QCOMPARE(store.Group(2).EntryAt(1)->GetFirstName(), std::string("Zoe"));
    }

    // A placeholder the user has typed details into is kept when an entry is added.
    void addKeepsAnEditedPlaceholder() {
        // The last name and work phone make IsPlaceholder false, so Dan goes in front and the
        // edited entry moves to position 2 intact.
        CGroupStore store;
        store.Reset(3);
        CEntry edited = Person("{ EMPTY }", "Smith");
        edited.SetWorkPhone("555-9999");
        Append(store.Group(2), edited);
        store.SetCurrentGroup(2);
        QVERIFY(store.AddEntry(Person("Dan", "Brown")));
        QCOMPARE(store.Group(2).GetCount(), 2);
        QCOMPARE(store.Group(2).EntryAt(2)->GetLastName(), std::string("Smith"));
        QCOMPARE(store.Group(2).EntryAt(2)->GetWorkPhone(), std::string("555-9999"));
    }

    // ReplaceEntry keeps the entry's place and the count, and refuses position 4 of three. Three
    // deletes at position 1 empty the group, and its name list falls back to the single
    // placeholder item.
    void editKeepsPositionAndDeleteRemoves() {
        CGroupStore store;
        for (const char* first : {"a", "b", "c"})
            Append(store.Group(0), Person(first, ""));
        CEntry edited = *store.Group(0).EntryAt(2);
        edited.SetFirstName("B");
        QVERIFY(store.ReplaceEntry(2, edited));
        QCOMPARE(store.Group(0).EntryAt(2)->GetFirstName(), std::string("B"));
        QCOMPARE(store.Group(0).GetCount(), 3);
        QVERIFY(!store.ReplaceEntry(4, edited));

        QVERIFY(store.DeleteEntry(1));
        QVERIFY(store.DeleteEntry(1));
        QVERIFY(store.DeleteEntry(1));
        QVERIFY(store.Group(0).IsEmpty());
        QCOMPARE(Texts(store.NameListContents(0)), QStringList{"{ EMPTY }"});
        // Deleting the "{ EMPTY }" item of an empty list removes nothing.
        QVERIFY(!store.DeleteEntry(1));
    }
};

// Runs the slots without a GUI application; the moc include supplies the class's Q_OBJECT code.
QTEST_GUILESS_MAIN(TestGroupStore)
#include "tst_groupstore.moc"
