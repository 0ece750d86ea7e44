#pragma once

#include "GroupSync.h"
#include "SyncResult.h"

#include <functional>
#include <vector>

namespace carddav {

// Where a sync of several groups is, for the window that shows it.
struct CSyncProgress {
    int job = 0; // 0-based
    int jobs = 0;
    QString group;
    int fetches = 0;
    int saves = 0;
    int deletes = 0;
};

// Syncs the plan's groups one after the other with client, on the calling thread (a
// worker's), calling progress before each request. A group whose sync fails does not
// keep the next from its turn, unless the failure concerns every group (the network,
// the password, a full server, a cancel). The result holds one result per group that
// ran, in the plan's order.
std::vector<CGroupSyncResult> RunSyncPlan(const CSyncPlan& plan, CDavClient& client,
                                          const std::function<void(const CSyncProgress&)>& progress,
                                          const CGroupSync::Hook& beforeStep = {});

// Whether a failure of one group's sync stops the others too.
bool StopsEveryGroup(ErrorKind kind);

} // namespace carddav
