#include "store/BackgroundSaver.h"

CBackgroundSaver::CBackgroundSaver(TakeSnapshot take, Finished finished, QObject* parent)
    : QObject(parent), take_(std::move(take)), finished_(std::move(finished)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDefaultDelayMs);
    connect(&timer_, &QTimer::timeout, this, &CBackgroundSaver::Start);
}

CBackgroundSaver::~CBackgroundSaver() {
    if (worker_.joinable())
        worker_.join();
}

void CBackgroundSaver::Schedule() {
    unsaved_ = true;
    changedSinceSnapshot_ = true;
    if (timer_.isActive() || worker_.joinable())
        return; // joins the save at the end of the wait or of the running save
    // The first change of a burst is saved at once, so that a kill right after it
    // loses nothing; the changes that follow within the wait share one save. The wait
    // is not restarted by them: a long burst still saves every so often.
    Start();
    timer_.start();
}

void CBackgroundSaver::Start() {
    if (worker_.joinable() || !changedSinceSnapshot_)
        return; // the running save's end starts the next one
    Job job = take_();
    changedSinceSnapshot_ = false;
    const unsigned generation = ++generation_;
    worker_ = std::thread([this, job = std::move(job), generation]() mutable {
        CSaveReport report;
        try {
            report = job();
        } catch (const std::exception& error) {
            report = {false,
                      QStringLiteral("Writing the file failed: %1\nSave Failed.")
                          .arg(QString::fromLocal8Bit(error.what())),
                      QStringLiteral("Error")};
        }
        job = nullptr; // the snapshot goes on this thread too
        result_ = std::move(report);
        // Dropped by Qt when this object is gone; the destructor joined before that.
        QMetaObject::invokeMethod(
            this, [this, generation] { Collect(generation, true); }, Qt::QueuedConnection);
    });
}

void CBackgroundSaver::Collect(unsigned generation, bool report) {
    if (generation != generation_ || !worker_.joinable())
        return; // already collected by Wait
    worker_.join();
    const CSaveReport result = std::move(result_);
    if (result.ok && !changedSinceSnapshot_)
        unsaved_ = false;
    if (report) {
        if (finished_)
            finished_(result);
        emit Saved(result.ok);
    }
    // A failed save is tried again at the next change, not at once.
    if (changedSinceSnapshot_ && !timer_.isActive())
        timer_.start();
}

void CBackgroundSaver::Wait() {
    if (worker_.joinable())
        Collect(generation_, false);
}

void CBackgroundSaver::MarkSaved() {
    timer_.stop();
    unsaved_ = false;
    changedSinceSnapshot_ = false;
}
