/*
 * Qt Test cases for CGroupList, a list of CEntry values addressed by 1-based position. Insert
 * accepts 1 to count + 1, while get and remove accept 1 to count, and each call reports success
 * through a bool out-parameter. A seeded random run checks the list against a std::vector model
 * after every step. Other cases cover copying, moving and destroying a large list.
 */
#include "store/GroupList.h"

#include <QRandomGenerator>
#include <QTest>
#include <vector>

namespace {

// An entry told apart only by its first name, which Names reads back.
CEntry Named(const std::string& name) {
    CEntry entry;
    entry.SetFirstName(name);
    return entry;
}

// Reads every position in order through GetEntry. A failed read shows as "<missing>", so a gap
// fails the comparison instead of being skipped.
std::vector<std::string> Names(const CGroupList& list) {
    std::vector<std::string> names;
    for (int pos = 1; pos <= list.GetCount(); ++pos) {
        CEntry entry;
        bool ok = false;
        list.GetEntry(pos, entry, ok);
        names.push_back(ok ? entry.GetFirstName() : "<missing>");
    }
    return names;
}

} // namespace

class TestGroupList : public QObject {
    Q_OBJECT

private slots:
    // Builds a, b, c, d by inserting at the head, at count + 1 and in the middle. Then 0, -1 and 6
    // (count + 2 with four entries) are refused and the count stays 4.
    void insertPositions() {
        CGroupList list;
        bool ok = false;
        list.InsertEntry(1, Named("b"), ok);
        QVERIFY(ok);
        list.InsertEntry(1, Named("a"), ok); // new head
        QVERIFY(ok);
        list.InsertEntry(3, Named("d"), ok); // count + 1 appends
        QVERIFY(ok);
        list.InsertEntry(3, Named("c"), ok); // middle
        QVERIFY(ok);
        QCOMPARE(Names(list), (std::vector<std::string>{"a", "b", "c", "d"}));

        for (const int bad : {0, -1, 6}) {
            list.InsertEntry(bad, Named("x"), ok);
            QVERIFY(!ok);
        }
        QCOMPARE(list.GetCount(), 4);
    }

    // A failed GetEntry must leave the output entry as it was, and EntryAt past the end gives
    // nullptr.
    void getEntryOutsideLeavesOutputAlone() {
        CGroupList list;
        bool ok = true;
        list.InsertEntry(1, Named("only"), ok);
        CEntry out = Named("untouched");
        for (const int bad : {0, 2, -5}) {
            list.GetEntry(bad, out, ok);
            QVERIFY(!ok);
            QCOMPARE(out.GetFirstName(), std::string("untouched"));
        }
        QCOMPARE(list.EntryAt(2), nullptr);
    }

    void removeEntries() {
        CGroupList list;
        bool ok = false;
        for (const char* name : {"a", "b", "c"})
            list.InsertEntry(list.GetCount() + 1, Named(name), ok);
        list.RemoveEntry(2, ok);
        QVERIFY(ok);
        QCOMPARE(Names(list), (std::vector<std::string>{"a", "c"}));
        // Position 3 is past the end of the two-entry list.
        list.RemoveEntry(3, ok);
        QVERIFY(!ok);
        list.RemoveEntry(2, ok); // the tail: appending must still work after it
        QVERIFY(ok);
        list.InsertEntry(2, Named("z"), ok);
        QCOMPARE(Names(list), (std::vector<std::string>{"a", "z"}));
        list.RemoveEntry(1, ok);
        list.RemoveEntry(1, ok);
        QVERIFY(ok);
        QVERIFY(list.IsEmpty());
        // Removing from an empty list fails.
        list.RemoveEntry(1, ok);
        QVERIFY(!ok);
    }

    // The lookup cache must stay right through any mix of walks, inserts and removals.
    void randomOperationsMatchAModel() {
        // A fixed seed makes a failure repeat. Kind 0 inserts at 1 to count + 1 and kind 1 removes
        // one entry. Kinds 2 and 3 walk forward over up to six entries, so half the steps are
        // walks. The count is compared after every step.
        QRandomGenerator random(42);
        CGroupList list;
        std::vector<std::string> model;
        // Enough entries to fill the small chunks and reach the big ones first, so
        // that removed places in both are used again below.
        bool filled = false;
        for (int i = 0; i < 12000; ++i) {
            list.InsertEntry(list.GetCount() + 1, Named("f" + std::to_string(i)), filled);
            model.push_back("f" + std::to_string(i));
        }
        for (int step = 0; step < 5000; ++step) {
            const int count = int(model.size());
            bool ok = false;
            switch (random.bounded(4)) {
            case 0: {
                const int pos = random.bounded(count + 1) + 1;
                const std::string name = std::to_string(step);
                list.InsertEntry(pos, Named(name), ok);
                QVERIFY(ok);
                // Positions are 1-based, so the model index is pos - 1.
                model.insert(model.begin() + pos - 1, name);
                break;
            }
            case 1:
                if (count > 0) {
                    const int pos = random.bounded(count) + 1;
                    list.RemoveEntry(pos, ok);
                    QVERIFY(ok);
                    model.erase(model.begin() + pos - 1);
                }
                break;
            default:
                if (count > 0) {
                    // A short forward walk from a random place, as callers do.
                    const int from = random.bounded(count) + 1;
                    for (int pos = from; pos <= std::min(count, from + 5); ++pos)
                        QCOMPARE(list.EntryAt(pos)->GetFirstName(), model[std::size_t(pos - 1)]);
                }
                break;
            }
            QCOMPARE(list.GetCount(), int(model.size()));
        }
        QCOMPARE(Names(list), model);
    }

    // Inserting into a copy leaves the source at a, b. A moved-to list keeps all three entries and
    // still accepts more.
    void copyAndMove() {
        CGroupList list;
        bool ok = false;
        for (const char* name : {"a", "b"})
            list.InsertEntry(list.GetCount() + 1, Named(name), ok);
        CGroupList copy = list;
        copy.InsertEntry(3, Named("c"), ok);
        QCOMPARE(Names(list), (std::vector<std::string>{"a", "b"}));
        QCOMPARE(Names(copy), (std::vector<std::string>{"a", "b", "c"}));
        CGroupList moved = std::move(copy);
        QCOMPARE(moved.GetCount(), 3);
        moved.InsertEntry(4, Named("d"), ok);
        QVERIFY(ok);
        QCOMPARE(Names(moved).back(), std::string("d"));
        // What was moved from is an empty list that works.
        copy.InsertEntry(1, Named("e"), ok);
        QVERIFY(ok);
        QCOMPARE(Names(copy), (std::vector<std::string>{"e"}));
        // Move assignment over a list that holds entries must take the moved-from list's single
        // entry.
        moved = std::move(copy);
        QCOMPARE(Names(moved), (std::vector<std::string>{"e"}));
    }

    // A list of this size must tear down without deep recursion.
    void largeListDestroys() {
        // All 200000 entries go in at the head. reset destroys the list inside the test, so a
        // failure in teardown shows here.
        auto list = std::make_unique<CGroupList>();
        bool ok = false;
        for (int i = 0; i < 200000; ++i)
            list->InsertEntry(1, CEntry(), ok);
        QCOMPARE(list->GetCount(), 200000);
        list.reset();
    }
};

QTEST_GUILESS_MAIN(TestGroupList)
#include "tst_grouplist.moc"
