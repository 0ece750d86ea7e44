#pragma once

#include "store/SaveReport.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

// Saves after each change the user completes, without making the user wait: the
// first change starts a short wait, every change until it ends joins the same save,
// and the save itself runs on a thread of its own over a snapshot taken on this one.
// A change made while a save runs gives one more save after it.
class CBackgroundSaver final : public QObject {
    Q_OBJECT

public:
    // What runs on the saving thread; it owns everything it reads.
    using Job = std::function<CSaveReport()>;
    // Called on this thread when a change is to be saved: takes the snapshot.
    using TakeSnapshot = std::function<Job()>;
    // Called on this thread with the outcome of each save in the background.
    using Finished = std::function<void(const CSaveReport&)>;

    static constexpr int kDefaultDelayMs = 250;

    CBackgroundSaver(TakeSnapshot take, Finished finished, QObject* parent = nullptr);
    ~CBackgroundSaver() override;

    void SetDelay(int ms) { timer_.setInterval(ms); }

    // A change was completed: save it soon.
    void Schedule();
    // Waits for a save in progress to end; its outcome is not reported, as the caller
    // is about to save anyway. Leaves later changes scheduled.
    void Wait();
    // The book was saved by other means: nothing is left to save.
    void MarkSaved();

    // Changes that no successful save holds yet.
    bool HasUnsavedChanges() const { return unsaved_; }
    bool IsSaving() const { return worker_.joinable(); }

signals:
    // After each save in the background, on this thread.
    void Saved(bool ok);

private:
    void Start();
    void Collect(unsigned generation, bool report);

    TakeSnapshot take_;
    Finished finished_;
    QTimer timer_;
    std::thread worker_;
    CSaveReport result_;
    unsigned generation_ = 0;
    bool unsaved_ = false;
    // Changes made after the running save took its snapshot.
    bool changedSinceSnapshot_ = false;
};
