/*
 * Runs a sync plan on one QThread at a time, optionally fetching the password from the keyring
 * first. Progress reports are posted to the owner's thread as queued calls. When the thread ends,
 * Ended joins it and emits Finished, and by then results_ holds the outcome of each group. Cancel
 * and the destructor stop the client through the shared cancel handle and interrupt the thread.
 */
#include "BackgroundSync.h"

#include "DavClient.h"

#include <QPointer>
#include <QThread>

namespace carddav {

CBackgroundSync::CBackgroundSync(QObject* parent)
    : QObject(parent), timeout_(CDavClient::kDefaultTimeout) {}

CBackgroundSync::~CBackgroundSync() {
    Cancel();
    if (thread_)
        thread_->wait();
}

bool CBackgroundSync::Start(CSyncPlan plan, platform::SecretStore* secrets) {
    // Start returns false while a run is already under way, leaving it untouched.
    if (thread_)
        return false;
    plan_ = std::move(plan);
    results_.clear();
    auto work = std::make_shared<CClientCancel>();
    work_ = work;
    QPointer<CBackgroundSync> owner(this);
    thread_.reset(QThread::create([this, work, owner, secrets] {
        if (secrets) {
            // If the password step yields a result, that result alone becomes the outcome and no
            // client is made.
            if (std::optional<CGroupSyncResult> stopped = TakePassword(plan_, *secrets)) {
                results_.push_back(std::move(*stopped));
                return;
            }
        }
        CDavClient client(plan_.account);
        client.SetTimeout(timeout_);
        work->Attach(&client);
        // The owner waits for this thread before it goes; a progress queued late is
        // dropped with it.
        results_ = RunSyncPlan(
            plan_, client,
            [owner](const CSyncProgress& progress) {
                QMetaObject::invokeMethod(
                    owner, [owner, progress] { emit owner->Progress(progress); },
                    Qt::QueuedConnection);
            },
            beforeStep_);
        work->Attach(nullptr);
    }));
    connect(thread_.get(), &QThread::finished, this, &CBackgroundSync::Ended);
    thread_->start();
    return true;
}

void CBackgroundSync::Cancel() {
    if (work_)
        work_->Cancel();
    // Also ends a wait for the keyring.
    if (thread_)
        thread_->requestInterruption();
}

bool CBackgroundSync::IsCancelled() const {
    return work_ && work_->Cancelled();
}

void CBackgroundSync::Ended() {
    thread_->wait();
    thread_.reset();
    // Finished is emitted before work_ is reset, so IsCancelled still reports a stop to whatever
    // handles Finished.
    emit Finished();
    work_.reset();
}

} // namespace carddav
