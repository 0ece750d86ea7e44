#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLocalServer;

// How another start on the same data file reaches the program that holds it: the
// holder listens on a local socket named by its book lock. A second start of the
// program asks it to show itself and ends without touching the file; the command
// line asks it to sync the book and prints what it answers.
class CHandoverServer final : public QObject {
    Q_OBJECT

public:
    // How a sync asked for ended.
    enum class SyncEnd { Done, Failed, Busy };
    // Answers a sync request, once, with the report in words.
    using SyncReply = std::function<void(SyncEnd end, const QString& report)>;
    // Syncs the group named (every tied group when it is empty), then replies.
    using SyncRequest = std::function<void(const QString& group, SyncReply reply)>;

    // Listens on name, replacing a socket a crashed holder left (only the lock's
    // holder calls this, so nobody else can be serving there).
    CHandoverServer(const QString& name, std::function<void()> show, QObject* parent = nullptr);
    ~CHandoverServer() override;

    // Without it, a sync request is answered as busy.
    void SetSyncRequest(SyncRequest sync) { sync_ = std::move(sync); }
    // Imports vCard files another start was given (absolute paths), after showing the
    // window; without it, they are only shown.
    void SetImportRequest(std::function<void(const QStringList& paths)> import) {
        import_ = std::move(import);
    }

    bool IsListening() const;

private:
    void OnConnection();

    QLocalServer* server_ = nullptr;
    std::function<void()> show_;
    SyncRequest sync_;
    std::function<void(const QStringList& paths)> import_;
};

// Asks the holder listening on name to show its window, and to import the vCard files
// at paths (made absolute here) when there are any. True when it answered within
// timeoutMs.
bool AskHolderToShow(const QString& name, int timeoutMs, const QStringList& paths = {});

struct CHolderSync {
    CHandoverServer::SyncEnd end = CHandoverServer::SyncEnd::Failed;
    QString report;
};

// Asks the holder listening on name to sync group (every tied group when empty) and
// waits for its report; nothing when no holder answered within connectMs or the
// sync's answer did not come within answerMs.
std::optional<CHolderSync> AskHolderToSync(const QString& name, const QString& group, int connectMs,
                                           int answerMs);
