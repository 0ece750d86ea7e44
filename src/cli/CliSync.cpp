/*
 * Runs a CardDAV sync from the command line, either here or by asking the process that holds the
 * book. Sync first takes the book lock; when another process holds it, SyncInHolder asks that
 * process and maps its answer to an exit status. Otherwise Sync reads the book, lets CBookCommands
 * plan the sync and narrows the plan to one group when asked. It then takes the password from the
 * secret store, runs the plan, gives the results to FinishSync and prints the report. SyncCommand
 * binds the secret store so the result fits Context::sync.
 */
#include "cli/CliSync.h"

#include "app/BookCommands.h"
#include "app/BookHandover.h"
#include "carddav/DavClient.h"
#include "carddav/SyncRunner.h"
#include "store/BookLock.h"

#include <QDir>

namespace cli {

namespace {

// The window may be between taking its lock and listening; a sync itself may take
// long on a slow server, but each of its requests has a deadline of its own.
constexpr int kHolderConnectMs = 5000;
// 30 × 60 × 1000 ms is thirty minutes for the holder's whole answer.
constexpr int kHolderAnswerMs = 30 * 60 * 1000;

// A successful report goes to standard output; any other goes to the error stream under the
// program's name.
int Report(Context& context, int status, const QString& report) {
    if (status == kOk) {
        Write(context.out, report + QLatin1Char('\n'));
        return status;
    }
    return Fail(context, status, report);
}

int SyncInHolder(const CBookLock& lock, const QString& path, const QString& group,
                 Context& context) {
    const std::optional<CHolderSync> answer =
        AskHolderToSync(lock.ServerName(), group, kHolderConnectMs, kHolderAnswerMs);
    // Getting no answer within the deadlines ends as busy (7), not as a failed sync.
    if (!answer)
        return Fail(context, kBusy,
                    QStringLiteral("Orvanta has the address book %1 open but did not answer; "
                                   "try again, or use Sync Now in its Options menu")
                        .arg(QDir::toNativeSeparators(path)));
    switch (answer->end) {
    case CHandoverServer::SyncEnd::Done:
        return Report(context, kOk, answer->report);
    case CHandoverServer::SyncEnd::Busy:
        return Report(context, kBusy, answer->report);
    case CHandoverServer::SyncEnd::Failed:
        break;
    }
    return Report(context, kSyncFailed, answer->report);
}

int Sync(const Arguments& arguments, const QString& path, Context& context,
         platform::SecretStore& secrets) {
    if (!arguments.words.isEmpty())
        return Fail(context, kUsage,
                    QStringLiteral("sync takes no text; use --group to choose a group"));
    // One writer per book: the running Orvanta syncs it for us.
    const CBookLock lock = CBookLock::Take(path);
    if (lock.GetState() == CBookLock::State::HeldByOther)
        return SyncInHolder(lock, path, arguments.group, context);
    // A lock that could not be taken for another reason only warns, and the sync goes on unlocked.
    if (!lock.IsHeld())
        Fail(context, kOk,
             QStringLiteral("warning: cannot lock the address book against Orvanta: %1")
                 .arg(lock.Error()));

    LoadedBook loaded = ReadBook(path, context);
    if (!loaded.book)
        return loaded.status;
    CBookCommands commands(*loaded.book);
    carddav::CSyncPlan plan;
    const CCommandOutcome begun = commands.BeginSync(plan);
    if (!begun.done) {
        QStringList texts;
        for (const platform::MessageBox& message : begun.messages)
            texts << message.text;
        return Fail(context, kSyncFailed, texts.join(QStringLiteral("\n\n")));
    }
    // KeepOnlyGroup returning false means the named group is not in the plan, so nothing would
    // sync.
    if (!arguments.group.isEmpty() && !carddav::KeepOnlyGroup(plan, arguments.group))
        return Fail(context, kSyncFailed,
                    QStringLiteral("the group \"%1\" does not sync with an address book")
                        .arg(arguments.group));

    std::vector<carddav::CGroupSyncResult> results;
    // TakePassword returns a result only when it stops the sync. That result is then the only one,
    // and no request is sent.
    if (std::optional<carddav::CGroupSyncResult> stopped = carddav::TakePassword(plan, secrets)) {
        results.push_back(std::move(*stopped));
    } else {
        carddav::CDavClient client(plan.account);
        results = carddav::RunSyncPlan(plan, client, {});
    }
    // The results go back to the commands object; LastSyncFailed and LastSyncReport below read
    // what it made of them.
    const CCommandOutcome finished = commands.FinishSync(plan, results, true);
    // The report tells of everything else; a book that could not be saved is told too.
    for (const platform::MessageBox& message : finished.messages)
        if (message.icon == platform::Icon::Stop)
            Fail(context, kOk, message.text);
    Finish(loaded, context);
    return Report(context, commands.LastSyncFailed() ? kSyncFailed : kOk,
                  commands.LastSyncReport());
}

} // namespace

std::function<int(const Arguments&, const QString&, Context&)>
SyncCommand(platform::SecretStore& secrets) {
    return [&secrets](const Arguments& arguments, const QString& path, Context& context) {
        return Sync(arguments, path, context, secrets);
    };
}

} // namespace cli
