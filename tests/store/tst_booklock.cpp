/*
 * Tests CBookLock, which lets one holder at a time own a book file, with lock files under
 * XDG_RUNTIME_DIR. Take returns a lock whose state is Taken, HeldByOther or Unavailable.
 * ServerName is the same for every spelling of one file, including one reached through a linked
 * folder. The tests check that the lock is released when its object ends or is moved, that a
 * killed holder does not block, and that a lock that cannot be made carries an error text.
 */
#include "store/BookLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class TestBookLock : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;
    QTemporaryDir books_;

private slots:
    void initTestCase() {
        // The locks of this test stay apart from any running program's.
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        QVERIFY(QDir(books_.path()).mkdir("real"));
        // alias is a symbolic link to real, so paths through it name the same files.
        QVERIFY(QFile::link(books_.filePath("real"), books_.filePath("alias")));
    }

    void oneHolderPerBook_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("sameBook");
        QTest::newRow("same path") << "real/data.dat" << true;
        // The "..", "." and linked-folder spellings must all resolve to the one book.
        QTest::newRow("other spelling") << "real/../real/./data.dat" << true;
        QTest::newRow("through a linked folder") << "alias/data.dat" << true;
        QTest::newRow("other file") << "real/other.dat" << false;
        QTest::newRow("other folder") << "data.dat" << false;
    }
    void oneHolderPerBook() {
        QFETCH(QString, second);
        QFETCH(bool, sameBook);
        const CBookLock first = CBookLock::Take(books_.filePath("real/data.dat"));
        QCOMPARE(first.GetState(), CBookLock::State::Taken);
        QVERIFY(first.IsHeld());

        // first is still alive here, so a second Take of the same book sees it as held.
        const CBookLock other = CBookLock::Take(books_.filePath(second));
        QCOMPARE(other.GetState(),
                 sameBook ? CBookLock::State::HeldByOther : CBookLock::State::Taken);
        QCOMPARE(other.IsHeld(), !sameBook);
        QCOMPARE(other.ServerName() == first.ServerName(), sameBook);
        QVERIFY(first.ServerName().startsWith(runtime_.path()));
    }

    void releasedWhenTheHolderEnds() {
        const QString path = books_.filePath("real/data.dat");
        {
            CBookLock first = CBookLock::Take(path);
            QVERIFY(first.IsHeld());
            // The moved-from object no longer holds the lock; moved keeps it until the end of the
            // block.
            CBookLock moved = std::move(first); // the lock goes with the object
            QVERIFY(!first.IsHeld());
            QCOMPARE(CBookLock::Take(path).GetState(), CBookLock::State::HeldByOther);
        }
        // Both objects are gone, so the lock is free again.
        QCOMPARE(CBookLock::Take(path).GetState(), CBookLock::State::Taken);
    }

    // A holder killed outright leaves its lock file behind, and must not block.
    void killedHolderDoesNotBlock() {
        const QString path = books_.filePath("real/data.dat");
        // The pipe makes the parent wait until the child has actually taken the lock.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            const CBookLock lock = CBookLock::Take(path);
            const char held = lock.IsHeld() ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char held = 0;
        QCOMPARE(::read(ready[0], &held, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(held, 'y');
        QCOMPARE(CBookLock::Take(path).GetState(), CBookLock::State::HeldByOther);

        // SIGKILL gives the child no chance to clean up, so its lock file stays behind.
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        const CBookLock after = CBookLock::Take(path);
        QCOMPARE(after.GetState(), CBookLock::State::Taken);
    }

    void lockThatCannotBeMadeSaysWhy() {
        const QString path = books_.filePath("real/blocked.dat");
        // The temporary lock is released at the end of this statement; its server name shows where
        // the lock file lies, beside the socket.
        QString lockFile = CBookLock::Take(path).ServerName();
        lockFile.replace(".sock", ".lock");
        QVERIFY(QFile::remove(lockFile));
        // A folder at the lock file's path keeps the file from being created.
        QVERIFY(QDir().mkdir(lockFile)); // something in the way of the lock file
        const CBookLock lock = CBookLock::Take(path);
        QCOMPARE(lock.GetState(), CBookLock::State::Unavailable);
        QVERIFY(!lock.IsHeld());
        QVERIFY(!lock.Error().isEmpty());
        QVERIFY(QDir().rmdir(lockFile));
    }
};

QTEST_GUILESS_MAIN(TestBookLock)
#include "tst_booklock.moc"
