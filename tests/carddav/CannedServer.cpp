/*
 * Serves the canned HTTP answers. The constructor listens on a free port of the given address and
 * connects each accepted socket's readyRead to Read. Read gathers that socket's bytes until a
 * whole request has arrived (the head and the body that Content-Length announces), records it and
 * calls the request hook. Unless the server is silent, it then sends the answer all at once and
 * closes, or one byte per tick of a timer when a drip gap is set.
 */
#include "CannedServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

CCannedServer::CCannedServer(const QString& address) : address_(address) {
    // Port 0 lets the system pick a free port, which Port and Url then report.
    server_.listen(QHostAddress(address), 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        }
    });
}

QUrl CCannedServer::Url(const QString& path) const {
    return QUrl(QStringLiteral("http://%1:%2%3").arg(address_).arg(Port()).arg(path));
}

QByteArray CCannedServer::Answer(const QByteArray& status, const QByteArray& body,
                                 const QByteArray& headers) {
    QByteArray answer = "HTTP/1.1 " + status + "\r\n" + headers;
    if (!body.isEmpty())
        answer += "Content-Type: application/xml; charset=utf-8\r\n";
    answer += "Content-Length: " + QByteArray::number(body.size()) +
              "\r\nConnection: close\r\n\r\n" + body;
    return answer;
}

void CCannedServer::Read(QTcpSocket* socket) {
    // Each socket keeps its own partial request in a dynamic property, so bytes split over several
    // readyRead calls join up per connection.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    qsizetype length = 0;
    for (const QByteArray& line : buffer.left(headEnd).split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    // For example, a head ending at 100 with Content-Length 20 needs 100 + 4 + 20 = 124 bytes
    // before the request counts as complete.
    if (buffer.size() < headEnd + 4 + length)
        return;
    requests_.append(buffer);
    socket->setProperty("buffer", QByteArray());
    if (onRequest_)
        onRequest_();
    if (silent_)
        return;
    if (drip_.count() == 0) {
        socket->write(answer_);
        socket->disconnectFromHost();
        return;
    }
    auto* timer = new QTimer(socket);
    // The timer belongs to the socket, so it goes when the socket goes. sent counts the bytes
    // written; once it reaches the answer's size, the timer stops and the connection closes.
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent = qsizetype(0)]() mutable {
        if (sent == answer_.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(answer_.mid(sent++, 1));
    });
    timer->start(drip_);
}
