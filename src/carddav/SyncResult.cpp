/*
 * Turns the outcome of a sync into text for the user, and readies a plan before it runs.
 * TakePassword fills in the account's password on the sync's own thread, or returns a result that
 * stops the sync. KeepOnlyGroup narrows the plan to one group. SyncStopped, SyncHadConflicts and
 * SyncSummary read the results by index against plan.jobs, so results must follow the plan's
 * order, and a shorter vector means the later jobs never ran. SyncSummary builds one block per job
 * through GroupSummary, which uses Moves and Count for its counted phrases.
 */
#include "SyncResult.h"

#include <QThread>

#include <algorithm>

namespace carddav {

namespace {

// Only exactly 1 takes the singular: Count(1, "card", "cards") gives "1 card" and Count(3, ...)
// gives "3 cards".
QString Count(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// "2 new entries, 1 changed entry, 1 deletion", or empty when nothing moved.
QString Moves(int added, int changed, int deleted) {
    QStringList parts;
    if (added > 0)
        parts << Count(added, "new entry", "new entries");
    if (changed > 0)
        parts << Count(changed, "changed entry", "changed entries");
    if (deleted > 0)
        parts << Count(deleted, "deletion", "deletions");
    // Each count below 1 is left out, so Moves(0, 2, 0) gives "2 changed entries" and Moves(0, 0,
    // 0) gives an empty string.
    return parts.join(QStringLiteral(", "));
}

QString GroupSummary(const CSyncJob& job, const CGroupSyncResult& result) {
    const CSyncReport& report = result.report;
    QStringList lines;
    // Conflict copies go up as new cards too; the conflict sentence tells of them.
    const QString sent = Moves(std::max(report.uploaded - report.conflicts, 0),
                               report.updatedOnServer, report.deletedOnServer);
    // An empty sent or received string drops its line, so a side with no moves is not mentioned.
    const QString received = Moves(report.downloaded, report.updatedLocally, report.deletedLocally);
    if (!sent.isEmpty())
        lines << QStringLiteral("To the server: %1.").arg(sent);
    if (!received.isEmpty())
        lines << QStringLiteral("From the server: %1.").arg(received);
    if (report.conflicts > 0)
        lines << QStringLiteral("%1 changed both here and on the server since the last sync. "
                                "Both versions are kept: the server's is the second entry, "
                                "whose note starts with \"Conflict from the server\".")
                     .arg(report.conflicts == 1
                              ? QStringLiteral("1 entry was")
                              : QStringLiteral("%1 entries were").arg(report.conflicts));
    if (report.outside.count > 0) {
        QStringList named;
        for (const QUrl& url : report.outside.named)
            named << url.toDisplayString(QUrl::RemoveUserInfo);
        // The count can exceed the URLs listed: with a count of 5 and 2 named, the line ends "…,
        // and 3 more". When no more are named than counted, nothing is added.
        const int unnamed = report.outside.count - int(named.size());
        if (unnamed > 0)
            named << QStringLiteral("and %1 more").arg(unnamed);
        lines << QStringLiteral("The server named %1 outside the address book; %2 ignored, "
                                "never read, written or deleted: %3.")
                     .arg(Count(report.outside.count, "card", "cards"),
                          report.outside.count == 1 ? QStringLiteral("it was")
                                                    : QStringLiteral("they were"),
                          named.join(QStringLiteral(", ")));
    }
    for (const QString& picture : report.pictures)
        lines << picture;
    // A cancel is reported before any other error. The "Nothing had changed" line appears only
    // when the sync completed and no other line was added, and picture lines count as lines.
    if (report.errorKind == ErrorKind::Cancelled)
        lines << QStringLiteral("The sync was stopped before its end. What it did is kept; the "
                                "next sync carries on from there.");
    else if (!report.Complete())
        lines << QStringLiteral("The sync stopped: %1\nEvery change in the book is kept; the "
                                "next sync carries on from there.")
                     .arg(report.error);
    else if (lines.isEmpty())
        lines << QStringLiteral("Nothing had changed on either side.");
    // The heading with the group name and collection comes first, and the report's lines follow
    // it.
    return QStringLiteral("\"%1\" with %2\n")
               .arg(job.group, job.record.collection.toDisplayString()) +
           lines.join(QLatin1Char('\n'));
}

} // namespace

std::optional<CGroupSyncResult> TakePassword(CSyncPlan& plan, platform::SecretStore& secrets) {
    // With no secret key or no jobs there is nothing to read, and the sync goes on.
    if (plan.secretKey.isEmpty() || plan.jobs.empty())
        return std::nullopt;
    const platform::SecretStore::Result password = secrets.Read(plan.secretKey);
    // Every status except Failed lets the sync go on, including a keyring that holds no password;
    // the password may then be empty.
    if (password.status != platform::SecretStore::Status::Failed) {
        plan.account.password = password.secret;
        return std::nullopt;
    }
    CGroupSyncResult stopped;
    // The stopping result stands for the first job, at index 0 of the results.
    stopped.record = plan.jobs.front().record;
    stopped.report.error = QStringLiteral("The desktop's keyring could not give the password "
                                          "of %1: %2")
                               .arg(plan.account.userName, password.error);
    // Like a refused password, it concerns every group.
    stopped.report.errorKind = QThread::currentThread()->isInterruptionRequested()
                                   ? ErrorKind::Cancelled
                                   : ErrorKind::Unauthorized;
    return stopped;
}

bool KeepOnlyGroup(CSyncPlan& plan, const QString& group) {
    // Every job with another group name is removed, and jobs sharing the name are all kept.
    std::erase_if(plan.jobs, [&group](const CSyncJob& job) { return job.group != group; });
    // The groups the book lost are no concern of a sync of one.
    plan.missing.clear();
    return !plan.jobs.empty();
}

bool SyncStopped(const CSyncPlan& plan, const std::vector<CGroupSyncResult>& results) {
    // Fewer results than jobs means some groups never ran.
    return results.size() < plan.jobs.size() ||
           std::any_of(results.begin(), results.end(),
                       [](const CGroupSyncResult& result) { return !result.report.Complete(); });
}

bool SyncHadConflicts(const std::vector<CGroupSyncResult>& results) {
    return std::any_of(results.begin(), results.end(),
                       [](const CGroupSyncResult& result) { return result.report.conflicts > 0; });
}

QString SyncSummary(const CSyncPlan& plan, const std::vector<CGroupSyncResult>& results) {
    QStringList blocks;
    // The loop runs over the jobs, so results beyond plan.jobs are never summarised.
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        if (i < results.size())
            blocks << GroupSummary(plan.jobs[i], results[i]);
        else
            blocks << QStringLiteral("\"%1\" was not synced.").arg(plan.jobs[i].group);
    }
    // Missing groups are reported after every job's block.
    for (const QString& group : plan.missing)
        blocks << QStringLiteral("The group \"%1\" syncs with an address book, but this book has "
                                 "no group of that name any more; it was not synced.")
                      .arg(group);
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace carddav
