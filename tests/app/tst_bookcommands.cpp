#include "StoreBuilders.h"
#include "app/BookCommands.h"

#include <QTest>

using orvtest::Append;
using orvtest::Person;

namespace {

// A book of two fixed groups: Alan and Grace in the first, the second empty but for its
// placeholder, as a load leaves it.
struct Fixture {
    CContactBook book;
    CBookCommands commands{book};

    Fixture() {
        CGroupStore& store = book.Store();
        Append(store.Group(0), Person("Alan", "Turing"));
        Append(store.Group(0), Person("Grace", "Hopper", "Navy"));
        CEntry placeholder = Person(std::string(CEntry::kPlaceholderName));
        placeholder.SetGroupName("Business");
        Append(store.Group(1), placeholder);
    }
    const CGroupList& Current() const { return book.Store().Group(book.Store().CurrentGroup()); }
};

} // namespace

class TestBookCommands : public QObject {
    Q_OBJECT

private slots:
    void addPutsTheEntryInFrontAndSelectsIt() {
        Fixture fixture;
        CEntry& entry = fixture.commands.BeginAdd();
        QVERIFY(entry.GetFirstName().empty());
        entry.SetFirstName("Barbara");
        const CCommandOutcome added = fixture.commands.Added();
        QVERIFY(added.done);
        QVERIFY(added.changed);
        QCOMPARE(added.refresh, unsigned(CCommandOutcome::NameList));
        QCOMPARE(added.select, 1);
        QVERIFY(added.messages.empty());
        QCOMPARE(fixture.Current().GetCount(), 3);
        QCOMPARE(fixture.Current().EntryAt(1)->GetFirstName(), std::string("Barbara"));
        QCOMPARE(fixture.Current().EntryAt(1)->GetGroupName(), std::string("Personal"));
        QCOMPARE(fixture.commands.Selected(), 1);
    }

    void addToAnEmptyGroupReplacesItsPlaceholder() {
        Fixture fixture;
        fixture.commands.ChangeGroup(1);
        fixture.commands.BeginAdd().SetFirstName("Edsger");
        QVERIFY(fixture.commands.Added().done);
        QCOMPARE(fixture.Current().GetCount(), 1);
        QCOMPARE(fixture.Current().EntryAt(1)->GetFirstName(), std::string("Edsger"));
    }

    void editChangesTheSelectedEntryInPlace() {
        Fixture fixture;
        fixture.commands.SetSelected(2);
        const CCommandOutcome begun = fixture.commands.BeginEdit();
        QVERIFY(begun.done);
        QVERIFY(!begun.changed);
        QVERIFY(begun.messages.empty());
        CEntry& working = fixture.book.Store().WorkingEntry();
        QCOMPARE(working.GetFirstName(), std::string("Grace"));
        working.SetCompanyName("Yale");
        const CCommandOutcome edited = fixture.commands.Edited();
        QVERIFY(edited.done);
        QVERIFY(edited.changed);
        QCOMPARE(edited.select, 2);
        QCOMPARE(fixture.Current().EntryAt(2)->GetCompanyName(), std::string("Yale"));
        QCOMPARE(fixture.Current().EntryAt(1)->GetFirstName(), std::string("Alan"));
    }

    void commandsWithoutAnEntryAreRefused_data() {
        QTest::addColumn<int>("selected");
        QTest::newRow("nothing selected") << 0;
        QTest::newRow("past the last") << 3;
    }
    void commandsWithoutAnEntryAreRefused() {
        QFETCH(int, selected);
        Fixture fixture;
        fixture.commands.SetSelected(selected);
        const CCommandOutcome edit = fixture.commands.BeginEdit();
        QVERIFY(!edit.done);
        QCOMPARE(edit.messages.size(), std::size_t(1));
        QCOMPARE(edit.messages.front().text, QString("You must select a name"));
        QCOMPARE(edit.messages.front().caption, QString("Opps..."));
        // Nothing to save, nothing edited.
        QVERIFY(!fixture.commands.Edited().done);
        QVERIFY(!fixture.commands.Delete(platform::Answer::Yes).done);
        QCOMPARE(fixture.Current().GetCount(), 2);
    }

    void deleteAsksAboutTheListedTextFirst_data() {
        QTest::addColumn<int>("sortMode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first name") << int(SortByFirstName) << "Grace Hopper";
        QTest::newRow("last name") << int(SortByLastName) << "Hopper, Grace";
        QTest::newRow("company") << int(SortByCompany) << "Navy";
    }
    void deleteAsksAboutTheListedTextFirst() {
        QFETCH(int, sortMode);
        QFETCH(QString, shown);
        Fixture fixture;
        fixture.commands.ChangeSortMode(sortMode);
        fixture.commands.SetSelected(2);
        const CCommandOutcome question = fixture.commands.BeginDelete();
        QVERIFY(question.done);
        QCOMPARE(question.messages.size(), std::size_t(1));
        QCOMPARE(question.messages.front().text, "Do you really want to delete [" + shown + "] ?");
        QCOMPARE(question.messages.front().caption, QString("Confirmation"));
        QCOMPARE(question.messages.front().buttons, platform::Buttons::YesNo);

        QVERIFY(!fixture.commands.Delete(platform::Answer::No).done);
        QCOMPARE(fixture.Current().GetCount(), 2);
        const CCommandOutcome deleted = fixture.commands.Delete(platform::Answer::Yes);
        QVERIFY(deleted.done);
        QVERIFY(deleted.changed);
        QCOMPARE(deleted.select, 0);
        QCOMPARE(fixture.Current().GetCount(), 1);
        QCOMPARE(fixture.Current().EntryAt(1)->GetFirstName(), std::string("Alan"));
        QCOMPARE(fixture.commands.Selected(), 0);
    }

    void emptyGroupsItemIsAskedAboutButNotRemoved() {
        Fixture fixture;
        fixture.commands.ChangeGroup(1);
        fixture.commands.SetSelected(1);
        const CCommandOutcome question = fixture.commands.BeginDelete();
        // As the list shows it: a full name with an empty last name.
        QCOMPARE(question.messages.front().text,
                 QString("Do you really want to delete [{ EMPTY } ] ?"));
        QVERIFY(!fixture.commands.Delete(platform::Answer::Yes).done);
        QCOMPARE(fixture.Current().GetCount(), 1);
    }

    void sortKeepsTheSelectionAndGroupChangeDropsIt() {
        Fixture fixture;
        fixture.commands.SetSelected(2);
        const CCommandOutcome sorted = fixture.commands.ChangeSortMode(SortByLastName);
        QCOMPARE(fixture.book.Store().GetSortMode(), int(SortByLastName));
        QVERIFY(!sorted.changed); // the order is a preference, not part of the book
        QCOMPARE(sorted.refresh, unsigned(CCommandOutcome::NameList | CCommandOutcome::SortOrder));
        QCOMPARE(sorted.select, 2);

        const CCommandOutcome changed = fixture.commands.ChangeGroup(1);
        QCOMPARE(fixture.book.Store().CurrentGroup(), 1);
        QCOMPARE(changed.select, 0);
        QVERIFY(changed.refresh & CCommandOutcome::NameList);
        QVERIFY(changed.refresh & CCommandOutcome::Card);
        QCOMPARE(fixture.commands.Selected(), 0);
        fixture.commands.ChangeGroup(7); // a group that does not exist
        QCOMPARE(fixture.book.Store().CurrentGroup(), 0);
    }

    void searchHitIsShownInTheOrderGiven() {
        Fixture fixture;
        const CCommandOutcome ordered = fixture.commands.SetSortMode(SortByCompany);
        // The list waits for the hit: one refill, not two.
        QCOMPARE(ordered.refresh, unsigned(CCommandOutcome::SortOrder));
        QCOMPARE(fixture.book.Store().GetSortMode(), int(SortByCompany));
        const CCommandOutcome shown = fixture.commands.ShowFound(0, 2);
        QVERIFY(shown.done);
        QVERIFY(!shown.changed);
        QCOMPARE(shown.refresh, unsigned(CCommandOutcome::NameList));
        QCOMPARE(shown.select, 2);
        QCOMPARE(fixture.commands.Selected(), 2);
        // A hit outside the current group is not shown in its list.
        QVERIFY(!fixture.commands.ShowFound(1, 1).done);
        QCOMPARE(fixture.commands.Selected(), 2);
    }

    void changesThatReachTheFile() {
        Fixture fixture;
        CFieldLabels labels;
        labels.Set(CFieldLabels::City, "Town:");
        const CCommandOutcome relabelled = fixture.commands.LabelsChanged(labels);
        QVERIFY(relabelled.changed);
        QCOMPARE(relabelled.refresh, unsigned(CCommandOutcome::Card));
        QCOMPARE(fixture.book.Labels().Get(CFieldLabels::City), std::string("Town:"));
        fixture.commands.BeginRenameGroup();
        QVERIFY(fixture.commands.RenameGroup().changed);
        fixture.commands.SetSelected(1);
        const CCommandOutcome edited = fixture.commands.GroupsEdited();
        QVERIFY(edited.changed);
        QCOMPARE(edited.select, 0);
    }

    void nameListTextAndRows_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QStringList>("texts"); // by last, first, company; "-" left out
        QTest::newRow("person") << "Ada"
                                << "Lovelace"
                                << "" << QStringList{"Lovelace, Ada", "Ada Lovelace", "-"};
        QTest::newRow("firm only") << ""
                                   << ""
                                   << "Acme" << QStringList{"-", "-", "Acme"};
        QTest::newRow("both") << "Grace"
                              << "Hopper"
                              << "Navy" << QStringList{"Hopper, Grace", "Grace Hopper", "Navy"};
        QTest::newRow("first name only") << "Cher"
                                         << ""
                                         << "" << QStringList{"Cher", "Cher ", "-"};
    }
    void nameListTextAndRows() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, company);
        QFETCH(QStringList, texts);
        const CEntry entry = Person(first.toStdString(), last.toStdString(), company.toStdString());
        for (int mode = 0; mode < 3; ++mode) {
            const std::optional<std::string> text = NameListText(entry, mode);
            QCOMPARE(text ? QString::fromStdString(*text) : QString("-"), texts[mode]);
        }
        const std::vector<CNameItem> items{{"b", 1}, {"a", 0}, {"c", 4}};
        QCOMPARE(RowOfPosition(items, 1), 1);
        QCOMPARE(items[2].Position(), 5);
        QCOMPARE(RowOfPosition(items, 3), -1);
    }
};

QTEST_GUILESS_MAIN(TestBookCommands)
#include "tst_bookcommands.moc"
