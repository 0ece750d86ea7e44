#include "FakeDesktop.h"
#include "FakePrompter.h"
#include "TestFiles.h"
#include "app/BookHandover.h"
#include "app/MainDlg.h"
#include "settings/Profile.h"
#include "store/BookLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using orvtest::DataPath;
using orvtest::ReadBytes;

class TestBookHandover : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;
    QTemporaryDir config_;

    // Starts the real program in folder, as a user would a second time.
    QProcess* StartProgram(const QString& folder) {
        auto* process = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", runtime_.path());
        environment.insert("XDG_CONFIG_HOME", config_.path());
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(folder);
        process->setProgram(QCoreApplication::applicationDirPath() + "/Orvanta");
        process->start();
        return process;
    }

private slots:
    void initTestCase() {
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    }

    void secondStartBringsTheFirstForwardAndEnds() {
        QTemporaryDir folder;
        const QString path = CMainDlg::DataFilePath(folder.path());
        QVERIFY(QFile::copy(DataPath("usergroups.dat"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        // The first start, as the program makes it.
        const CBookLock lock = CBookLock::Take(path);
        QVERIFY(lock.IsHeld());
        orvtest::FakePrompter prompter;
        orvtest::FakeDesktop desktop;
        CProfile profile;
        CMainDlg first(prompter, desktop, profile);
        int asked = 0;
        CHandoverServer server(lock.ServerName(), [&] {
            ++asked;
            first.BringToFront();
        });
        QVERIFY(server.IsListening());
        QVERIFY(first.OnInitDialog(folder.path()));
        first.showMinimized();
        QTRY_VERIFY(first.isMinimized());
        const std::string before = ReadBytes(path);

        QProcess* second = StartProgram(folder.path());
        QSignalSpy ended(second, &QProcess::finished);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(asked, 1);
        QVERIFY(!first.isMinimized());
        // The second start left the book alone.
        QCOMPARE(ReadBytes(path), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"data.dat"});
        QCOMPARE(first.Book().Store().Group(0).GetCount(), 2);
    }

    void nobodyAnsweringIsNotTakenForAnAnswer() {
        const CBookLock lock = CBookLock::Take(config_.filePath("silent.dat"));
        QVERIFY(lock.IsHeld());
        QVERIFY(!AskHolderToShow(lock.ServerName(), 300));

        // Something else listening there, that never answers as the program does.
        int asked = 0;
        CHandoverServer server(lock.ServerName(), [&asked] { ++asked; });
        QLocalSocket stranger;
        stranger.connectToServer(lock.ServerName());
        QVERIFY(stranger.waitForConnected(2000));
        stranger.write("format c:\n");
        stranger.flush();
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(asked, 0);
    }
};

QTEST_MAIN(TestBookHandover)
#include "tst_bookhandover.moc"
