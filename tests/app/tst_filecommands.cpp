/*
 * Exercises the File menu commands New, Open, Save As, Backup and Save against books on disk and
 * the lock that marks a book as open. ClaimedSession starts the window the way the program does,
 * taking the book's lock before OnInitDialog, so tests can watch the lock move with the book.
 * HeldByOther probes a path by trying to take its lock. Each test queues file names and dialog
 * answers before the command, then checks the title, groups, names, messages, locks and file
 * bytes.
 */
#include "MainWindowSession.h"
#include "app/BookClaim.h"
#include "app/MainDlg.h"
#include "app/PasswordDlg.h"
#include "editor/AddPS.h"
#include "editor/EntryForm.h"
#include "store/DataFileFormat.h"

#include <QDir>
#include <QTest>

using orvtest::AnswerDialog;
using orvtest::ReadBytes;
using orvtest::Session;

namespace {

// A session whose window holds the lock on its book, as the program's does.
struct ClaimedSession : Session {
    // Owns the lock on the window's book. The window only receives the raw pointer, so this member
    // has to outlive the window's use of it.
    std::unique_ptr<CBookClaim> claim;

    explicit ClaimedSession(const QString& dataFile) : Session(dataFile) {}
    CMainDlg& Start() {
        Create();
        // The claim is made and handed over before OnInitDialog, so the window loads its book
        // while already holding the lock; the callback given does nothing.
        claim = std::make_unique<CBookClaim>(Path(), CBookLock::Take(Path()), [] {});
        window->SetBookClaim(claim.get());
        window->OnInitDialog(folder.path());
        window->show();
        return *window;
    }
    // A path beside the session's book, in the same temporary folder.
    QString Other(const QString& name) const { return folder.filePath(name); }
    QStringList GroupNames() const {
        QStringList names;
        for (int i = 0; i < Groups().count(); ++i)
            names << Groups().itemText(i);
        return names;
    }
};

// Takes the lock from the test itself: a book the window holds reads as HeldByOther, and a
// released one does not.
bool HeldByOther(const QString& path) {
    return CBookLock::Take(path).GetState() == CBookLock::State::HeldByOther;
}

} // namespace

class TestFileCommands : public QObject {
    Q_OBJECT

private slots:
    void theFileDialogAsksForDataFiles_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("new") << cmd::FileNew << "New";
        QTest::newRow("open") << cmd::FileOpen << "Open";
        QTest::newRow("save as") << cmd::FileSaveAs << "Save As";
        // Backup shares the request of the other commands except for confirmOverwrite, checked
        // below.
        QTest::newRow("backup") << cmd::FileBackup << "Backup";
    }
    void theFileDialogAsksForDataFiles() {
        QFETCH(int, command);
        QFETCH(QString, title);
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        const std::string before = ReadBytes(session.Path());
        window.OnCommand(command); // cancelled: the fake has no name to give
        QCOMPARE(session.prompter.fileRequests.size(), std::size_t(1));
        const platform::FileDialogRequest& request = session.prompter.fileRequests.front();
        QCOMPARE(request.caption, title);
        // Every command proposes data.dat in the session's folder, with the .dat filter and
        // suffix.
        QCOMPARE(request.fileName, QString("data.dat"));
        QCOMPARE(request.filters, QStringList{"Orvanta data (*.dat)"});
        QCOMPARE(request.defaultSuffix, QString("dat"));
        // Backup asks itself, after refusing the book's own file.
        QCOMPARE(request.confirmOverwrite, command != cmd::FileBackup);
        QCOMPARE(QDir(request.directory), QDir(session.folder.path()));
        QVERIFY(session.prompter.messages.empty());
        // With the dialog cancelled, the book, its path and its bytes stay as they were.
        QCOMPARE(window.Book().Path(), session.Path());
        QCOMPARE(ReadBytes(session.Path()), before);
    }

    void openShowsTheOtherBook() {
        ClaimedSession session("usergroups.dat");
        CMainDlg& window = session.Start();
        QVERIFY(QFile::copy(orvtest::DataPath("trailer.dat"), session.Other("other.dat")));
        // Group 2 is chosen first, so the check of index 0 below shows that the opened book starts
        // at its first group rather than keeping the old index.
        session.Groups().setCurrentIndex(2);
        window.OnGroupChanged(2);
        session.prompter.fileNames.push_back(session.Other("other.dat"));
        // trailer.dat is protected by "abc", answered here before the Open command blocks on the
        // question.
        AnswerDialog(controls::ControlName(CPasswordDlg::kIdDialog),
                     {{CPasswordDlg::kIdPassword, "abc"}}, CPasswordDlg::kIdProceed);

        window.OnCommand(cmd::FileOpen);

        QVERIFY(session.prompter.messages.empty());
        QCOMPARE(window.windowTitle(), "Orvanta - " + session.Other("other.dat"));
        QCOMPARE(session.GroupNames(), (QStringList{"Family", "Work"}));
        QCOMPARE(session.Groups().currentIndex(), 0);
        QCOMPARE(session.Names(), QStringList{"Ada Lovelace"});
        QVERIFY(!window.Book().passwordRequired);
        // The lock went with the book.
        QVERIFY(HeldByOther(session.Other("other.dat")));
        QVERIFY(!HeldByOther(session.Path()));
    }

    void openOfABookHeldElsewhereIsRefused() {
        ClaimedSession session("usergroups.dat");
        CMainDlg& window = session.Start();
        QVERIFY(QFile::copy(orvtest::DataPath("trailer.dat"), session.Other("other.dat")));
        // This lock is held for the whole test, so the window finds the file open elsewhere.
        const CBookLock elsewhere = CBookLock::Take(session.Other("other.dat"));
        QVERIFY(elsewhere.IsHeld());
        session.prompter.fileNames.push_back(session.Other("other.dat"));

        window.OnCommand(cmd::FileOpen);

        // The message shows the path with native separators. The window keeps its book, its groups
        // and its lock.
        QCOMPARE(session.prompter.Texts(),
                 QStringList{"The address book\n" +
                             QDir::toNativeSeparators(session.Other("other.dat")) +
                             "\nis open in another Orvanta window. Close it there first."});
        QCOMPARE(window.Book().Path(), session.Path());
        QCOMPARE(session.GroupNames(), (QStringList{"Personal", "Business", "Friends", "Club"}));
        QVERIFY(HeldByOther(session.Path()));
    }

    void openWithTheWrongPasswordEndsTheProgram() {
        ClaimedSession session("usergroups.dat");
        CMainDlg& window = session.Start();
        QVERIFY(QFile::copy(orvtest::DataPath("trailer.dat"), session.Other("other.dat")));
        const std::string other = ReadBytes(session.Other("other.dat"));
        session.prompter.fileNames.push_back(session.Other("other.dat"));
        // Cancelling the password question ends the program: the window is rejected and hidden.
        AnswerDialog(controls::ControlName(CPasswordDlg::kIdDialog), {}, CPasswordDlg::kIdCancel);

        window.OnCommand(cmd::FileOpen);

        QCOMPARE(window.result(), int(QDialog::Rejected));
        QVERIFY(!window.isVisible());
        QCOMPARE(session.Names(), (QStringList{"Alan Turing", "Grace Hopper"})); // never shown
        // The session is closed before the files are read back. The other book keeps its bytes
        // too.
        session.Close();
        QCOMPARE(ReadBytes(session.Other("other.dat")), other);
        // The book left behind, with nothing changed, was not written.
        QCOMPARE(ReadBytes(session.Path()), ReadBytes(orvtest::DataPath("usergroups.dat")));
    }

    void newStartsAnEmptyBookWithTheNamesInUse() {
        ClaimedSession session("trailer.dat");
        // The answer is queued before Start because the session opens the protected trailer.dat.
        AnswerDialog(controls::ControlName(CPasswordDlg::kIdDialog),
                     {{CPasswordDlg::kIdPassword, "abc"}}, CPasswordDlg::kIdProceed);
        CMainDlg& window = session.Start();
        const std::string before = ReadBytes(session.Path());
        session.prompter.fileNames.push_back(session.Other("fresh.dat"));

        window.OnCommand(cmd::FileNew);

        QVERIFY(session.prompter.messages.empty());
        QCOMPARE(window.windowTitle(), "Orvanta - " + session.Other("fresh.dat"));
        // The new file is the starter file byte for byte, while the window keeps the old book's
        // group names and password.
        QCOMPARE(ReadBytes(session.Other("fresh.dat")), datafile::StarterFile());
        // A new file has no trailer: the names and the password in use stay, and no
        // question is asked for a book just made.
        QCOMPARE(session.GroupNames(), (QStringList{"Family", "Work"}));
        QCOMPARE(session.Names(), QStringList{"{ EMPTY } "});
        QCOMPARE(session.Label(), QString("Name List [empty]"));
        QCOMPARE(ReadBytes(session.Path()), before);
        // The lock moved to the new file, and the old book's bytes were not rewritten.
        QVERIFY(HeldByOther(session.Other("fresh.dat")));

        // The first save gives the new file the trailer of the book it came from.
        window.OnCommand(cmd::FileSave);
        // A separate book reads the saved file back: its trailer now carries the password "abc"
        // and the group name Family.
        CContactBook again;
        QVERIFY(again.UseFile(session.Other("fresh.dat")).ok);
        QVERIFY(again.LoadFileTrailer());
        QCOMPARE(again.password, std::string("abc"));
        QCOMPARE(again.Store().GroupName(0), std::string("Family"));
    }

    void saveAsCarriesLaterChangesToTheNewFile() {
        ClaimedSession session("usergroups.dat");
        CMainDlg& window = session.Start();
        const std::string before = ReadBytes(session.Path());
        session.prompter.fileNames.push_back(session.Other("copy.dat"));

        window.OnCommand(cmd::FileSaveAs);

        QCOMPARE(window.windowTitle(), "Orvanta - " + session.Other("copy.dat"));
        // Save As moves the lock to the copy and releases the old book.
        QVERIFY(HeldByOther(session.Other("copy.dat")));
        QVERIFY(!HeldByOther(session.Path()));
        AnswerDialog("Edit Dialog", {{kIdFirstNameBox, "Barbara"}}, CAddPS::kIdOk);
        // An entry added after Save As, and the save on exit, both go to the copy; the old file
        // keeps its bytes.
        window.OnCommand(cmd::ButtonAdd);
        window.OnCommand(cmd::ButtonExit);
        QVERIFY(ReadBytes(session.Other("copy.dat")).find("Barbara") != std::string::npos);
        QCOMPARE(ReadBytes(session.Path()), before);
    }
};

QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
