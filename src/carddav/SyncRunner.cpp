/*
 * Runs each job of the plan in turn through a CGroupSync on the calling thread, keeping one
 * CSyncProgress that counts the current job's fetches, saves and deletes. That progress goes to
 * the callback once at the start of each job and again before every step. The step hook wraps the
 * caller's beforeStep, so the counts are already raised when it is called. The loop ends early
 * after a group whose error kind StopsEveryGroup accepts.
 */
#include "SyncRunner.h"

namespace carddav {

bool StopsEveryGroup(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::RefusedAddress:
    case ErrorKind::Network:
    case ErrorKind::Timeout:
    case ErrorKind::Cancelled:
    case ErrorKind::Unauthorized:
    case ErrorKind::InsufficientStorage:
        return true;
    default:
        return false;
    }
}

std::vector<CGroupSyncResult> RunSyncPlan(const CSyncPlan& plan, CDavClient& client,
                                          const std::function<void(const CSyncProgress&)>& progress,
                                          const CGroupSync::Hook& beforeStep) {
    std::vector<CGroupSyncResult> results;
    CSyncProgress where;
    where.jobs = int(plan.jobs.size());
    for (const CSyncJob& job : plan.jobs) {
        where.group = job.group;
        where.fetches = where.saves = where.deletes = 0;
        if (progress)
            progress(where);
        CGroupSync sync(client, job.storeName, plan.page);
        sync.SetBeforeStep([&](CGroupSync::Step step, const QUrl& href) {
            switch (step) {
            case CGroupSync::Step::Fetch:
                ++where.fetches;
                break;
            case CGroupSync::Step::Save:
                ++where.saves;
                break;
            case CGroupSync::Step::Delete:
                ++where.deletes;
                break;
            }
            if (progress)
                progress(where);
            if (beforeStep)
                beforeStep(step, href);
        });
        results.push_back(sync.Run(job.entries, job.record));
        // Raised only after Run returns, so during a job the index in progress is that job's own
        // 0-based position.
        ++where.job;
        if (StopsEveryGroup(results.back().report.errorKind))
            break;
    }
    return results;
}

} // namespace carddav
