/*
 * Tests syncing a group of the book with a CardDAV address book: Sync Now from the main window,
 * the timed sync the window runs by itself, and the orvanta-cli sync command, run both in this
 * process and as a separate program that hands the request to the running window. Most tests use a
 * Radicale server started once in initTestCase and make their own address book through NewBook.
 * Some tests start their own server in order to stop and restart it, and one uses a canned server
 * that never answers. SyncSession stores the account with its password in a fake keyring, ties the
 * group "Personal" to the book in the sync state file, and adds two entries. Tests check the
 * report shown through the prompter, the names in the window and on disk, and the group's record
 * of cards and sync token in the state file.
 */
#include "../carddav/CannedServer.h"
#include "BookTestHelpers.h"
#include "FakeSecretStore.h"
#include "MainWindowSession.h"
#include "RadicaleServer.h"
#include "StoreBuilders.h"
#include "carddav/DavClient.h"
#include "carddav/SyncAccount.h"
#include "carddav/SyncDlg.h"
#include "carddav/SyncMatch.h"
#include "carddav/SyncTie.h"
#include "cli/CliSync.h"
#include "store/BookLock.h"

#include <QBuffer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace carddav;
using orvtest::Session;

namespace {

// A started window whose account is user at server, with the password in a keyring of
// its own, and whose group "Personal" holds Ada and Alan and is tied to book.
struct SyncSession : Session {
    orvtest::FakeSecretStore secrets;

    SyncSession(const QUrl& server, const QString& user, const QString& password, const QUrl& book,
                int syncMinutes = 0) {
        // Set before the account is saved and the window started, so settings stored through Qt go
        // under the session's config directory.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // done is checked after Start; a failure, or a tie that did not end as Tied, aborts the
        // whole run with qFatal.
        const bool saved = SaveAccount({server, user, syncMinutes}, password, secrets).done;
        CMainDlg& main = Start();
        main.SetSecretStore(secrets);
        if (!saved || TieGroupInFile(SyncStatePath(Path()), "Personal", book, false).kind !=
                          CTieOutcome::Kind::Tied)
            qFatal("the account could not be set up");
        // Ada and Alan are added after the tie and the list is refilled, so the first sync finds
        // two new local entries.
        for (const char* first : {"Ada", "Alan"})
            main.Book().Store().AddEntry(orvtest::Person(first, "Tester"));
        main.FillNameList(0);
    }
    // Gives an empty CSyncedGroup, with no cards and no token, when the state file can't be read
    // or holds no "Personal" group.
    CSyncedGroup Record() const {
        QString error;
        const std::optional<CSyncState> state = ReadSyncState(SyncStatePath(Path()), error);
        const CSyncedGroup* group = state ? state->FindGroup("Personal") : nullptr;
        return group ? *group : CSyncedGroup{};
    }
    QStringList NamesOnDisk() const { return orvtest::FirstNamesInFile(Path()); }
    // Sync Now, with every text its progress window showed on the way.
    QString SyncNow(QStringList* shown = nullptr) {
        // A zero-interval timer fires on each pass of the event loop, including inside the modal
        // progress window's loop, so it samples the status text as the sync runs.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [shown] {
            if (auto* dialog = qobject_cast<CSyncDlg*>(QApplication::activeModalWidget()))
                if (shown)
                    *shown << controls::FindControl<QLabel>(*dialog, CSyncDlg::kIdStatus)->text();
        });
        watch.start(0);
        // Cleared so the report read below is this sync's. The result is "caption: text" of the
        // last message, or an empty string if nothing was shown.
        prompter.messages.clear();
        window->OnCommand(cmd::OptionsSyncNow);
        if (prompter.messages.empty())
            return {};
        const platform::MessageBox& report = prompter.messages.back();
        return report.caption + QStringLiteral(": ") + report.text;
    }
};

// orvanta-cli run in this process, with the keyring given.
struct CliRun {
    // Stays -1 only if cli::Run is never reached.
    int status = -1;
    QString out;
    QString err;
};

CliRun RunCli(const QStringList& arguments, platform::SecretStore& secrets) {
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    // The output streams are in-memory buffers; the sync command is replaced by one that uses the
    // given keyring.
    cli::Context context{QProcessEnvironment::systemEnvironment(), &out, &err, {}, false, {}, {}};
    context.sync = cli::SyncCommand(secrets);
    CliRun run;
    run.status = cli::Run(arguments, context);
    run.out = QString::fromUtf8(out.data());
    run.err = QString::fromUtf8(err.data());
    return run;
}

} // namespace

class TestSyncNow : public QObject {
    Q_OBJECT

    orvtest::CRadicaleServer server_;
    // Where book locks and the window's socket live.
    QTemporaryDir runtime_;

    // The shared server's account, with the correct password.
    CAccount Account() const { return {server_.BaseUrl(), server_.User(), server_.Password()}; }
    QUrl NewBook(const QString& name) {
        CDavClient client(Account());
        const QUrl url = server_.AddressBookUrl(name);
        // An invalid QUrl stands for failure, which the tests check with isValid.
        return client.CreateAddressBook(url, name).Failed() ? QUrl() : url;
    }

private slots:
    void initTestCase() {
        // Set before anything takes a book lock or opens the window's socket; it is set even when
        // the tests are then skipped.
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        if (const QString why = orvtest::CRadicaleServer::Unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString why = server_.Start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // The book's entries reach the server, the server's card reaches the book and its
    // file, and the progress shows on the way.
    void syncNowBringsBothSidesTogether() {
        const QUrl book = NewBook("both-sides");
        QVERIFY(book.isValid());
        CDavClient other(Account());
        CEntry barbara = orvtest::Person("Barbara", "Liskov");
        const QUrl href(book.toString() + "barbara.vcf");
        // Put by another client before the session starts, so the first sync finds two local
        // entries to send and one server card to fetch.
        QVERIFY(
            other.PutCard(href, NewCardText(barbara, "Personal", CodePage::Utf8, "b-1"), {}).Ok());

        SyncSession session(server_.BaseUrl(), server_.User(), server_.Password(), book);
        QStringList shown;
        const QString report = session.SyncNow(&shown);
        QVERIFY2(report.startsWith("Sync Now: \"Personal\" with "), qPrintable(report));
        QVERIFY2(report.contains("To the server: 2 new entries.\nFrom the server: 1 new entry."),
                 qPrintable(report));
        QVERIFY2(shown.join('\n').contains("Syncing \"Personal\""), qPrintable(shown.join('\n')));
        // Once the sync ends, no progress window is left open.
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        QVERIFY(session.Names().join('\n').contains("Barbara"));
        QCOMPARE(session.NamesOnDisk(), (QStringList{"Ada", "Alan", "Barbara"}));
        const CSyncedGroup record = session.Record();
        // Three cards: Ada, Alan and Barbara.
        QCOMPARE(record.cards.size(), std::size_t(3));
        QVERIFY(!record.syncToken.isEmpty());
        const auto listed = other.ListCards(book);
        QVERIFY(listed.Ok());
        QCOMPARE(listed.value.size(), std::size_t(3));

        // A second sync right after finds nothing to do on either side.
        QVERIFY(session.SyncNow().contains("Nothing had changed on either side."));
    }

    // A server that takes the request and never answers: Cancel ends the sync at once,
    // and nothing is lost or recorded.
    void cancelStopsASilentServer() {
        CCannedServer silent;
        silent.SetSilent();
        SyncSession session(silent.Url("/"), "tester", "pw", silent.Url("/book/"));
        bool pressed = false;
        // Runs when the server receives a request. It clicks Cancel once, and only if the progress
        // window is the active modal widget at that moment.
        silent.SetOnRequest([&pressed] {
            auto* dialog = qobject_cast<CSyncDlg*>(QApplication::activeModalWidget());
            if (!dialog || pressed)
                return;
            pressed = true;
            controls::FindControl<QPushButton>(*dialog, CSyncDlg::kIdCancel)->click();
        });
        const QString report = session.SyncNow();
        QVERIFY(pressed);
        QVERIFY2(report.contains("The sync was stopped before its end."), qPrintable(report));
        QCOMPARE(session.prompter.messages.back().icon, platform::Icon::Warning);
        // The group still holds both entries after the cancel.
        QCOMPARE(session.window->Book().Store().Group(0).GetCount(), 2);
        QVERIFY(session.Record().cards.empty());
        QVERIFY(session.Record().syncToken.isEmpty());
    }

    // The server gone: the book keeps its entries, the state file moves on nothing,
    // and once the server is back the next sync does the whole work.
    void serverDownThenBack() {
        orvtest::CRadicaleServer server;
        QVERIFY(server.AddAddressBook("down", "Down"));
        QVERIFY(server.Start().isEmpty());
        const QUrl book = server.AddressBookUrl("down");
        SyncSession session(server.BaseUrl(), server.User(), server.Password(), book);
        // Stopped after the tie, which only touches the state file, so the first sync meets no
        // server.
        server.Stop();
        const QString failed = session.SyncNow();
        // The failure report names the host that could not be reached.
        QVERIFY2(failed.contains("The sync stopped: ") && failed.contains("127.0.0.1"),
                 qPrintable(failed));
        QVERIFY(session.Record().syncToken.isEmpty());
        QCOMPARE(session.window->Book().Store().Group(0).GetCount(), 2);

        QVERIFY(server.Start().isEmpty());
        // The failed sync recorded nothing, so this one sends both entries.
        const QString done = session.SyncNow();
        QVERIFY2(done.contains("To the server: 2 new entries."), qPrintable(done));
        QCOMPARE(session.Record().cards.size(), std::size_t(2));
    }

    // Every few minutes the window syncs by itself, without a word when it goes
    // through; a server that stays away is told of once, not every time.
    void syncByItselfIsQuietAndTellsAFailureOnce() {
        orvtest::CRadicaleServer server;
        QVERIFY(server.AddAddressBook("timed", "Timed"));
        QVERIFY(server.Start().isEmpty());
        SyncSession session(server.BaseUrl(), server.User(), server.Password(),
                            server.AddressBookUrl("timed"), 5);
        CMainDlg& window = *session.window;
        QVERIFY(window.SyncTimer() && window.SyncTimer()->isActive());
        QCOMPARE(window.SyncTimer()->interval(), 5 * 60 * 1000);

        // Waits up to 60 s for the sync to end, then runs pending events so any report reaches the
        // prompter before it is checked.
        const auto syncByItself = [&window] {
            window.SyncByItself();
            QVERIFY(window.IsSyncingByItself());
            QVERIFY(QTest::qWaitFor([&window] { return !window.IsSyncingByItself(); }, 60000));
            QCoreApplication::processEvents();
        };
        syncByItself();
        QVERIFY2(session.prompter.messages.empty(), qPrintable(session.prompter.Texts().join("")));
        QCOMPARE(session.Record().cards.size(), std::size_t(2));

        server.Stop();
        // Two failing syncs in a row must still produce one message.
        syncByItself();
        syncByItself();
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        QVERIFY(session.prompter.messages[0].text.contains("The sync stopped: "));

        // Sync Now meanwhile waits for the one under way.
        window.SyncByItself();
        window.OnCommand(cmd::OptionsSyncNow);
        QVERIFY(session.prompter.messages.back().text.contains("syncing by itself just now"));
        QVERIFY(QTest::qWaitFor([&window] { return !window.IsSyncingByItself(); }, 60000));
    }

    void wrongPasswordIsReported() {
        const QUrl book = NewBook("wrong-password");
        QVERIFY(book.isValid());
        SyncSession session(server_.BaseUrl(), server_.User(), "not-the-password", book);
        const QString report = session.SyncNow();
        QVERIFY2(report.contains("The sync stopped: "), qPrintable(report));
        // The report must not repeat the password.
        QVERIFY(!report.contains("not-the-password"));
        QVERIFY(session.Record().syncToken.isEmpty());
    }

    // orvanta-cli sync with no window: the same sync, its report on the output and an
    // exit status a timer can act on.
    void commandLineSyncsWithoutTheWindow() {
        const QUrl book = NewBook("command-line");
        QVERIFY(book.isValid());
        SyncSession session(server_.BaseUrl(), server_.User(), server_.Password(), book);
        // Saved so the command line reads a file holding both entries.
        QVERIFY(session.window->Book().Save().ok);
        const QString path = session.Path();

        const CliRun first = RunCli({"--book", path, "sync"}, session.secrets);
        QVERIFY2(first.status == cli::kOk, qPrintable(first.err));
        QVERIFY2(first.out.contains("To the server: 2 new entries."), qPrintable(first.out));
        QCOMPARE(session.Record().cards.size(), std::size_t(2));

        CDavClient other(Account());
        const QUrl href(book.toString() + "barbara.vcf");
        QVERIFY(other
                    .PutCard(href,
                             NewCardText(orvtest::Person("Barbara", "Liskov"), "Personal",
                                         CodePage::Utf8, "b-cli"),
                             {})
                    .Ok());
        const CliRun second =
            RunCli({"--book", path, "sync", "--group", "Personal"}, session.secrets);
        QVERIFY2(second.status == cli::kOk, qPrintable(second.err));
        QVERIFY2(second.out.contains("From the server: 1 new entry."), qPrintable(second.out));
        QVERIFY(orvtest::FirstNamesInFile(path).contains("Barbara"));

        const CliRun unknown =
            RunCli({"--book", path, "sync", "--group", "Business"}, session.secrets);
        // An unknown group fails with kSyncFailed and names the group on the error stream.
        QCOMPARE(unknown.status, int(cli::kSyncFailed));
        QVERIFY2(unknown.err.contains("\"Business\" does not sync"), qPrintable(unknown.err));

        orvtest::FakeSecretStore broken;
        // The keyring's failure text must reach the error stream.
        broken.failWith = "the keyring is locked";
        const CliRun locked = RunCli({"--book", path, "sync"}, broken);
        QCOMPARE(locked.status, int(cli::kSyncFailed));
        QVERIFY2(locked.err.contains("the keyring is locked"), qPrintable(locked.err));
    }

    // With the book open in a window, the real orvanta-cli asks that window to sync
    // through its socket, and prints the window's report; a busy window says so.
    void commandLineAsksTheRunningWindow() {
        const QUrl book = NewBook("handed-over");
        QVERIFY(book.isValid());
        SyncSession session(server_.BaseUrl(), server_.User(), server_.Password(), book);
        CMainDlg& window = *session.window;
        // Modal, as the program runs it: no dialog over it is open.
        window.hide();
        window.setWindowModality(Qt::ApplicationModal);
        window.show();
        QCOMPARE(QApplication::activeModalWidget(), &window);
        // Taking the lock makes the book count as open, so the program asks the lock's server
        // instead of syncing itself.
        const CBookLock lock = CBookLock::Take(session.Path());
        QVERIFY(lock.IsHeld());
        // Listens on the lock's server name and passes each sync request, with its reply, to the
        // window.
        CHandoverServer holder(lock.ServerName(), {});
        holder.SetSyncRequest([&window](const QString& group, CHandoverServer::SyncReply reply) {
            window.SyncAsked(group, std::move(reply));
        });
        QVERIFY(holder.IsListening());

        const auto runProgram = [&](const QStringList& arguments) {
            QProcess program;
            // orvanta-cli is started from the test binary's own directory.
            program.start(QCoreApplication::applicationDirPath() + "/orvanta-cli",
                          QStringList{"--book", session.Path()} + arguments);
            QSignalSpy ended(&program, &QProcess::finished);
            if (!ended.wait(60000))
                qWarning("orvanta-cli did not end");
            // A crash or a kill reads as status -1.
            return CliRun{program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                          QString::fromUtf8(program.readAllStandardOutput()),
                          QString::fromUtf8(program.readAllStandardError())};
        };
        const CliRun synced = runProgram({"sync"});
        QVERIFY2(synced.status == cli::kOk, qPrintable(synced.err));
        QVERIFY2(synced.out.contains("To the server: 2 new entries."), qPrintable(synced.out));
        QCOMPARE(session.Record().cards.size(), std::size_t(2));
        // The report went to the command line, not into a box on the screen.
        QVERIFY2(session.prompter.messages.empty(), qPrintable(session.prompter.Texts().join("")));

        const CliRun unknown = runProgram({"sync", "--group", "Business"});
        QCOMPARE(unknown.status, int(cli::kSyncFailed));
        QVERIFY2(unknown.err.contains("\"Business\" does not sync"), qPrintable(unknown.err));

        // A window already syncing answers busy at once.
        window.SyncByItself();
        QVERIFY(window.IsSyncingByItself());
        std::optional<CHandoverServer::SyncEnd> answered;
        // Called directly while a timed sync runs: the reply must come back Busy before SyncAsked
        // returns.
        window.SyncAsked(
            {}, [&answered](CHandoverServer::SyncEnd end, const QString&) { answered = end; });
        QCOMPARE(answered, std::optional(CHandoverServer::SyncEnd::Busy));
        // Waits for the timed sync to end, so the window isn't torn down while it still runs.
        QVERIFY(QTest::qWaitFor([&window] { return !window.IsSyncingByItself(); }, 60000));
    }
};

QTEST_MAIN(TestSyncNow)
#include "tst_syncnow.moc"
