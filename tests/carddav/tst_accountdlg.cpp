/*
 * Tests the CardDAV account dialog against a local Radicale server when one can run, and against a
 * silent TCP listener or a refused address when none is needed. initTestCase points the
 * configuration home at a temporary folder and starts the server with two address books. init
 * wipes the saved account before each test. Each test opens a Session that holds a fresh temporary
 * folder for the state file, a fake prompter that records messages and supplies queued answers,
 * and a fake secret store. The tests cover finding address books, creating one, retying a group
 * only after confirmation, error reports, stopping a hung request and removing the account.
 */
#include "FakePrompter.h"
#include "FakeSecretStore.h"
#include "RadicaleServer.h"
#include "carddav/AccountDlg.h"
#include "carddav/DavClient.h"
#include "carddav/DavUrl.h"
#include "carddav/SyncAccount.h"
#include "carddav/SyncState.h"
#include "controls/ControlId.h"
#include "settings/SettingsKey.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using orvtest::CRadicaleServer;
using orvtest::FakePrompter;
using orvtest::FakeSecretStore;
using namespace carddav;

namespace {

// Upper bound for one server round trip; qWaitFor returns false once it passes, which fails the
// check around it.
constexpr int kServerWaitMs = 30000;

// The dialog on the group "Friends" of a book whose state file is in a folder of its own.
struct Session {
    QTemporaryDir folder;
    FakePrompter prompter;
    FakeSecretStore secrets;
    // Initialised after folder because members initialise in declaration order. The state file
    // sits inside the temporary folder, so every Session starts without one.
    QString statePath = folder.filePath("data.dat.sync");
    std::unique_ptr<CAccountDlg> dialog;

    CAccountDlg& Open() {
        // Each call builds a new dialog for the group Friends and destroys any earlier one.
        dialog = std::make_unique<CAccountDlg>(secrets, prompter, statePath, "Friends");
        dialog->show();
        return *dialog;
    }
    template <typename T> T* Get(int id) const { return controls::FindControl<T>(*dialog, id); }
    void Type(const QUrl& server, const QString& user, const QString& password) {
        Get<QLineEdit>(CAccountDlg::kIdServer)->setText(server.toString());
        Get<QLineEdit>(CAccountDlg::kIdUser)->setText(user);
        Get<QLineEdit>(CAccountDlg::kIdPassword)->setText(password);
    }
    void Click(int id) { Get<QAbstractButton>(id)->click(); }
    // Clicks id and waits until the request it started has ended.
    bool ClickAndWait(int id) {
        Click(id);
        // A click only starts the request; this spins the event loop until IsBusy turns false and
        // returns false on timeout.
        return QTest::qWaitFor([this] { return !dialog->IsBusy(); }, kServerWaitMs);
    }
    QStringList Rows(int column) const {
        QStringList rows;
        const auto* list = Get<QTreeWidget>(CAccountDlg::kIdBooks);
        // Column 0 holds the books' display names and column 1 their URLs.
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            rows << list->topLevelItem(row)->text(column);
        return rows;
    }
    void Select(const QString& name) {
        auto* list = Get<QTreeWidget>(CAccountDlg::kIdBooks);
        const auto found = list->findItems(name, Qt::MatchExactly, 0);
        // When the name does not match exactly one row, the failure is recorded and Select returns
        // without selecting anything.
        QVERIFY(found.size() == 1);
        list->setCurrentItem(found.front());
    }
    CSyncState State() const {
        QString error;
        const auto state = ReadSyncState(statePath, error);
        // A missing or unreadable state file reads as an empty state, so its group count is 0.
        return state ? *state : CSyncState{};
    }
};

} // namespace

class TestAccountDlg : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // Stays null when Radicale cannot run; NeedServer then skips the test with the reason instead
    // of failing it.
    std::unique_ptr<CRadicaleServer> server_;

    void NeedServer() {
        if (!server_)
            QSKIP(qPrintable(CRadicaleServer::Unavailable()));
    }

private slots:
    void initTestCase() {
        // Set before anything reads settings, so the account each test saves goes under the
        // temporary home.
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        if (!CRadicaleServer::Unavailable().isEmpty())
            return;
        server_ = std::make_unique<CRadicaleServer>();
        // Two books, so a find on this server lists exactly Contacts and Work.
        QVERIFY(server_->AddAddressBook("contacts", "Contacts"));
        QVERIFY(server_->AddAddressBook("work", "Work"));
        const QString why = server_->Start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    // Runs before every test, so LoadAccount starts unset and no saved account carries over from
    // an earlier test.
    void init() { QDir(ConfigFolder()).removeRecursively(); }

    void findListsTheUsersAddressBooksAndOkTiesTheGroup() {
        NeedServer();
        Session session;
        CAccountDlg& dialog = session.Open();
        QCOMPARE(dialog.windowTitle(), QString("CardDAV Account"));
        QCOMPARE(session.Get<QLineEdit>(CAccountDlg::kIdPassword)->echoMode(), QLineEdit::Password);
        session.Type(server_->BaseUrl(), server_->User(), server_->Password());

        // Right after the click the search is in flight: the status shows it, Stop is enabled and
        // Find is disabled until it ends.
        session.Click(CAccountDlg::kIdFind);
        QVERIFY(dialog.IsBusy());
        QCOMPARE(session.Get<QLabel>(CAccountDlg::kIdStatus)->text(),
                 QString("Looking for address books\u2026"));
        QVERIFY(session.Get<QAbstractButton>(CAccountDlg::kIdStop)->isEnabled());
        QVERIFY(!session.Get<QAbstractButton>(CAccountDlg::kIdFind)->isEnabled());
        QVERIFY(QTest::qWaitFor([&dialog] { return !dialog.IsBusy(); }, kServerWaitMs));
        // Any prompter message here means the search reported an error; its text becomes the
        // failure message.
        QVERIFY2(session.prompter.messages.empty(), qPrintable(session.prompter.Texts().join("")));

        QStringList names = session.Rows(0);
        // Sorted so that the order in which the server lists the books does not matter.
        names.sort();
        QCOMPARE(names, (QStringList{"Contacts", "Work"}));
        QVERIFY(session.Rows(1).contains(server_->AddressBookUrl("work").toDisplayString()));
        QCOMPARE(session.Get<QLabel>(CAccountDlg::kIdStatus)->text(),
                 QString("2 address books found."));

        session.Select("Work");
        // Selecting a book ticks the tie box. The minutes box stays disabled until the periodic
        // sync box is ticked.
        QVERIFY(session.Get<QCheckBox>(CAccountDlg::kIdTie)->isChecked());
        QVERIFY(!session.Get<QSpinBox>(CAccountDlg::kIdMinutes)->isEnabled());
        session.Get<QCheckBox>(CAccountDlg::kIdEvery)->setChecked(true);
        session.Get<QSpinBox>(CAccountDlg::kIdMinutes)->setValue(30);
        session.Click(CAccountDlg::kIdOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // OK writes the state file, with Friends tied to the chosen book, and the account
        // settings, with the password kept in the secret store under the account's key.
        const CSyncState state = session.State();
        QCOMPARE(state.groups.size(), std::size_t(1));
        QCOMPARE(state.groups[0].group, QString("Friends"));
        QVERIFY(SameResource(state.groups[0].collection, server_->AddressBookUrl("work")));
        const CAccountSettings saved = LoadAccount();
        QCOMPARE(saved.server, server_->BaseUrl());
        QCOMPARE(saved.userName, server_->User());
        QCOMPARE(saved.syncMinutes, 30);
        QCOMPARE(session.secrets.secrets.value(SecretKeyFor(saved)), server_->Password());
    }

    void aNewAddressBookIsMadeAndTied() {
        NeedServer();
        Session session;
        CAccountDlg& dialog = session.Open();
        // Create is disabled before any find has run.
        QVERIFY(!session.Get<QAbstractButton>(CAccountDlg::kIdCreate)->isEnabled());
        session.Type(server_->BaseUrl(), server_->User(), server_->Password());
        QVERIFY(session.ClickAndWait(CAccountDlg::kIdFind));
        // Create makes a book named after the group, which then appears in the list with the tie
        // box ticked.
        QVERIFY(session.ClickAndWait(CAccountDlg::kIdCreate));
        QVERIFY2(session.prompter.messages.empty(), qPrintable(session.prompter.Texts().join("")));
        QVERIFY(session.Rows(0).contains("Friends"));
        QVERIFY(session.Get<QCheckBox>(CAccountDlg::kIdTie)->isChecked());
        session.Click(CAccountDlg::kIdOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // The new book is expected at the lowercase path friends.
        const QUrl made = server_->AddressBookUrl("friends");
        QVERIFY(SameResource(session.State().FindGroup("Friends")->collection, made));
        // A separate client reads the book back, proving it exists on the server under the group's
        // name.
        CDavClient client({server_->BaseUrl(), server_->User(), server_->Password()});
        const auto book = client.ReadAddressBook(made);
        QVERIFY2(book.Ok(), qPrintable(book.error.message));
        QCOMPARE(book.value.displayName, QString("Friends"));
    }

    // A user without any address book yet gets one made where the server keeps them.
    void aFirstAddressBookIsMadeInTheHomeSet() {
        NeedServer();
        // A second server with no address books, so the find lists nothing but still enables
        // Create.
        CRadicaleServer bare;
        QVERIFY(bare.Start().isEmpty());
        Session session;
        CAccountDlg& dialog = session.Open();
        session.Type(bare.BaseUrl(), bare.User(), bare.Password());
        QVERIFY(session.ClickAndWait(CAccountDlg::kIdFind));
        QVERIFY2(session.prompter.messages.empty(), qPrintable(session.prompter.Texts().join("")));
        QVERIFY(session.Rows(0).isEmpty());
        QVERIFY(session.Get<QAbstractButton>(CAccountDlg::kIdCreate)->isEnabled());
        QVERIFY(session.ClickAndWait(CAccountDlg::kIdCreate));
        QVERIFY2(session.prompter.messages.empty(), qPrintable(session.prompter.Texts().join("")));
        QCOMPARE(session.Rows(0), QStringList{"Friends"});
        session.Click(CAccountDlg::kIdOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(SameResource(session.State().FindGroup("Friends")->collection,
                             bare.AddressBookUrl("friends")));
    }

    void retyingAsksFirst() {
        NeedServer();
        Session session;
        // The group starts tied to contacts, with a sync token and one card, written before the
        // dialog opens.
        CSyncState before;
        before.groups.push_back(
            {"Friends",
             server_->AddressBookUrl("contacts"),
             "token-7",
             {{server_->AddressBookUrl("contacts").resolved(QUrl("a.vcf")), "\"e\"", "a", "f"}}});
        QString error;
        QVERIFY(WriteSyncState(session.statePath, before, error));

        CAccountDlg& dialog = session.Open();
        // On opening, the dialog shows the existing tie read from the state file.
        QVERIFY(session.Get<QLabel>(CAccountDlg::kIdTiedTo)
                    ->text()
                    .contains(server_->AddressBookUrl("contacts").toDisplayString()));
        session.Type(server_->BaseUrl(), server_->User(), server_->Password());
        QVERIFY(session.ClickAndWait(CAccountDlg::kIdFind));
        // The address book the group syncs with is the one shown selected.
        QCOMPARE(session.Get<QTreeWidget>(CAccountDlg::kIdBooks)->selectedItems().value(0)->text(0),
                 QString("Contacts"));
        session.Select("Work");

        // Answering No to the one Yes/No question keeps the dialog open and leaves the state file
        // byte for byte as it was.
        session.prompter.answers.push_back(platform::Answer::No);
        session.Click(CAccountDlg::kIdOk);
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        QCOMPARE(session.prompter.messages[0].buttons, platform::Buttons::YesNo);
        QVERIFY(dialog.isVisible());
        QCOMPARE(SyncStateBytes(session.State()), SyncStateBytes(before));

        // With Yes, Friends is tied to Work and the old book's sync token and card list are
        // cleared.
        session.prompter.answers.push_back(platform::Answer::Yes);
        session.Click(CAccountDlg::kIdOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const CSyncState after = session.State();
        const CSyncedGroup* tied = after.FindGroup("Friends");
        QVERIFY(SameResource(tied->collection, server_->AddressBookUrl("work")));
        QVERIFY(tied->syncToken.isEmpty());
        QVERIFY(tied->cards.empty());
    }

    void serverErrorsAreReportedWithTheClientsMessage_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong password") << QString() << true << "127.0.0.1";
        QTest::newRow("unencrypted elsewhere")
            << "http://dav.example.com/" << false << "is addressed with http://";
    }
    void serverErrorsAreReportedWithTheClientsMessage() {
        QFETCH(QString, server);
        QFETCH(bool, wrongPassword);
        QFETCH(QString, expected);
        if (server.isEmpty()) {
            NeedServer();
            server = server_->BaseUrl().toString();
        }
        Session session;
        session.Open();
        // not-it is a wrong password for the Radicale server; the other row's credentials are
        // irrelevant to its expected error.
        session.Type(QUrl(server), "tester", wrongPassword ? "not-it" : "pw");
        QVERIFY(session.ClickAndWait(CAccountDlg::kIdFind));
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        QVERIFY2(session.prompter.messages[0].text.contains(expected),
                 qPrintable(session.prompter.messages[0].text));
        QCOMPARE(session.prompter.messages[0].caption, QString("CardDAV Account"));
        QVERIFY(session.Rows(0).isEmpty());

        // OK refuses the same address, and keeps the window open.
        if (!wrongPassword) {
            // OK with the refused address keeps the dialog open and saves no account.
            session.Click(CAccountDlg::kIdOk);
            QVERIFY(session.dialog->isVisible());
            QVERIFY(!LoadAccount().IsSet());
        }
    }

    void aSilentServerCanBeStopped() {
        // Takes the connection and never answers.
        QTcpServer silent;
        // Listens on a free loopback port but never reads or answers, so the find hangs until it
        // is stopped.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Session session;
        CAccountDlg& dialog = session.Open();
        session.Type(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())), "u",
                     "p");
        session.Click(CAccountDlg::kIdFind);
        QVERIFY(dialog.IsBusy());
        QVERIFY(silent.waitForNewConnection(kServerWaitMs));
        QVERIFY(dialog.IsBusy()); // the window still answers meanwhile
        // Stop ends the request: the status reads "Stopped.", no message is shown and Find is
        // enabled again.
        session.Click(CAccountDlg::kIdStop);
        QVERIFY(QTest::qWaitFor([&dialog] { return !dialog.IsBusy(); }, kServerWaitMs));
        QCOMPARE(session.Get<QLabel>(CAccountDlg::kIdStatus)->text(), QString("Stopped."));
        QVERIFY(session.prompter.messages.empty());
        QVERIFY(session.Get<QAbstractButton>(CAccountDlg::kIdFind)->isEnabled());
    }

    void removeAccountForgetsEverythingOnlyWhenConfirmed() {
        Session session;
        // Needs no server: an account and two tied groups are saved directly before the dialog
        // opens.
        QVERIFY(
            SaveAccount({QUrl("https://dav.example.com/"), "alice"}, "pw", session.secrets).done);
        CSyncState state;
        state.groups.push_back({"Friends", QUrl("https://dav.example.com/a/"), "t", {}});
        state.groups.push_back({"Family", QUrl("https://dav.example.com/b/"), "t", {}});
        QString error;
        QVERIFY(WriteSyncState(session.statePath, state, error));

        CAccountDlg& dialog = session.Open();
        QCOMPARE(session.Get<QLineEdit>(CAccountDlg::kIdServer)->text(),
                 QString("https://dav.example.com/"));
        QCOMPARE(session.Get<QLineEdit>(CAccountDlg::kIdPassword)->text(), QString("pw"));

        session.Click(CAccountDlg::kIdRemove); // the cautious answer: No
        QVERIFY(dialog.isVisible());
        QVERIFY(LoadAccount().IsSet());
        QCOMPARE(session.State().groups.size(), std::size_t(2));

        session.prompter.answers.push_back(platform::Answer::Yes);
        session.Click(CAccountDlg::kIdRemove);
        // Two messages in all: the question answered No and this one answered Yes.
        QCOMPARE(session.prompter.messages.size(), std::size_t(2));
        // Confirming closes the dialog, clears the account and its password, and removes every
        // group's tie from the state file.
        QVERIFY(!dialog.isVisible());
        QVERIFY(!LoadAccount().IsSet());
        QVERIFY(session.secrets.secrets.isEmpty());
        QVERIFY(session.State().groups.empty());
    }
};

QTEST_MAIN(TestAccountDlg)
#include "tst_accountdlg.moc"
