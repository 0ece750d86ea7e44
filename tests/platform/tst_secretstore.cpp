// The keyring seam against the real Secret Service: a private GNOME Keyring in a
// private D-Bus session, and a run without any session bus, where nothing may be kept
// in the clear instead. CMakeLists.txt starts the program once for each.

#include "platform/KeychainSecretStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

using platform::KeychainSecretStore;
using Status = platform::SecretStore::Status;

class TestSecretStore : public QObject {
    Q_OBJECT

private slots:
    void roundTripThroughTheKeyring() {
        if (qEnvironmentVariable("ORV_TEST_KEYRING") != QLatin1String("1"))
            QSKIP("no private keyring was started for this run (needs gnome-keyring)");
        KeychainSecretStore store(QStringLiteral("Orvanta test"));
        const QString key = QStringLiteral("carddav:ann@dav.example");
        QCOMPARE(store.Read(key).status, Status::NotFound);

        const auto written = store.Write(key, QStringLiteral("s3cret ü"));
        QVERIFY2(written.Ok(), qPrintable(written.error));
        const auto read = store.Read(key);
        QCOMPARE(read.status, Status::Ok);
        QCOMPARE(read.secret, QStringLiteral("s3cret ü"));

        QVERIFY(store.Write(key, QStringLiteral("changed")).Ok());
        QCOMPARE(store.Read(key).secret, QStringLiteral("changed"));
        QVERIFY(store.Read(QStringLiteral("carddav:other@dav.example")).status == Status::NotFound);

        QCOMPARE(store.Remove(key).status, Status::Ok);
        QCOMPARE(store.Read(key).status, Status::NotFound);
    }

    void withoutAKeyringNothingIsKeptInTheClear() {
        if (qEnvironmentVariable("ORV_TEST_KEYRING") != QLatin1String("none"))
            QSKIP("run without a session bus only (see CMakeLists.txt)");
        const QString home = QDir::homePath();
        KeychainSecretStore store(QStringLiteral("Orvanta test"));
        const auto written = store.Write(QStringLiteral("carddav:ann@dav.example"),
                                         QStringLiteral("plain-secret-42"));
        QCOMPARE(written.status, Status::Failed);
        QCOMPARE(store.Read(QStringLiteral("carddav:ann@dav.example")).status, Status::Failed);
        QVERIFY(!written.error.isEmpty());
        QVERIFY(!written.error.contains(QStringLiteral("plain-secret-42")));
        // No file under the home folder picked the secret up as a fallback.
        QDirIterator files(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.size() < 1'000'000 && file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains("plain-secret-42"), qPrintable(file.fileName()));
        }
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
