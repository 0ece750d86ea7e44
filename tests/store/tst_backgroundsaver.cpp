/*
 * Tests CBackgroundSaver, which builds a save job from a snapshot, runs it off the calling thread
 * and reports the result. Fixture models the book as a counter that each change raises. Its first
 * callback captures the counter and the failing flag and returns a job that runs through Gate; its
 * second callback collects reports. Gate can hold a job until the test opens it, and records each
 * snapshot written. The tests check that the first change is saved at once, that later changes
 * share one more save of the latest, that failures stay unsaved until the next change, and that
 * Wait ends a save silently.
 */
#include "store/BackgroundSaver.h"

#include <QSignalSpy>
#include <QTest>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// A save whose end the test decides, recording the snapshot each run wrote.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    // Open by default, so jobs finish unless a test closes the gate first.
    bool open = true;
    bool running = false;
    std::vector<int> written;

    void Close() {
        std::lock_guard lock(mutex);
        open = false;
    }
    void Open() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    bool Running() {
        std::lock_guard lock(mutex);
        return running;
    }
    CSaveReport Run(int snapshot, bool ok) {
        std::unique_lock lock(mutex);
        // Running is set before waiting, so the test can see that the job has started and is held.
        running = true;
        changed.wait(lock, [this] { return open; });
        running = false;
        // Recorded after the gate opens, so written lists snapshots in the order their saves
        // finished.
        written.push_back(snapshot);
        if (!ok)
            return {false, "Writing the file failed: No space left on device\nSave Failed.",
                    "Error"};
        return {};
    }
};

// The book as the saver sees it: a number that each change raises.
struct Fixture {
    Gate gate;
    int book = 0;
    bool failing = false;
    std::vector<CSaveReport> reports;
    // The snapshot is read when the job is built, so later changes to book cannot alter what that
    // job writes.
    CBackgroundSaver saver{[this] {
                               const int snapshot = book;
                               const bool ok = !failing;
                               return [this, snapshot, ok] { return gate.Run(snapshot, ok); };
                           },
                           [this](const CSaveReport& report) { reports.push_back(report); }};

    // A short delay keeps the coalescing window well inside the test timeouts.
    Fixture() { saver.SetDelay(20); }
    void Change() {
        ++book;
        saver.Schedule();
    }
    std::vector<int> Written() {
        // The worker thread appends to written under this mutex.
        std::lock_guard lock(gate.mutex);
        return gate.written;
    }
};

} // namespace

class TestBackgroundSaver : public QObject {
    Q_OBJECT

private slots:
    // The first change is saved at once; the rest of the burst shares one more save.
    void burstOfChangesGivesTheFirstAndOneMoreSave() {
        Fixture fixture;
        QSignalSpy saved(&fixture.saver, &CBackgroundSaver::Saved);
        for (int i = 0; i < 50; ++i)
            fixture.Change();
        QVERIFY(fixture.saver.HasUnsavedChanges());
        QTRY_COMPARE(saved.count(), 2);
        QTest::qWait(100); // nothing more comes
        QCOMPARE(saved.count(), 2);
        // 1 comes from the immediate save of the first change; 50 from the single save covering
        // changes 2 to 50.
        QCOMPARE(fixture.Written(), (std::vector<int>{1, 50}));
        QVERIFY(!fixture.saver.HasUnsavedChanges());
        QCOMPARE(fixture.reports.size(), std::size_t(2));
        QVERIFY(fixture.reports.back().ok);
    }

    // A change after a quiet spell does not wait: with a wait of an hour, the save of
    // the first change still starts, and a second change waits its turn.
    void theFirstChangeIsSavedWithoutWaiting() {
        Fixture fixture;
        fixture.saver.SetDelay(3600 * 1000);
        QSignalSpy saved(&fixture.saver, &CBackgroundSaver::Saved);
        fixture.Change();
        // Either the save is still running or it has already finished; both show that it did not
        // wait for the hour.
        QVERIFY(fixture.saver.IsSaving() || saved.count() == 1);
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(fixture.Written(), std::vector<int>{1});
        QVERIFY(!fixture.saver.HasUnsavedChanges());
        fixture.Change();
        // The second change falls within the hour's wait, so no save starts but the book is
        // unsaved.
        QVERIFY(!fixture.saver.IsSaving());
        QVERIFY(fixture.saver.HasUnsavedChanges());
    }

    void changeWhileSavingGivesOneMoreSaveOfTheLatest() {
        Fixture fixture;
        QSignalSpy saved(&fixture.saver, &CBackgroundSaver::Saved);
        fixture.gate.Close();
        fixture.Change();
        // The next two changes must land while a save is blocked inside Run.
        QTRY_VERIFY(fixture.gate.Running());
        fixture.Change();
        fixture.Change();
        fixture.gate.Open();
        QTRY_COMPARE(saved.count(), 2);
        QTest::qWait(100);
        // Snapshot 2 is never written on its own; the one extra save takes the latest, 3.
        QCOMPARE(fixture.Written(), (std::vector<int>{1, 3}));
        QVERIFY(!fixture.saver.HasUnsavedChanges());
    }

    void failureIsReportedAndTriedAgainAtTheNextChange() {
        Fixture fixture;
        QSignalSpy saved(&fixture.saver, &CBackgroundSaver::Saved);
        fixture.failing = true;
        fixture.Change();
        QTRY_COMPARE(saved.count(), 1);
        // The first argument of Saved is the success flag.
        QCOMPARE(saved.front().front().toBool(), false);
        QCOMPARE(fixture.reports.back().caption, QString("Error"));
        QVERIFY(fixture.saver.HasUnsavedChanges());
        QTest::qWait(100); // not retried on its own
        QCOMPARE(saved.count(), 1);

        fixture.failing = false;
        fixture.Change();
        QTRY_COMPARE(saved.count(), 2);
        QCOMPARE(saved.back().front().toBool(), true);
        QVERIFY(!fixture.saver.HasUnsavedChanges());
        QCOMPARE(fixture.Written(), (std::vector<int>{1, 2}));
    }

    void waitEndsARunningSaveWithoutReportingIt() {
        Fixture fixture;
        QSignalSpy saved(&fixture.saver, &CBackgroundSaver::Saved);
        fixture.gate.Close();
        fixture.Change();
        QTRY_VERIFY(fixture.gate.Running());
        // Wait blocks this thread's event loop, so the save is let go from another.
        std::thread opener([&fixture] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            fixture.gate.Open();
        });
        // Blocks until the held job returns once the other thread opens the gate.
        fixture.saver.Wait();
        opener.join();
        QVERIFY(!fixture.saver.IsSaving());
        QCOMPARE(fixture.Written(), std::vector<int>{1});
        QTest::qWait(100); // the queued end of that save is not reported twice
        QCOMPARE(saved.count(), 0);
        QVERIFY(fixture.reports.empty());

        // The ended save was not reported, so the book stays unsaved until MarkSaved clears it.
        fixture.saver.MarkSaved();
        QVERIFY(!fixture.saver.HasUnsavedChanges());
    }

    void aSaveThatThrowsIsAFailureNotACrash() {
        std::vector<CSaveReport> reports;
        CBackgroundSaver saver(
            [] { return CBackgroundSaver::Job([]() -> CSaveReport { throw std::bad_alloc(); }); },
            [&reports](const CSaveReport& report) { reports.push_back(report); });
        saver.SetDelay(0);
        saver.Schedule();
        QTRY_COMPARE(reports.size(), std::size_t(1));
        QVERIFY(!reports.front().ok);
        // The thrown exception is reported with the same prefix as a failed write.
        QVERIFY(reports.front().text.startsWith("Writing the file failed: "));
        QVERIFY(saver.HasUnsavedChanges());
    }
};

QTEST_GUILESS_MAIN(TestBackgroundSaver)
#include "tst_backgroundsaver.moc"
