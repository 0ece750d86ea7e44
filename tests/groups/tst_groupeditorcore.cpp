/*
 * Unit tests for the group editor's widget-free core. GroupEditorLines turns a group list into
 * display texts plus a data value per line for each sort method, IsShownEmpty decides when a group
 * counts as empty, and MoveEntry and CopyEntry transfer one entry between groups of a CGroupStore.
 * Each transfer test builds a fresh store with Book(), runs one or two transfers and checks first
 * names, counts and the group name written into the entry. Entry positions are 1-based: EntryAt(1)
 * is the front entry, and position 0 is refused like a position past the end.
 */
#include "StoreBuilders.h"
#include "groups/GroupTransfer.h"

#include <QTest>

using orvtest::Append;
using orvtest::Data;
using orvtest::Person;
using orvtest::Texts;

namespace {

// Builds the entry that stands for "no entries": its first name is the placeholder name and its
// last name is empty.
CEntry Placeholder() {
    return Person(std::string(CEntry::kPlaceholderName), "");
}

// First names of a group, front to back.
QStringList FirstNames(const CGroupList& list) {
    QStringList names;
    for (const CEntry& entry : list)
        names << QString::fromStdString(entry.GetFirstName());
    return names;
}

// Groups: 0 Personal (Ada, Bob, Cleo), 1 Business (the placeholder), 2 Friends (Dan),
// 3 Club (no entries at all).
CGroupStore Book() {
    CGroupStore store;
    // Only groups 2 and 3 are renamed, so groups 0 and 1 keep the names the store gives them;
    // later checks expect those to be "Personal" and "Business".
    store.Reset(4);
    store.SetGroupName(2, "Friends");
    store.SetGroupName(3, "Club");
    Append(store.Group(0), Person("Ada", "Lovelace"));
    Append(store.Group(0), Person("Bob", "", "Zeta Corp"));
    // This entry has only a company, so FirstNames shows it as an empty string.
    Append(store.Group(0), Person("", "", "acme"));
    Append(store.Group(1), Placeholder());
    CEntry dan = Person("Dan", "Ng");
    // Dan already carries "Friends", while the other entries carry no group name, so the checks
    // can see a transfer rewrite the name.
    dan.SetGroupName("Friends");
    Append(store.Group(2), dan);
    return store;
}

} // namespace

class TestGroupEditorCore : public QObject {
    Q_OBJECT

private slots:
    // Methods 0, 1 and 2 are first name, last name and company. Each data value is the 0-based
    // index of the entry behind a line. Under first name the company-only entry has no line. Under
    // company only entries with a company appear. The expected orders put "acme" before "Zeta
    // Corp" and "smith, bob" after "Lovelace, Ada", so the order is checked to ignore case.
    void linesBySortMethod_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("data");
        // Positions 1..4: Ada Lovelace; Bob (no last name) at Zeta Corp; acme only; bob smith.
        QTest::newRow("first name")
            << 0 << QStringList{"Ada Lovelace", "Bob ", "bob smith"} << QList<int>{0, 1, 3};
        QTest::newRow("last name")
            << 1 << QStringList{"Bob", "Lovelace, Ada", "smith, bob"} << QList<int>{1, 0, 3};
        QTest::newRow("company") << 2 << QStringList{"acme", "Zeta Corp"} << QList<int>{2, 1};
    }
    void linesBySortMethod() {
        QFETCH(int, method);
        CGroupList list;
        Append(list, Person("Ada", "Lovelace"));
        Append(list, Person("Bob", "", "Zeta Corp"));
        Append(list, Person("", "", "acme"));
        Append(list, Person("bob", "smith"));
        const auto lines = GroupEditorLines(list, method, CodePage::Utf8);
        QTEST(Texts(lines), "texts");
        QTEST(Data(lines), "data");
    }

    void emptyGroupsShowOneLineUnderEveryMethod_data() {
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("no entries") << false;
        QTest::newRow("only the placeholder") << true;
    }
    // Whether the group has no entries or only the placeholder, every method shows exactly one "{
    // EMPTY }" line with data 0.
    void emptyGroupsShowOneLineUnderEveryMethod() {
        QFETCH(bool, placeholder);
        CGroupList list;
        if (placeholder)
            Append(list, Placeholder());
        QVERIFY(IsShownEmpty(list));
        for (const int method : {0, 1, 2}) {
            const auto lines = GroupEditorLines(list, method, CodePage::Utf8);
            QCOMPARE(Texts(lines), QStringList{"{ EMPTY }"});
            QCOMPARE(Data(lines), QList<int>{0});
        }
        // With a real entry beside it the placeholder is just an entry.
        Append(list, Person("Eve", ""));
        QVERIFY(!IsShownEmpty(list));
    }

    void moveIntoPlaceholderGroupReplacesIt() {
        CGroupStore store = Book();
        // Bob is position 2 in Personal. Business ends up holding only Bob, because the
        // placeholder is replaced rather than kept beside him.
        QCOMPARE(int(MoveEntry(store, 0, 1, 2)), int(TransferResult::Done)); // Bob
        QCOMPARE(FirstNames(store.Group(1)), QStringList{"Bob"});
        QCOMPARE(store.Group(1).EntryAt(1)->GetGroupName(), std::string("Business"));
        QCOMPARE(FirstNames(store.Group(0)), (QStringList{"Ada", ""}));
    }

    void moveIntoEmptyListAndOutOfLastEntry() {
        CGroupStore store = Book();
        // Dan is Friends' only entry; Club has no entries at all.
        QCOMPARE(int(MoveEntry(store, 2, 3, 1)), int(TransferResult::Done));
        QCOMPARE(store.Group(2).GetCount(), 0);
        QCOMPARE(Texts(GroupEditorLines(store.Group(2), 0, CodePage::Utf8)),
                 QStringList{"{ EMPTY }"});
        QCOMPARE(FirstNames(store.Group(3)), QStringList{"Dan"});
        QCOMPARE(store.Group(3).EntryAt(1)->GetGroupName(), std::string("Club"));
    }

    void movedAndCopiedEntriesGoInFrontWithTheirNewGroupName_data() {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QStringList>("source");
        QTest::newRow("move") << true << QStringList{"Ada", ""};
        QTest::newRow("copy") << false << QStringList{"Ada", "Bob", ""};
    }
    void movedAndCopiedEntriesGoInFrontWithTheirNewGroupName() {
        QFETCH(bool, move);
        CGroupStore store = Book();
        // Move and copy both put Bob in front of Dan with "Friends" and his company. Only a move
        // takes him out of Personal.
        const TransferResult result = move ? MoveEntry(store, 0, 2, 2) : CopyEntry(store, 0, 2, 2);
        QCOMPARE(int(result), int(TransferResult::Done));
        QCOMPARE(FirstNames(store.Group(2)), (QStringList{"Bob", "Dan"}));
        QCOMPARE(store.Group(2).EntryAt(1)->GetGroupName(), std::string("Friends"));
        QCOMPARE(store.Group(2).EntryAt(1)->GetCompanyName(), std::string("Zeta Corp"));
        QTEST(FirstNames(store.Group(0)), "source");
        if (!move) // the original keeps its own group
            QCOMPARE(store.Group(0).EntryAt(2)->GetGroupName(), std::string());
    }

    void copyThenMoveLeavesTwoEqualEntries() {
        CGroupStore store = Book();
        // Dan is copied and then moved into Personal, so Personal grows from 3 to 5. Both new
        // entries sit in front and compare equal, group name included.
        QCOMPARE(int(CopyEntry(store, 2, 0, 1)), int(TransferResult::Done));
        QCOMPARE(int(MoveEntry(store, 2, 0, 1)), int(TransferResult::Done));
        QCOMPARE(store.Group(2).GetCount(), 0);
        QCOMPARE(store.Group(0).GetCount(), 5);
        QCOMPARE(*store.Group(0).EntryAt(1), *store.Group(0).EntryAt(2));
        QCOMPARE(store.Group(0).EntryAt(1)->GetGroupName(), std::string("Personal"));
    }

    void refusedTransfersChangeNothing_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("result");
        // Personal has 3 entries, so positions 4 and 0 both lie outside 1..3. A placeholder-only
        // source is refused the same way as a source with no entries.
        QTest::newRow("same group") << 0 << 0 << 1 << int(TransferResult::SameGroup);
        QTest::newRow("from the placeholder") << 1 << 0 << 1 << int(TransferResult::SourceIsEmpty);
        QTest::newRow("from no entries") << 3 << 0 << 1 << int(TransferResult::SourceIsEmpty);
        QTest::newRow("position past the end") << 0 << 2 << 4 << int(TransferResult::NoSuchEntry);
        QTest::newRow("position 0") << 0 << 2 << 0 << int(TransferResult::NoSuchEntry);
    }
    void refusedTransfersChangeNothing() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, position);
        for (const bool move : {true, false}) {
            CGroupStore store = Book();
            // The store is copied so every group can be compared against its state before the
            // refused call.
            const CGroupStore before = store;
            const TransferResult result =
                move ? MoveEntry(store, from, to, position) : CopyEntry(store, from, to, position);
            QTEST(int(result), "result");
            for (int g = 0; g < store.GetGroupCount(); ++g) {
                QCOMPARE(FirstNames(store.Group(g)), FirstNames(before.Group(g)));
                QCOMPARE(store.Group(g).GetCount(), before.Group(g).GetCount());
            }
        }
    }
};

// The core tests use no widgets, so they run without a GUI application.
QTEST_GUILESS_MAIN(TestGroupEditorCore)
#include "tst_groupeditorcore.moc"
