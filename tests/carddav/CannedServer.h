#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QUrl>
#include <chrono>
#include <functional>

// An HTTP peer on a free loopback port that gives every request the same canned
// answer, or none at all, and remembers what it was sent: for the server
// behaviour a real server will not show on demand (507, a silent server, a
// redirect elsewhere, a broken or hostile reply, one that trickles).
class CCannedServer : public QObject {
public:
    // address: another loopback address than 127.0.0.1 names another host.
    explicit CCannedServer(const QString& address = QStringLiteral("127.0.0.1"));

    // The whole response, status line to body; the connection closes after it.
    void SetAnswer(const QByteArray& answer) { answer_ = answer; }
    // Reads requests and never answers.
    void SetSilent() { silent_ = true; }
    // Sends the answer one byte at a time, gap apart: a server that trickles.
    void SetDrip(std::chrono::milliseconds gap) { drip_ = gap; }
    // Called on every complete request.
    void SetOnRequest(std::function<void()> onRequest) { onRequest_ = std::move(onRequest); }

    quint16 Port() const { return server_.serverPort(); }
    QUrl Url(const QString& path) const;
    int Connections() const { return connections_; }
    // Each complete request as it arrived.
    const QList<QByteArray>& Requests() const { return requests_; }

    // An answer with that status line, the extra header lines and an XML body.
    static QByteArray Answer(const QByteArray& status, const QByteArray& body = {},
                             const QByteArray& headers = {});

private:
    void Read(class QTcpSocket* socket);

    QString address_;
    QTcpServer server_;
    QByteArray answer_;
    bool silent_ = false;
    std::chrono::milliseconds drip_{0};
    std::function<void()> onRequest_;
    int connections_ = 0;
    QList<QByteArray> requests_;
};
