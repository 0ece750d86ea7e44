/*
 * Carries requests between two starts of the program over a named local socket, one newline-ended
 * line per connection. CHandoverServer runs in the process that holds the book and answers each
 * line it reads: a show request, an import request or a sync request, then it ends the connection.
 * AskHolderToShow and AskHolderToSync are the asking side: each connects with retries, writes one
 * request and reads the reply until the holder closes or time runs out. Paths and group names
 * travel in Base64, so spaces split words and only a newline ends a request. Sync answers come
 * later, through a reply callback the server hands to the sync handler.
 */
#include "app/BookHandover.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

namespace {

// Compared byte for byte with the raw line, newline included and before any trimming, so "show "
// with a trailing space is not a show request.
const QByteArray kShowRequest = "show\n";
// "import <path in Base64> <path in Base64>...\n": show, then import the files.
const QByteArray kImportRequest = "import";
// Both show and import get this reply, and AskHolderToShow compares the whole line it reads back
// with it.
const QByteArray kShownReply = "shown\n";
// "sync\n" for every tied group, "sync <group in Base64>\n" for one.
const QByteArray kSyncRequest = "sync";
// Followed by an EndWord word, a newline, and then the report as UTF-8 up to the end of the
// stream; AskHolderToSync splits the answer at the first newline.
const QByteArray kSyncedReply = "synced ";
// Longer than any request of ours (a file manager may hand over many files).
constexpr qint64 kLongestRequest = 1 << 20;

// Failed and any unnamed value both give "failed", the same result AskHolderToSync gives for an
// unknown word.
QByteArray EndWord(CHandoverServer::SyncEnd end) {
    switch (end) {
    case CHandoverServer::SyncEnd::Done:
        return "done";
    case CHandoverServer::SyncEnd::Busy:
        return "busy";
    case CHandoverServer::SyncEnd::Failed:
        break;
    }
    return "failed";
}

// The holder's socket, tried again until the time is up: it may be between taking
// its lock and listening.
bool Connect(QLocalSocket& socket, const QString& name, int timeoutMs) {
    // Each try waits only for what is left of timeoutMs (at least 1 ms), and a failed try is
    // aborted and followed by a 50 ms pause before the next one.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        socket.connectToServer(name);
        if (socket.waitForConnected(int(std::max<qint64>(1, timeoutMs - clock.elapsed()))))
            return true;
        socket.abort();
        QThread::msleep(50);
    }
    return false;
}

} // namespace

CHandoverServer::CHandoverServer(const QString& name, std::function<void()> show, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), show_(std::move(show)) {
    // Only this user may ask.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);
    server_->listen(name);
    connect(server_, &QLocalServer::newConnection, this, &CHandoverServer::OnConnection);
}

CHandoverServer::~CHandoverServer() = default;

bool CHandoverServer::IsListening() const {
    return server_->isListening();
}

void CHandoverServer::OnConnection() {
    // Takes every pending connection, since one newConnection signal may stand for several.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Each socket deletes itself once it is disconnected from either side, so nothing here has
        // to keep or free it.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // A request may arrive in pieces and readyRead fires again when more comes, so only a
            // full line is handled; more than kLongestRequest bytes with no newline yet ends the
            // connection.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kLongestRequest)
                    socket->abort(); // not one of ours
                return;
            }
            // One request per connection: every branch below either disconnects or hands the
            // socket to the sync reply.
            const QByteArray request = socket->readLine(kLongestRequest + 1);
            if (request == kShowRequest) {
                // Answered first: showing may run a nested event loop.
                socket->write(kShownReply);
                socket->flush();
                if (show_)
                    show_();
                socket->disconnectFromServer();
                return;
            }
            // Import and sync lines are matched after trimming, so a trailing carriage return or
            // space does not matter here.
            const QByteArray line = request.trimmed();
            if (line.startsWith(kImportRequest + ' ')) {
                QStringList paths;
                // Base64 words hold no spaces. A word that fails to decode, or decodes to nothing,
                // is skipped without failing the request; the empty word left by a double space is
                // dropped the same way.
                for (const QByteArray& word : line.mid(kImportRequest.size() + 1).split(' ')) {
                    const QByteArray::FromBase64Result path = QByteArray::fromBase64Encoding(
                        word, QByteArray::AbortOnBase64DecodingErrors);
                    if (!path || path.decoded.isEmpty())
                        continue;
                    const QString file = QString::fromUtf8(*path);
                    // Only whole paths: this program's folder means nothing to the asker.
                    if (QDir::isAbsolutePath(file))
                        paths << file;
                }
                // Unlike show, the asker is answered and let go before the window shows and the
                // files import, so its wait does not include the import.
                socket->write(kShownReply);
                socket->flush();
                socket->disconnectFromServer();
                if (show_)
                    show_();
                // An import with no usable path still shows the window; import_ runs only when at
                // least one absolute path is left.
                if (import_ && !paths.isEmpty())
                    import_(paths);
                return;
            }
            // Any other line is dropped without an answer, including one that merely starts with
            // the word, such as "syncx".
            if (line != kSyncRequest && !line.startsWith(kSyncRequest + ' ')) {
                socket->disconnectFromServer();
                return;
            }
            // Answered once the sync has ended, if the asker is still there.
            QPointer<QLocalSocket> asker(socket);
            // The report follows the first newline as it is, so it may hold newlines of its own.
            SyncReply reply = [asker](SyncEnd end, const QString& report) {
                if (!asker)
                    return;
                asker->write(kSyncedReply + EndWord(end) + '\n' + report.toUtf8());
                asker->flush();
                asker->disconnectFromServer();
            };
            if (!sync_) {
                reply(SyncEnd::Busy, QStringLiteral("Orvanta cannot sync this book just now."));
                return;
            }
            // For a bare "sync" the text after the word is empty; it decodes without error to an
            // empty group, which stands for every tied group.
            const QByteArray::FromBase64Result group = QByteArray::fromBase64Encoding(
                line.mid(kSyncRequest.size()).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
            if (!group) {
                reply(SyncEnd::Failed,
                      QStringLiteral("The request named no group Orvanta can read."));
                return;
            }
            sync_(QString::fromUtf8(*group), std::move(reply));
        });
    }
}

// One clock covers both connecting and waiting for the answer, so timeoutMs bounds the whole call.
bool AskHolderToShow(const QString& name, int timeoutMs, const QStringList& paths) {
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    if (!Connect(socket, name, timeoutMs))
        return false;
    QByteArray request = kShowRequest;
    if (!paths.isEmpty()) {
        // With paths, an import line takes the place of the show line, and the holder shows its
        // window for it as well. Each path is made absolute here because the holder drops relative
        // ones.
        request = kImportRequest;
        for (const QString& path : paths)
            request += ' ' + QFileInfo(path).absoluteFilePath().toUtf8().toBase64();
        request += '\n';
    }
    socket.write(request);
    socket.flush();
    // Waits until a full line has come, the time is up or the holder has closed; a holder that
    // closes without answering leaves no line and gives false.
    while (!socket.canReadLine() && clock.elapsed() < timeoutMs &&
           socket.state() == QLocalSocket::ConnectedState)
        socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - clock.elapsed())));
    return socket.canReadLine() && socket.readLine(64) == kShownReply;
}

// connectMs bounds only the connecting, and the answerMs clock starts only once the request is
// written.
std::optional<CHolderSync> AskHolderToSync(const QString& name, const QString& group, int connectMs,
                                           int answerMs) {
    QLocalSocket socket;
    if (!Connect(socket, name, connectMs))
        return std::nullopt;
    QByteArray request = kSyncRequest;
    if (!group.isEmpty())
        request += ' ' + group.toUtf8().toBase64();
    socket.write(request + '\n');
    socket.flush();
    // The holder closes the connection once it has answered.
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    // Reads until the holder closes, which it does right after answering, so the whole report is
    // gathered and not just its first line; the last readAll takes what came in with the close.
    while (clock.elapsed() < answerMs && socket.state() == QLocalSocket::ConnectedState) {
        socket.waitForReadyRead(int(std::max<qint64>(1, answerMs - clock.elapsed())));
        answer += socket.readAll();
    }
    answer += socket.readAll();
    const qsizetype lineEnd = answer.indexOf('\n');
    // No answer within answerMs, or an answer without a newline, gives nothing; "synced
    // busy\nlater" gives Busy with the report "later".
    if (!answer.startsWith(kSyncedReply) || lineEnd < 0)
        return std::nullopt;
    const QByteArray end = answer.mid(kSyncedReply.size(), lineEnd - kSyncedReply.size());
    CHolderSync sync;
    // Any word other than done and busy counts as Failed.
    sync.end = end == "done"   ? CHandoverServer::SyncEnd::Done
               : end == "busy" ? CHandoverServer::SyncEnd::Busy
                               : CHandoverServer::SyncEnd::Failed;
    sync.report = QString::fromUtf8(answer.mid(lineEnd + 1));
    return sync;
}
