/*
 * Tests saving, loading and forgetting the CardDAV account, and tying address-book groups to
 * server collections in a sync state file. initTestCase points XDG_CONFIG_HOME at a temporary
 * folder, and init wipes ConfigFolder before every test, so each test starts with no account. The
 * FakeSecretStore keeps passwords in its secrets map, and setting failWith makes its calls fail
 * with that text. SettingsBytes reads back everything written to the settings folder, so a test
 * can check that a password never reaches disk. The tie tests work on state files in a second
 * temporary folder and inspect them through ReadSyncState and SyncStateBytes.
 */
#include "FakeSecretStore.h"
#include "carddav/SyncAccount.h"
#include "carddav/SyncTie.h"
#include "settings/SettingsKey.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using orvtest::FakeSecretStore;
using namespace carddav;

namespace {

// Every byte the program wrote into the settings folder.
QByteArray SettingsBytes() {
    QByteArray all;
    // Hidden files and subfolders are searched too, so a dot-file or a nested settings file cannot
    // hide a password; a file that will not open is skipped.
    QDirIterator files(ConfigFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

// Only the message texts are kept, so a test can compare the wording without the captions.
QStringList Texts(const CAccountOutcome& outcome) {
    QStringList texts;
    for (const auto& box : outcome.messages)
        texts << box.text;
    return texts;
}

// Its full string appears verbatim in the secret key checked below, after "carddav:" and the user
// name.
const QUrl kServer(QStringLiteral("https://dav.example.com/remote.php/dav"));

} // namespace

class TestSyncAccount : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // Holds the state files of the tie tests. init does not wipe it, so each tie test removes or
    // overwrites its own file before using it.
    QTemporaryDir data_;

private slots:
    // Runs once before any test, so every ConfigFolder call resolves under home_ for the whole
    // run.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", home_.path().toUtf8()); }
    // After this, LoadAccount().IsSet() stays false until a test saves something.
    void init() { QDir(ConfigFolder()).removeRecursively(); }

    // The password goes only into the secret store, under a key built from the user name and the
    // server URL's full string. The settings files get the host but never the password text.
    void accountRoundTripsWithThePasswordOnlyInTheKeyring() {
        FakeSecretStore secrets;
        const CAccountOutcome saved = SaveAccount({kServer, "alice"}, "s3cret-pw", secrets);
        QVERIFY(saved.done);
        QVERIFY(saved.messages.empty());

        const CAccountSettings loaded = LoadAccount();
        QCOMPARE(loaded.server, kServer);
        QCOMPARE(loaded.userName, QString("alice"));
        QCOMPARE(SecretKeyFor(loaded),
                 QString("carddav:alice@https://dav.example.com/remote.php/dav"));
        // The store holds exactly one entry, under the key derived from the loaded settings.
        QCOMPARE(secrets.secrets, (QMap<QString, QString>{{SecretKeyFor(loaded), "s3cret-pw"}}));
        const QByteArray written = SettingsBytes();
        QVERIFY(written.contains("dav.example.com"));
        QVERIFY(!written.contains("s3cret-pw"));

        // Another server: the old password goes, the new one is kept under the new key.
        const QUrl other("https://cloud.example.org/dav");
        // Saving under another server moves the secret: the entry under the old key goes, so the
        // map again holds one entry.
        QVERIFY(SaveAccount({other, "alice"}, "pw2", secrets).done);
        QCOMPARE(secrets.secrets,
                 (QMap<QString, QString>{{"carddav:alice@https://cloud.example.org/dav", "pw2"}}));
        // An empty password is forgotten, not kept as empty.
        QVERIFY(SaveAccount({other, "alice"}, QString(), secrets).done);
        QVERIFY(secrets.secrets.isEmpty());
    }

    // A failing keyring does not refuse the save: the account is kept without its password, done
    // is still true, and one message quotes the store's error but not the password.
    void keyringFailureKeepsNoPassword() {
        FakeSecretStore secrets;
        secrets.failWith = "The Secret Service is not running.";
        const CAccountOutcome saved = SaveAccount({kServer, "alice"}, "s3cret-pw", secrets);
        QVERIFY(saved.done);
        QCOMPARE(saved.messages.size(), std::size_t(1));
        QVERIFY(saved.messages[0].text.startsWith("The account is saved without its password"));
        QVERIFY(saved.messages[0].text.contains(secrets.failWith));
        QVERIFY(!saved.messages[0].text.contains("s3cret-pw"));
        QCOMPARE(saved.messages[0].caption, QString("CardDAV Account"));
        QVERIFY(secrets.secrets.isEmpty());
        QVERIFY(!SettingsBytes().contains("s3cret-pw"));
        QCOMPARE(LoadAccount().server, kServer);
    }

    // Each row gives a server, a user and the single message that SaveAccount must return. A user
    // of two spaces counts as no user, so the name is trimmed before it is checked.
    void unsafeOrIncompleteAccountsAreRefused_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        QTest::newRow("http elsewhere")
            << "http://dav.example.com/"
            << "alice"
            << "The server dav.example.com is addressed with http://, which would send the "
               "password unencrypted; use https://.";
        QTest::newRow("other scheme") << "ftp://dav.example.com/"
                                      << "alice"
                                      << "\"ftp://dav.example.com/\" is not an https:// address.";
        QTest::newRow("user in address")
            << "https://alice:pw@dav.example.com/"
            << "alice"
            << "The server address must not hold a user name or password.";
        QTest::newRow("no address") << ""
                                    << "alice"
                                    << "\"\" is not a server address.";
        QTest::newRow("no user") << "https://dav.example.com/"
                                 << "  "
                                 << "Please enter your user name.";
    }
    void unsafeOrIncompleteAccountsAreRefused() {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, message);
        FakeSecretStore secrets;
        // A refused save writes nothing: LoadAccount stays unset and the store stays empty.
        const CAccountOutcome saved = SaveAccount({QUrl(server), user}, "pw", secrets);
        QVERIFY(!saved.done);
        QCOMPARE(Texts(saved), QStringList{message});
        QVERIFY(!LoadAccount().IsSet());
        QVERIFY(secrets.secrets.isEmpty());
    }

    // Unlike the "http elsewhere" row, plain http to localhost passes.
    void httpToThisComputerIsAccepted() {
        FakeSecretStore secrets;
        QVERIFY(SaveAccount({QUrl("http://localhost:5232/"), "alice"}, "pw", secrets).done);
        QCOMPARE(LoadAccount().server, QUrl("http://localhost:5232/"));
    }

    // The unrelated entry shows that forgetting removes only this account's secret. While the
    // store fails, the whole forget is refused with the store's error and the settings stay.
    void forgettingRemovesSettingsAndPassword() {
        FakeSecretStore secrets;
        secrets.secrets.insert("unrelated", "keep");
        QVERIFY(SaveAccount({kServer, "alice"}, "pw", secrets).done);

        secrets.failWith = "locked";
        const CAccountOutcome refused = ForgetAccount(secrets);
        QVERIFY(!refused.done);
        QVERIFY(Texts(refused).join("").contains("locked"));
        QVERIFY(LoadAccount().IsSet()); // kept, so that forgetting can be tried again

        secrets.failWith.clear();
        const CAccountOutcome forgotten = ForgetAccount(secrets);
        QVERIFY(forgotten.done);
        QVERIFY(!LoadAccount().IsSet());
        QCOMPARE(secrets.secrets, (QMap<QString, QString>{{"unrelated", "keep"}}));
        // No settings file mentions "CardDAV" any more, so nothing of the account is left in the
        // config folder.
        QVERIFY(!SettingsBytes().contains("CardDAV"));
    }

    // Tying the same collection again, even spelt with an explicit port 443 and no trailing slash,
    // keeps the token and cards. Tying to another collection first returns AskRetie and changes
    // nothing. With the last argument true, the tie goes ahead and clears the token and cards.
    void tyingAGroupWritesTheStateFile() {
        const QString path = data_.filePath("tie.sync");
        QFile::remove(path);
        const QUrl first("https://dav.example.com/alice/contacts/");
        const QUrl second("https://dav.example.com/alice/work/");
        QCOMPARE(TieGroupInFile(path, "Friends", first, false).kind, CTieOutcome::Kind::Tied);

        // What a sync would have remembered.
        QString error;
        // The dereference relies on the read succeeding; error is only for the failure case.
        CSyncState state = *ReadSyncState(path, error);
        state.groups[0].syncToken = "token-1";
        state.groups[0].cards.push_back({QUrl(first.toString() + "a.vcf"), "\"1\"", "a", "f"});
        QVERIFY(WriteSyncState(path, state, error));

        // The same address book again, spelt otherwise: nothing forgotten.
        QCOMPARE(TieGroupInFile(path, "Friends", QUrl("https://dav.example.com:443/alice/contacts"),
                                false)
                     .kind,
                 CTieOutcome::Kind::Tied);
        QCOMPARE(ReadSyncState(path, error)->groups[0].cards.size(), std::size_t(1));

        // The byte-for-byte comparison proves that an AskRetie answer leaves the file untouched.
        const QByteArray before = SyncStateBytes(*ReadSyncState(path, error));
        const CTieOutcome asked = TieGroupInFile(path, "Friends", second, false);
        QCOMPARE(asked.kind, CTieOutcome::Kind::AskRetie);
        QVERIFY(asked.message.contains(first.toString()));
        QVERIFY(asked.message.contains(second.toString()));
        QCOMPARE(SyncStateBytes(*ReadSyncState(path, error)), before);

        QCOMPARE(TieGroupInFile(path, "Friends", second, true).kind, CTieOutcome::Kind::Tied);
        // A second group may then take the first collection, so the state ends with two groups.
        QCOMPARE(TieGroupInFile(path, "Family", first, false).kind, CTieOutcome::Kind::Tied);
        const CSyncState after = *ReadSyncState(path, error);
        QCOMPARE(after.groups.size(), std::size_t(2));
        QCOMPARE(after.FindGroup("Friends")->collection, second);
        QVERIFY(after.FindGroup("Friends")->syncToken.isEmpty());
        QVERIFY(after.FindGroup("Friends")->cards.empty());
        QCOMPARE(after.FindGroup("Family")->collection, first);

        // Untying keeps a readable state file with an empty group list.
        QVERIFY(UntieAllInFile(path, error));
        QVERIFY(ReadSyncState(path, error)->groups.empty());
    }

    // A state file that does not parse makes a tie fail with a "damaged" message and leaves its
    // bytes as they were. UntieAllInFile, in contrast, replaces the file with an empty state.
    void aDamagedStateFileIsNotOverwrittenByATie() {
        const QString path = data_.filePath("damaged.sync");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();
        const CTieOutcome tied =
            TieGroupInFile(path, "Friends", QUrl("https://dav.example.com/a/"), false);
        QCOMPARE(tied.kind, CTieOutcome::Kind::Failed);
        QVERIFY(tied.message.contains("is damaged"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{ not json"));
        file.close();
        // Removing the account replaces it: nothing in it is wanted any more.
        QString error;
        QVERIFY(UntieAllInFile(path, error));
        QVERIFY(ReadSyncState(path, error)->groups.empty());
    }
};

// Runs all the slots in order without creating a GUI application.
QTEST_GUILESS_MAIN(TestSyncAccount)
#include "tst_syncaccount.moc"
