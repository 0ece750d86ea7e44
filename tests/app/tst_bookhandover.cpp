/*
 * Checks the single-start handover between a running window and a second start of the real Orvanta
 * program. The test plays the first start itself: it takes the CBookLock on the book's data file,
 * builds a CMainDlg with a fake prompter and desktop, and listens with a CHandoverServer under the
 * lock's server name. The second start runs as a child process in the same folder with the same
 * runtime and config folders, and must end with code 0 after asking the first to come forward or
 * to import the files it was given. A last test shows that no answer and a foreign client are
 * never taken for the program.
 */
#include "FakeDesktop.h"
#include "FakePrompter.h"
#include "TestFiles.h"
#include "app/BookHandover.h"
#include "app/MainDlg.h"
#include "settings/Profile.h"
#include "store/BookLock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using orvtest::DataPath;
using orvtest::ReadBytes;

class TestBookHandover : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;
    // Shared with every child process through StartProgram and set for this process in
    // initTestCase, so both sides see the same settings.
    QTemporaryDir config_;

    // Starts the real program in folder, as a user would a second time.
    QProcess* StartProgram(const QString& folder, const QStringList& arguments = {}) {
        // Parented to the test object, so the process object is deleted with it.
        auto* process = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child start its GUI without a display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", runtime_.path());
        environment.insert("XDG_CONFIG_HOME", config_.path());
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(folder);
        // The program is expected beside the test executable.
        process->setProgram(QCoreApplication::applicationDirPath() + "/Orvanta");
        process->setArguments(arguments);
        process->start();
        return process;
    }

private slots:
    void initTestCase() {
        // Set for this process too, so the lock and the server made here use the same folders as
        // the child.
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    }

    void secondStartBringsTheFirstForwardAndEnds() {
        QTemporaryDir folder;
        const QString path = CMainDlg::DataFilePath(folder.path());
        QVERIFY(QFile::copy(DataPath("usergroups.dat"), path));
        // The copy is made readable and writable by its owner, whatever the source file allowed.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        // The first start, as the program makes it.
        const CBookLock lock = CBookLock::Take(path);
        QVERIFY(lock.IsHeld());
        orvtest::FakePrompter prompter;
        orvtest::FakeDesktop desktop;
        CProfile profile;
        CMainDlg first(prompter, desktop, profile);
        int asked = 0;
        // Counts the requests and brings the window forward, as the real first start would.
        CHandoverServer server(lock.ServerName(), [&] {
            ++asked;
            first.BringToFront();
        });
        QVERIFY(server.IsListening());
        QVERIFY(first.OnInitDialog(folder.path()));
        // Minimised first, so a window no longer minimised shows that the request arrived.
        first.showMinimized();
        QTRY_VERIFY(first.isMinimized());
        const std::string before = ReadBytes(path);

        QProcess* second = StartProgram(folder.path());
        QSignalSpy ended(second, &QProcess::finished);
        // Up to twenty seconds for the child to start, hand over and end.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(asked, 1);
        QVERIFY(!first.isMinimized());
        // The second start left the book alone.
        QCOMPARE(ReadBytes(path), before);
        // The second start made no file beside data.dat.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"data.dat"});
        QCOMPARE(first.Book().Store().Group(0).GetCount(), 2);
    }

    // A file opened with Orvanta (a file manager starts the program with it) reaches
    // the running window, named in full, and the window imports it.
    void secondStartWithFilesHandsThemOver() {
        QTemporaryDir folder;
        const QString path = CMainDlg::DataFilePath(folder.path());
        QVERIFY(QFile::copy(DataPath("usergroups.dat"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile card(folder.filePath("zelda.vcf"));
        QVERIFY(card.open(QIODevice::WriteOnly));
        card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Quill;Zelda;;;\r\nFN:Zelda Quill\r\n"
                   "EMAIL:zelda@example.org\r\nEND:VCARD\r\n");
        card.close();

        const CBookLock lock = CBookLock::Take(path);
        QVERIFY(lock.IsHeld());
        orvtest::FakePrompter prompter;
        orvtest::FakeDesktop desktop;
        CProfile profile;
        CMainDlg first(prompter, desktop, profile);
        QVERIFY(first.OnInitDialog(folder.path()));
        first.show();
        int shown = 0;
        QStringList handed;
        // The show count must also reach 1: a start with files brings the window forward as well.
        CHandoverServer server(lock.ServerName(), [&shown] { ++shown; });
        server.SetImportRequest([&](const QStringList& paths) {
            handed = paths;
            first.ImportVCardFiles(paths);
        });
        // The import asks for the new group's name: the name it offers is taken.
        QTimer answer;
        // Accepts whatever modal dialog is open every 50 ms, which answers the import's question
        // for the new group's name.
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        answer.start(50);
        // Searches every group, since the import puts Zelda in a group of its own.
        const auto holdsZelda = [&first] {
            const CGroupStore& store = first.Book().Store();
            for (int group = 0; group < store.GetGroupCount(); ++group)
                for (const CEntry& entry : store.Group(group))
                    if (entry.GetFirstName() == "Zelda")
                        return true;
            return false;
        };
        QVERIFY(!holdsZelda());

        // Named as a terminal names it: from the folder the program starts in.
        QProcess* second = StartProgram(folder.path(), {"zelda.vcf"});
        QSignalSpy ended(second, &QProcess::finished);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(shown, 1);
        // The server receives the full path even though the child was given only the bare file
        // name.
        QCOMPARE(handed, QStringList{card.fileName()});
        // The import runs after the child has ended, so the test waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(holdsZelda(), 20000);
    }

    void nobodyAnsweringIsNotTakenForAnAnswer() {
        const CBookLock lock = CBookLock::Take(config_.filePath("silent.dat"));
        QVERIFY(lock.IsHeld());
        // No server is listening yet, so the request must fail within its timeout.
        QVERIFY(!AskHolderToShow(lock.ServerName(), 300));

        // Something else listening there, that never answers as the program does.
        int asked = 0;
        CHandoverServer server(lock.ServerName(), [&asked] { ++asked; });
        QLocalSocket stranger;
        stranger.connectToServer(lock.ServerName());
        QVERIFY(stranger.waitForConnected(2000));
        // Bytes that are not the program's request: the server must drop the connection without
        // calling back.
        stranger.write("format c:\n");
        stranger.flush();
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(asked, 0);
    }
};

// QTEST_MAIN makes a full application, which CMainDlg and its dialogs need.
QTEST_MAIN(TestBookHandover)
#include "tst_bookhandover.moc"
