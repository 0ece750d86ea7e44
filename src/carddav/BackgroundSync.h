#pragma once

#include "ClientCancel.h"
#include "GroupSync.h"
#include "SyncResult.h"
#include "SyncRunner.h"

#include <QObject>
#include <chrono>
#include <memory>
#include <vector>

class QThread;

namespace carddav {

// A sync of a plan on a thread of its own, owned by the window's thread: progress
// and the end arrive there as signals. Destroyed while it runs, it stops the sync
// and waits for the thread; what the sync did is then the next sync's to find.
class CBackgroundSync final : public QObject {
    Q_OBJECT

public:
    explicit CBackgroundSync(QObject* parent = nullptr);
    ~CBackgroundSync() override;

    // How long the server may stay silent; for tests, a call before each request.
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    void SetBeforeStep(CGroupSync::Hook hook) { beforeStep_ = std::move(hook); }

    // Starts syncing plan, with the password read from secrets (which must outlive
    // this) on the sync's thread; false while a sync runs.
    bool Start(CSyncPlan plan, platform::SecretStore* secrets = nullptr);
    bool IsRunning() const { return thread_ != nullptr; }
    // Ends the request under way at once; Finished follows.
    void Cancel();
    bool IsCancelled() const;

    // The plan of the last sync, and once it has finished, one result per group that
    // ran.
    const CSyncPlan& Plan() const { return plan_; }
    const std::vector<CGroupSyncResult>& Results() const { return results_; }

signals:
    void Progress(const carddav::CSyncProgress& progress);
    void Finished();

private:
    void Ended();

    CSyncPlan plan_;
    std::chrono::milliseconds timeout_;
    CGroupSync::Hook beforeStep_;
    std::vector<CGroupSyncResult> results_;
    std::shared_ptr<CClientCancel> work_;
    std::unique_ptr<QThread> thread_;
};

} // namespace carddav
