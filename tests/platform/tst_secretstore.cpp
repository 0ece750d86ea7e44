// The keyring seam against the real Secret Service: a private GNOME Keyring in a
// private D-Bus session, and a run without any session bus, where nothing may be kept
// in the clear instead. CMakeLists.txt starts the program once for each.

#include "platform/KeychainSecretStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QThread>
#include <memory>

using platform::KeychainSecretStore;
using Status = platform::SecretStore::Status;
using Result = platform::SecretStore::Result;

namespace {

// A Secret Service that takes every call and never answers: a keyring that hangs.
class SilentKeyring final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        calls << message.member();
        return true;
    }
    QStringList calls;
};

// Reads key on a thread of its own, as a sync does, while this thread goes on serving.
Result ReadOnWorker(KeychainSecretStore& store, const QString& key) {
    Result result;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = store.Read(key); }));
    worker->start();
    if (!QTest::qWaitFor([&worker] { return worker->isFinished(); }, 60000))
        qFatal("the keyring's answer never came");
    return result;
}

} // namespace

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

        // A sync reads it on its own thread.
        const Result onWorker = ReadOnWorker(store, key);
        QCOMPARE(onWorker.status, Status::Ok);
        QCOMPARE(onWorker.secret, QStringLiteral("changed"));

        QCOMPARE(store.Remove(key).status, Status::Ok);
        QCOMPARE(store.Read(key).status, Status::NotFound);
    }

    // A keyring that never answers fails the read once patience is over, with a
    // message, instead of holding the thread that asked.
    void keyringThatHangsFailsInTime() {
        if (qEnvironmentVariable("ORV_TEST_KEYRING") != QLatin1String("silent"))
            QSKIP("run in a private session bus without a keyring only (see CMakeLists.txt)");
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
        SilentKeyring silent;
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.secrets")));
        QVERIFY(bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath));
        KeychainSecretStore store(QStringLiteral("Orvanta test"), std::chrono::milliseconds(500));
        const Result read = ReadOnWorker(store, QStringLiteral("carddav:ann@dav.example"));
        QCOMPARE(read.status, Status::Failed);
        QVERIFY2(read.error.contains(QStringLiteral("did not answer")), qPrintable(read.error));
        // It did ask the keyring, which kept it waiting.
        QVERIFY(!silent.calls.isEmpty());

        // A thread told to stop, as a cancelled sync's is, does not wait out patience.
        KeychainSecretStore patient(QStringLiteral("Orvanta test"), std::chrono::hours(1));
        Result stopped;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            QThread::currentThread()->requestInterruption();
            stopped = patient.Read(QStringLiteral("carddav:ann@dav.example"));
        }));
        worker->start();
        QVERIFY(QTest::qWaitFor([&worker] { return worker->isFinished(); }, 20000));
        QCOMPARE(stopped.status, Status::Failed);
        QVERIFY2(stopped.error.contains(QStringLiteral("Stopped")), qPrintable(stopped.error));
        bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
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
