#include "app/BookHandover.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {

const QByteArray kShowRequest = "show\n";
const QByteArray kShownReply = "shown\n";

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
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64)
                    socket->abort(); // not one of ours
                return;
            }
            const QByteArray request = socket->readLine(64);
            if (request == kShowRequest) {
                // Answered first: showing may run a nested event loop.
                socket->write(kShownReply);
                socket->flush();
                if (show_)
                    show_();
            }
            socket->disconnectFromServer();
        });
    }
}

bool AskHolderToShow(const QString& name, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // The holder may be between taking its lock and listening: try again until the
    // time is up.
    while (clock.elapsed() < timeoutMs) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(int(std::max<qint64>(1, timeoutMs - clock.elapsed())))) {
            socket.write(kShowRequest);
            socket.flush();
            while (!socket.canReadLine() && clock.elapsed() < timeoutMs &&
                   socket.state() == QLocalSocket::ConnectedState)
                socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - clock.elapsed())));
            return socket.canReadLine() && socket.readLine(64) == kShownReply;
        }
        QThread::msleep(50);
    }
    return false;
}
