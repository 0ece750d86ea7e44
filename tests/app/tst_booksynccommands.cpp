/*
 * Checks the CardDAV sync commands of CBookCommands: starting a sync from the tied groups and the
 * stored account, finishing it by applying what the server brought, saving the book and only then
 * writing the state file, and the summary texts. The Fixture saves a book whose Personal group
 * holds Ada, Alan and Grace, stores an account for alice whose password goes to a FakeSecretStore,
 * and ties Personal to kContacts in the book's state file. BeginSync fills a CSyncPlan and
 * TakePassword reads the password into it; the test then stands in for the server, and Brought
 * builds the result that FinishSync applies.
 */
#include "BookTestHelpers.h"
#include "FakeSecretStore.h"
#include "StoreBuilders.h"
#include "TestFiles.h"
#include "app/BookCommands.h"
#include "carddav/SyncAccount.h"
#include "carddav/SyncMatch.h"
#include "carddav/SyncTie.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Lets CSyncReport serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(carddav::CSyncReport)

using orvtest::FakeSecretStore;
using orvtest::Person;
using namespace carddav;

using orvtest::Texts;

namespace {

const QUrl kServer(QStringLiteral("https://dav.example.com/"));
// The collection under kServer that Personal is tied to.
const QUrl kContacts(QStringLiteral("https://dav.example.com/alice/contacts/"));

// A saved book whose first group, "Personal", holds Ada, Alan and Grace and is tied
// to kContacts, with an account whose password is in the keyring.
struct Fixture {
    QTemporaryDir dir;
    QTemporaryDir config;
    CContactBook book;
    CBookCommands commands{book};
    FakeSecretStore secrets;

    Fixture() {
        // The config folder points at this fixture's own temporary folder before anything reads or
        // writes settings.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        Require(book.UseFile(dir.filePath("data.dat")).ok);
        book.LoadFileTrailer();
        Require(book.LoadGroups().outcome == CLoadReport::Outcome::Ok);
        for (const char* name : {"Ada", "Alan", "Grace"})
            book.Store().AddEntry(Person(name));
        Require(book.Save().ok);
        // The password goes to the fake store; BeginSync later finds the account without it.
        Require(SaveAccount({kServer, "alice"}, "pw-1", secrets).done);
        // Ties Personal in the state file named by SyncStatePath; the test needs the outcome to be
        // Tied.
        Require(TieGroupInFile(commands.SyncStatePath(), "Personal", kContacts, false).kind ==
                CTieOutcome::Kind::Tied);
    }
    static void Require(bool ok) {
        if (!ok)
            qFatal("the fixture's book could not be made");
    }
    const CGroupList& Personal() const { return book.Store().Group(0); }
    // A state file that cannot be read gives an empty state and its error is dropped.
    CSyncState State() const {
        QString error;
        return ReadSyncState(commands.SyncStatePath(), error).value_or(CSyncState{});
    }
    // Names as the saved file holds them, which may differ in order from the book in memory.
    QStringList NamesOnDisk() const { return orvtest::FirstNamesInFile(book.Path()); }
    QStringList NamesInBook() const {
        QStringList names;
        for (const CEntry& entry : Personal())
            names << QString::fromStdString(entry.GetFirstName());
        return names;
    }
    // What a sync of the plan's one group brought: Grace (3) changed on the server,
    // Ada (1) deleted there, Barbara new; the server's record with a new token.
    static CGroupSyncResult Brought(const CSyncPlan& plan) {
        // The three changes give the positions of the book before the sync: Ada 1, Grace 3.
        CGroupSyncResult result;
        result.changes.replaced.emplace_back(3, Person("Grace", "Hopper"));
        result.changes.removed.push_back(1);
        result.changes.added.push_back(Person("Barbara", "Liskov"));
        // The record starts from the plan's own, so collection and group match what the sync began
        // with.
        result.record = plan.jobs.at(0).record;
        result.record.syncToken = "token-2";
        // The one card this record holds after the sync, so later tests expect exactly one.
        result.record.cards.push_back({QUrl(kContacts.toString() + "b.vcf"), "\"e1\"", "b", "f"});
        // The report's counts match the three changes above.
        result.report.updatedLocally = 1;
        result.report.deletedLocally = 1;
        result.report.downloaded = 1;
        return result;
    }
};

} // namespace

class TestBookSyncCommands : public QObject {
    Q_OBJECT

private slots:
    void syncStartsWithTheTiedGroupsAndThePassword() {
        Fixture fixture;
        // A second group, Gone, is tied that the book does not hold; it must end in plan.missing,
        // not in the jobs.
        QVERIFY(TieGroupInFile(fixture.commands.SyncStatePath(), "Gone", kContacts, false).kind ==
                CTieOutcome::Kind::Tied);
        CSyncPlan plan;
        const CCommandOutcome begun = fixture.commands.BeginSync(plan);
        QVERIFY(begun.done);
        QVERIFY(begun.messages.empty());
        QCOMPARE(plan.account.server, kServer);
        QCOMPARE(plan.account.userName, QString("alice"));
        // The password is read on the sync's own thread, not here.
        QVERIFY(plan.account.password.isEmpty());
        QCOMPARE(plan.secretKey, SecretKeyFor(LoadAccount()));
        // TakePassword gives a result only when it has to stop the sync, so none means the
        // password was read.
        QVERIFY(!TakePassword(plan, fixture.secrets));
        QCOMPARE(plan.account.password, QString("pw-1"));
        QCOMPARE(plan.jobs.size(), std::size_t(1));
        QCOMPARE(plan.jobs[0].group, QString("Personal"));
        QCOMPARE(plan.jobs[0].record.collection, kContacts);
        QCOMPARE(plan.jobs[0].entries.GetCount(), fixture.Personal().GetCount());
        // The job's entries are copies equal to the group's, position by position from 1.
        for (int position = 1; position <= fixture.Personal().GetCount(); ++position)
            QVERIFY(*plan.jobs[0].entries.EntryAt(position) ==
                    *fixture.Personal().EntryAt(position));
        QCOMPARE(plan.missing, QStringList{"Gone"});
    }

    // An edit of a synced entry names its card in the state file, so that the next
    // sync updates that card whatever changed; an entry never synced, or a group not
    // tied, leaves the file as it was.
    void editRecordsTheCard_data() {
        QTest::addColumn<bool>("synced");
        QTest::addColumn<bool>("tied");
        QTest::newRow("synced") << true << true;
        QTest::newRow("not synced") << false << true;
        QTest::newRow("group not tied") << true << false;
    }
    void editRecordsTheCard() {
        QFETCH(bool, synced);
        QFETCH(bool, tied);
        Fixture fixture;
        const std::string group = fixture.book.Store().GroupName(0);
        // indexOf counts from 0 and positions from 1, so Ada at index 0 is position 1.
        const int ada = fixture.NamesInBook().indexOf("Ada") + 1;
        // The fingerprint before the edit; a card that carries it counts as Ada's synced card.
        const QString before =
            EntryFingerprint(*fixture.Personal().EntryAt(ada), group, CodePage::Utf8);
        CSyncState state = fixture.State();
        CSyncedGroup& personal = *state.FindGroup("Personal");
        if (!tied)
            personal.group = "Elsewhere";
        // Not synced, the card carries "other", which matches no entry of the book.
        personal.cards.push_back({QUrl(kContacts.toString() + "ada.vcf"), "\"e1\"", "ada-1",
                                  synced ? before : QStringLiteral("other")});
        QString error;
        QVERIFY(WriteSyncState(fixture.commands.SyncStatePath(), state, error));

        // ShowFound, BeginEdit and Edited follow the order the edit command needs.
        fixture.commands.ShowFound(0, ada);
        QVERIFY(fixture.commands.BeginEdit().messages.empty());
        fixture.book.Store().WorkingEntry().SetLastName("Lovelace");
        QVERIFY(fixture.commands.Edited().done);
        const CEntry& edited = *fixture.Personal().EntryAt(ada);
        QCOMPARE(edited.GetLastName(), std::string("Lovelace"));

        const CSyncState after = fixture.State();
        const CSyncedGroup* now = after.FindGroup(tied ? "Personal" : "Elsewhere");
        QVERIFY(now && now->cards.size() == 1);
        // Only a synced entry in a tied group gets the new fingerprint in editedTo; the others
        // keep it empty.
        QCOMPARE(now->cards.front().editedTo,
                 synced && tied ? EntryFingerprint(edited, group, CodePage::Utf8) : QString());
        // In every row the fingerprint of the last sync is left as it was.
        QCOMPARE(now->cards.front().fingerprint, synced ? before : QStringLiteral("other"));
    }

    void syncThatCannotStartSaysWhy_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("says");
        QTest::newRow("no account") << "account"
                                    << "No CardDAV account is set up yet.";
        QTest::newRow("no group tied") << "tie"
                                       << "No group of this book syncs";
        QTest::newRow("broken state file") << "state"
                                           << "data.dat.sync";
    }
    void syncThatCannotStartSaysWhy() {
        QFETCH(QString, fault);
        QFETCH(QString, says);
        Fixture fixture;
        if (fault == "account")
            QVERIFY(ForgetAccount(fixture.secrets).done);
        QString error;
        if (fault == "tie")
            QVERIFY(UntieAllInFile(fixture.commands.SyncStatePath(), error));
        if (fault == "state") {
            QFile file(fixture.commands.SyncStatePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Text that is not valid JSON, so reading the state fails.
            file.write("{ not json");
        }
        CSyncPlan plan;
        const CCommandOutcome begun = fixture.commands.BeginSync(plan);
        QVERIFY(!begun.done);
        QCOMPARE(begun.messages.size(), std::size_t(1));
        QVERIFY2(begun.messages[0].text.contains(says), qPrintable(begun.messages[0].text));
        // Every refusal carries the sync caption.
        QCOMPARE(begun.messages[0].caption, kSyncCaption);
    }

    // A keyring that fails stops the sync before any request: the report says why, and
    // the book and the state file stay as they were.
    void keyringThatFailsStopsTheSync() {
        Fixture fixture;
        fixture.secrets.failWith = "no Secret Service";
        CSyncPlan plan;
        QVERIFY(fixture.commands.BeginSync(plan).done);
        const QStringList namesBefore = fixture.NamesOnDisk();
        const CSyncState stateBefore = fixture.State();
        const std::optional<CGroupSyncResult> stopped = TakePassword(plan, fixture.secrets);
        QVERIFY(stopped);
        // The stop leaves the password empty, changes nothing and reports itself as incomplete.
        QVERIFY(plan.account.password.isEmpty());
        QVERIFY(stopped->changes.Empty());
        QVERIFY(!stopped->report.Complete());

        // The last argument asks for a quiet sync; the failure is still told with one message.
        const CCommandOutcome finished = fixture.commands.FinishSync(plan, {*stopped}, true);
        QVERIFY(fixture.commands.LastSyncFailed());
        const QString report = fixture.commands.LastSyncReport();
        QVERIFY2(report.contains("could not give the password of alice: no Secret Service"),
                 qPrintable(report));
        // Quiet or not, a failure is told.
        QCOMPARE(finished.messages.size(), std::size_t(1));
        QCOMPARE(fixture.NamesOnDisk(), namesBefore);
        QCOMPARE(fixture.State().groups.size(), stateBefore.groups.size());
        // The failed sync changed neither the file's names nor the recorded token.
        QCOMPARE(fixture.State().groups.at(0).syncToken, stateBefore.groups.at(0).syncToken);
    }

    // The book is saved before the state file learns of the sync, and the selection
    // stays on its entry.
    void finishedSyncIsAppliedSavedThenRecorded() {
        Fixture fixture;
        CSyncPlan plan;
        QVERIFY(fixture.commands.BeginSync(plan).done);
        // Alan is position 2 before the sync; with Ada deleted he becomes 1, the select checked
        // below.
        fixture.commands.SetSelected(2); // Alan
        const CCommandOutcome finished =
            fixture.commands.FinishSync(plan, {Fixture::Brought(plan)});
        QVERIFY(finished.done);
        // The book was saved already, so no change is left pending.
        QVERIFY(!finished.changed); // saved already
        QVERIFY(finished.refresh & CCommandOutcome::NameList);
        QCOMPARE(finished.select, 1);
        QCOMPARE(fixture.commands.SelectedEntry()->GetFirstName(), std::string("Alan"));
        const QStringList expected{"Alan", "Grace", "Barbara"};
        QCOMPARE(fixture.NamesInBook(), expected);
        // In memory the new entry comes last; the saved file lists the names in another order.
        QCOMPARE(fixture.NamesOnDisk(), (QStringList{"Alan", "Barbara", "Grace"}));
        QCOMPARE(fixture.Personal().EntryAt(2)->GetLastName(), std::string("Hopper"));
        // Barbara, added from the server, takes the name of the group she lands in.
        QCOMPARE(fixture.Personal().EntryAt(3)->GetGroupName(), std::string("Personal"));
        const CSyncState state = fixture.State();
        const CSyncedGroup* record = state.FindGroup("Personal");
        QVERIFY(record);
        QCOMPARE(record->syncToken, QString("token-2"));
        // Brought's one card, b.vcf, is now the record's only card.
        QCOMPARE(record->cards.size(), std::size_t(1));
        QCOMPARE(Texts(finished), QStringList{"\"Personal\" with https://dav.example.com/alice/"
                                              "contacts/\nFrom the server: 1 new entry, 1 "
                                              "changed entry, 1 deletion."});
        QCOMPARE(finished.messages[0].icon, platform::Icon::Information);
    }

    // Photos that came with cards are saved beside the book, never over a file there,
    // and named in their entries' Picture before the book is saved.
    void photosThatCameAreKeptBesideTheBook() {
        Fixture fixture;
        CSyncPlan plan;
        QVERIFY(fixture.commands.BeginSync(plan).done);
        CGroupSyncResult brought = Fixture::Brought(plan);
        // The length passed keeps exactly the bytes written out, escaped bytes, space and name.
        const std::string jpeg("\xff\xd8\xff\xe0 Grace", 10);
        const std::string other("\xff\xd8\xff\xe0 Barbara", 12);
        // The true entry goes to Grace, the changed entry; the false entry goes to Barbara, the
        // added entry; both at index 0 of their lists.
        brought.changes.photos.push_back({true, 0, {jpeg, "jpeg"}});
        brought.changes.photos.push_back({false, 0, {other, "jpeg"}});
        // A file already bearing Grace's name, so her photo must be saved under another.
        orvtest::WriteBytes(fixture.dir.filePath("Grace Hopper.jpg"), "already there");
        const CCommandOutcome finished = fixture.commands.FinishSync(plan, {brought});
        QVERIFY(finished.done);
        const CEntry* grace = fixture.Personal().EntryAt(2);
        const CEntry* barbara = fixture.Personal().EntryAt(3);
        QCOMPARE(QString::fromStdString(grace->GetPicture()),
                 fixture.dir.filePath("Grace Hopper (2).jpg"));
        QCOMPARE(QString::fromStdString(barbara->GetPicture()),
                 fixture.dir.filePath("Barbara Liskov.jpg"));
        QCOMPARE(orvtest::ReadBytes(QString::fromStdString(grace->GetPicture())), jpeg);
        QCOMPARE(orvtest::ReadBytes(QString::fromStdString(barbara->GetPicture())), other);
        // The file that was there keeps its bytes.
        QCOMPARE(orvtest::ReadBytes(fixture.dir.filePath("Grace Hopper.jpg")),
                 std::string("already there"));
        // Saved with the book.
        CContactBook reread;
        QVERIFY(reread.UseFile(fixture.book.Path()).ok);
        reread.LoadFileTrailer();
        QVERIFY(reread.LoadGroups().outcome == CLoadReport::Outcome::Ok);
        QStringList pictures;
        for (const CEntry& entry : reread.Store().Group(0))
            pictures << QString::fromStdString(entry.GetPicture());
        QVERIFY(pictures.contains(QString::fromStdString(barbara->GetPicture())));
        QVERIFY(pictures.contains(QString::fromStdString(grace->GetPicture())));
    }

    // A book that cannot be saved must not have its sync recorded: the record would
    // name entries the file does not hold, and the next sync delete their cards.
    void syncIntoABookThatCannotBeSavedIsNotRecorded() {
        Fixture fixture;
        CSyncPlan plan;
        QVERIFY(fixture.commands.BeginSync(plan).done);
        // The state file's bytes before the sync, to show later that not one changed.
        const QByteArray stateBefore = [&] {
            QFile file(fixture.commands.SyncStatePath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // A folder where the file was: the save cannot replace it.
        QVERIFY(QFile::remove(fixture.book.Path()));
        // A folder at the book's path, which a save cannot replace.
        QVERIFY(QDir().mkdir(fixture.book.Path()));
        const CCommandOutcome finished =
            fixture.commands.FinishSync(plan, {Fixture::Brought(plan)});
        // The applied changes stay pending, so a later save in the background tries again.
        QVERIFY(finished.changed); // the next save in the background tries again
        QCOMPARE(fixture.NamesInBook(), (QStringList{"Alan", "Grace", "Barbara"}));
        QFile state(fixture.commands.SyncStatePath());
        QVERIFY(state.open(QIODevice::ReadOnly));
        QCOMPARE(state.readAll(), stateBefore);
        // First a Stop message for the failed save, last the note that the sync was not recorded.
        QVERIFY(finished.messages.size() >= 2);
        QCOMPARE(finished.messages.front().icon, platform::Icon::Stop);
        QVERIFY(finished.messages.back().text.contains("the sync was not recorded"));
    }

    // A sync that stopped still brings what it did: the engine's record counts on it.
    void stoppedSyncKeepsWhatItDidAndSaysWhy() {
        Fixture fixture;
        CSyncPlan plan;
        QVERIFY(fixture.commands.BeginSync(plan).done);
        CGroupSyncResult result = Fixture::Brought(plan);
        // An empty token keeps the old token, as a stopped sync does.
        result.record.syncToken.clear(); // a stop keeps the old token
        result.report.error = "dav.example.com did not answer.";
        result.report.errorKind = ErrorKind::Timeout;
        const CCommandOutcome finished = fixture.commands.FinishSync(plan, {result});
        // The changes brought before the stop are applied and saved.
        QCOMPARE(fixture.NamesOnDisk(), (QStringList{"Alan", "Barbara", "Grace"}));
        // Its card is recorded too, since the record follows what the book now holds.
        QCOMPARE(fixture.State().FindGroup("Personal")->cards.size(), std::size_t(1));
        QCOMPARE(finished.messages.size(), std::size_t(1));
        QCOMPARE(finished.messages[0].icon, platform::Icon::Warning);
        QVERIFY(finished.messages[0].text.contains(
            "The sync stopped: dav.example.com did not answer.\nEvery change in the book is kept"));
    }

    // Syncing by itself, the user may change a group meanwhile: that group then takes
    // nothing of the sync and its record stays, so the next sync finds the same again.
    // Quiet, a sync that went through says nothing.
    void groupChangedWhileSyncingTakesNothing() {
        Fixture fixture;
        CSyncPlan plan;
        QVERIFY(fixture.commands.BeginSync(plan).done);
        const CGroupSyncResult brought = Fixture::Brought(plan);

        // Quiet, a sync that went through gives no message.
        const CCommandOutcome unchanged = fixture.commands.FinishSync(plan, {brought}, true);
        QVERIFY(unchanged.messages.empty());
        QCOMPARE(fixture.NamesInBook(), (QStringList{"Alan", "Grace", "Barbara"}));

        QVERIFY(fixture.commands.BeginSync(plan).done);
        // An entry added after BeginSync made the plan, which the next finish must notice.
        fixture.book.Store().AddEntry(Person("Edsger"));
        CGroupSyncResult later = Fixture::Brought(plan);
        later.record.syncToken = "token-3";
        const CCommandOutcome moved = fixture.commands.FinishSync(plan, {later}, true);
        QCOMPARE(fixture.NamesInBook(), (QStringList{"Edsger", "Alan", "Grace", "Barbara"}));
        // Personal takes nothing of the later sync, so its token stays token-2.
        QCOMPARE(fixture.State().FindGroup("Personal")->syncToken, QString("token-2"));
        QVERIFY(moved.messages.empty());
        // The same plan and result, not quiet, now tells why the group took nothing.
        const CCommandOutcome asked = fixture.commands.FinishSync(plan, {later});
        QVERIFY(asked.messages.back().text.contains(
            "\"Personal\" changed while it synced, so it takes nothing of this sync"));
    }

    // A tie goes with its group and with the book; another book's ties never pass for
    // this one's, which would have their cards deleted.
    void tiesFollowTheGroupAndTheBook() {
        Fixture fixture;
        // An unreadable state gives its error as the list's only item, so a failed comparison
        // prints it.
        const auto groupsIn = [](const QString& dataFile) {
            QString error;
            const std::optional<CSyncState> state = ReadSyncState(SyncStatePath(dataFile), error);
            QStringList names;
            if (!state)
                return QStringList{error};
            for (const CSyncedGroup& group : state->groups)
                names << group.group + " " + group.collection.toString();
            return names;
        };
        const QString tied = QStringLiteral("Family ") + kContacts.toString();

        // The new name is set before the command that applies it.
        fixture.book.Store().GroupNameText = "Family";
        QVERIFY(fixture.commands.RenameGroup().messages.empty());
        // The tie now names Family and keeps its collection.
        QCOMPARE(groupsIn(fixture.book.Path()), QStringList{tied});

        QVERIFY(fixture.commands.BeginAddGroup().done);
        fixture.book.Store().GroupNameText = "Club";
        QVERIFY(fixture.commands.AddGroup().done);
        QCOMPARE(fixture.commands.CurrentGroupName(), QString("Club"));
        QVERIFY(TieGroupInFile(fixture.commands.SyncStatePath(), "Club",
                               QUrl("https://dav.example.com/alice/club/"), false)
                    .kind == CTieOutcome::Kind::Tied);
        QVERIFY(fixture.commands.BeginDeleteGroup().done);
        QVERIFY(fixture.commands.DeleteGroup(platform::Answer::Yes).messages.empty());
        // Deleting Club drops its tie too, leaving Family's alone.
        QCOMPARE(groupsIn(fixture.book.Path()), QStringList{tied});

        const QString other = fixture.dir.filePath("other.dat");
        CSyncState foreign;
        foreign.groups.push_back({"Family", QUrl("https://elsewhere.example/f/"), "t", {}});
        QString error;
        // A state file of another book already sits beside other.dat.
        QVERIFY(WriteSyncState(SyncStatePath(other), foreign, error));
        QVERIFY(fixture.commands.SaveBookAs(other).done);
        // Save as replaces the other book's ties with this book's.
        QCOMPARE(groupsIn(other), QStringList{tied});

        const QString fresh = fixture.dir.filePath("fresh.dat");
        QVERIFY(WriteSyncState(SyncStatePath(fresh), foreign, error));
        QVERIFY(fixture.commands.BeginNew(fresh).done);
        // A new book starts with no ties: the state file at its place is removed.
        QVERIFY(!QFile::exists(SyncStatePath(fresh)));
    }

    void summaryTellsEachGroupInWords_data() {
        QTest::addColumn<CSyncReport>("report");
        QTest::addColumn<bool>("ran");
        QTest::addColumn<QString>("says");
        CSyncReport quiet;
        QTest::newRow("nothing changed") << quiet << true << "Nothing had changed on either side.";
        CSyncReport sent;
        sent.uploaded = 2;
        sent.updatedOnServer = 1;
        sent.deletedOnServer = 3;
        QTest::newRow("sent") << sent << true
                              << "To the server: 2 new entries, 1 changed entry, 3 deletions.";
        CSyncReport conflicts;
        conflicts.conflicts = 2;
        // Conflict copies are counted as uploaded but are not told as new entries: the expected
        // text has 2 changed entries and no new ones.
        conflicts.uploaded = 2; // the copies
        conflicts.updatedOnServer = 2;
        QTest::newRow("conflicts")
            << conflicts << true
            << "To the server: 2 changed entries.\n2 entries were changed both here and on the "
               "server since the last sync. Both "
               "versions are kept: the server's is the second entry, whose note starts with "
               "\"Conflict from the server\".";
        CSyncReport cancelled;
        cancelled.error = "Stopped.";
        cancelled.errorKind = ErrorKind::Cancelled;
        QTest::newRow("cancelled") << cancelled << true << "The sync was stopped before its end.";
        // With no result for its job, the group is said not to have been synced.
        QTest::newRow("not run") << quiet << false << "\"Work\" was not synced.";
    }
    void summaryTellsEachGroupInWords() {
        QFETCH(CSyncReport, report);
        QFETCH(bool, ran);
        QFETCH(QString, says);
        CSyncPlan plan;
        plan.jobs.push_back({"Work", "Work", {}, {"Work", kContacts, {}, {}}});
        std::vector<CGroupSyncResult> results;
        // The result's changes and record stay empty; only the report matters to the summary.
        if (ran)
            results.push_back({{}, {}, report});
        const QString summary = SyncSummary(plan, results);
        QVERIFY2(summary.contains(says), qPrintable(summary));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBookSyncCommands)
#include "tst_booksynccommands.moc"
