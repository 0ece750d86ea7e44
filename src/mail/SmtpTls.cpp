/*
 * Wraps a socket that is already connected in a QSslSocket, runs the TLS handshake, and then
 * writes and reads over it. Every wait is cut into slices of at most kSliceMillis, and the stop
 * check is asked between slices. Start must come first: Write and Read on an object that has no
 * socket return Failed, and Protocol returns an empty string. Start and Close replace or drop the
 * Socket holder, and the destructor closes it as well. Start clears error_ and sets it on every
 * failure and on a timeout; Write sets it on Failed and Closed, and Read sets it only on Failed.
 */
#include "mail/SmtpTls.h"

#include <QSslCertificate>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>
#include <algorithm>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// Short enough that Cancel feels immediate, long enough to cost nothing.
constexpr int kSliceMillis = 100;

// Gives the milliseconds to wait next: what is left of limit since `since`, capped at
// kSliceMillis, or 0 once the limit is spent. With limit 20000 and 19950 ms gone it gives 50; with
// 5000 ms gone it gives 100.
int SliceLeft(CSmtpTls::Clock::time_point since, milliseconds limit) {
    const auto left =
        limit - std::chrono::duration_cast<milliseconds>(CSmtpTls::Clock::now() - since);
    if (left.count() <= 0)
        return 0;
    return int(std::min<long long>(left.count(), kSliceMillis));
}

// toStdString converts the QString to UTF-8.
std::string Utf8(const QString& text) {
    return text.toStdString();
}

// Who a certificate says it is: its common name and the names it lists.
QString CertificateNames(const QSslCertificate& certificate) {
    // The common names come first, then each alternative name not already listed, so a name given
    // both ways appears once.
    QStringList names = certificate.subjectInfo(QSslCertificate::CommonName);
    const auto alternatives = certificate.subjectAlternativeNames();
    for (auto it = alternatives.begin(); it != alternatives.end(); ++it)
        if (!names.contains(it.value()))
            names << it.value();
    // An empty list becomes "(no name)", so the message still reads as a sentence.
    return names.isEmpty() ? QStringLiteral("(no name)") : names.join(QStringLiteral(", "));
}

QString Issuer(const QSslCertificate& certificate) {
    QStringList issuer = certificate.issuerInfo(QSslCertificate::CommonName);
    // Falls back to the organization when the issuer has no common name.
    if (issuer.isEmpty())
        issuer = certificate.issuerInfo(QSslCertificate::Organization);
    return issuer.isEmpty() ? QStringLiteral("(no name)") : issuer.join(QStringLiteral(", "));
}

} // namespace

// Defined only here, so the header needs no Qt include; socket_ owns it.
struct CSmtpTls::Socket {
    QSslSocket socket;
};

CSmtpTls::CSmtpTls() = default;

CSmtpTls::~CSmtpTls() {
    Close();
}

void CSmtpTls::Close() {
    if (!socket_)
        return;
    // abort(): no goodbye of TLS's own, which could wait on a server gone silent.
    socket_->socket.abort();
    // abort() has already closed the descriptor that Start handed over; reset destroys the
    // QSslSocket itself.
    socket_.reset();
}

CSmtpTls::Io CSmtpTls::Start(int fd, const std::string& peerName, const std::string& trustedPem,
                             milliseconds idle, const StopCheck& stop) {
    // Dropping any earlier connection lets Start run again on the same object, and the reset
    // fields then describe this attempt alone.
    Close();
    error_.clear();
    certificateRefused_ = false;
    // Even without a TLS library the descriptor is closed, because Start always takes over fd.
    if (!QSslSocket::supportsSsl()) {
        ::close(fd);
        error_ = "this computer's Qt has no TLS library (OpenSSL) to encrypt with";
        return Io::Failed;
    }
    socket_ = std::make_unique<Socket>();
    QSslSocket& socket = socket_->socket;
    if (!socket.setSocketDescriptor(fd, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        error_ = Utf8(socket.errorString());
        socket_.reset();
        return Io::Failed;
    }
    // The settings start from Qt's defaults, require the peer to be verified and allow TLS 1.2 or
    // later; a non-empty trustedPem replaces the CA list rather than adding to it.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    if (!trustedPem.empty())
        config.setCaCertificates(QSslCertificate::fromData(
            QByteArray(trustedPem.data(), qsizetype(trustedPem.size())), QSsl::Pem));
    socket.setSslConfiguration(config);
    // The name the user gave is the name the certificate must carry (and the one
    // the server is told, so it can pick the right certificate).
    socket.setPeerVerifyName(QString::fromStdString(peerName));
    socket.startClientEncryption();

    const auto start = Clock::now();
    // Each round asks the stop check first, then waits one slice; the limit counts from the start
    // of the handshake, so an idle of 20000 ms allows about 200 slices.
    while (!socket.isEncrypted()) {
        if (stop && stop())
            return Io::Stopped;
        const int slice = SliceLeft(start, idle);
        if (slice == 0) {
            error_ = "the server did not answer the encryption";
            return Io::TimedOut;
        }
        if (socket.waitForEncrypted(slice))
            break;
        // A slice that ran out while the socket is still connected, with no handshake failure, is
        // only a timeout of that slice, so the loop goes on.
        if (socket.state() == QAbstractSocket::ConnectedState &&
            socket.error() != QAbstractSocket::SslHandshakeFailedError)
            continue;
        // Handshake errors mean the certificate was refused; each distinct reason is listed once.
        const QList<QSslError> errors = socket.sslHandshakeErrors();
        if (!errors.isEmpty()) {
            certificateRefused_ = true;
            QStringList reasons;
            for (const QSslError& sslError : errors)
                if (!reasons.contains(sslError.errorString()))
                    reasons << sslError.errorString();
            // peerCertificate can be null after an aborted handshake, so the certificate carried
            // by the first error is used instead.
            QSslCertificate shown = socket.peerCertificate();
            if (shown.isNull() && !errors.front().certificate().isNull())
                shown = errors.front().certificate();
            QString text = reasons.join(QLatin1Char('\n'));
            if (!shown.isNull())
                text += QStringLiteral("\n\nThe server \"%1\" showed a certificate for %2, "
                                       "issued by %3.")
                            .arg(QString::fromStdString(peerName), CertificateNames(shown),
                                 Issuer(shown));
            error_ = Utf8(text);
        } else {
            error_ = Utf8(socket.errorString());
        }
        // On Stopped and TimedOut the socket stays open; Close or the destructor ends it.
        return Io::Failed;
    }
    return Io::Done;
}

CSmtpTls::Io CSmtpTls::Write(std::string_view data, milliseconds idle, const StopCheck& stop) {
    if (!socket_)
        return Io::Failed;
    QSslSocket& socket = socket_->socket;
    // A short write into the socket's buffer counts as a failure right away.
    if (socket.write(data.data(), qint64(data.size())) != qint64(data.size())) {
        error_ = Utf8(socket.errorString());
        return Io::Failed;
    }
    // Wait until everything has gone to the system, so that a server that takes
    // nothing is noticed here and the data waiting in memory stays one chunk.
    qint64 pending = socket.bytesToWrite() + socket.encryptedBytesToWrite();
    auto lastProgress = Clock::now();
    while (pending > 0) {
        if (stop && stop())
            return Io::Stopped;
        // The limit counts from the last time pending shrank, so a slow server that takes some
        // bytes within each idle period never times out.
        const int slice = SliceLeft(lastProgress, idle);
        if (slice == 0)
            return Io::TimedOut;
        socket.waitForBytesWritten(slice);
        // A lost connection returns Closed when the server hung up and Failed otherwise; error_ is
        // set in both cases.
        if (socket.state() != QAbstractSocket::ConnectedState) {
            error_ = Utf8(socket.errorString());
            return socket.error() == QAbstractSocket::RemoteHostClosedError ? Io::Closed
                                                                            : Io::Failed;
        }
        const qint64 now = socket.bytesToWrite() + socket.encryptedBytesToWrite();
        if (now < pending)
            lastProgress = Clock::now();
        pending = now;
    }
    return Io::Done;
}

CSmtpTls::Io CSmtpTls::Read(std::string& into, Clock::time_point since, milliseconds idle,
                            const StopCheck& stop) {
    if (!socket_)
        return Io::Failed;
    QSslSocket& socket = socket_->socket;
    while (true) {
        // Buffered bytes are returned before the state is checked, so data that came before a
        // hang-up is still delivered. Done follows the first non-empty read, and the caller loops
        // until it has a whole reply.
        if (socket.bytesAvailable() > 0) {
            const QByteArray got = socket.readAll();
            into.append(got.constData(), std::size_t(got.size()));
            return Io::Done;
        }
        if (socket.state() != QAbstractSocket::ConnectedState) {
            if (socket.error() == QAbstractSocket::RemoteHostClosedError ||
                socket.state() == QAbstractSocket::UnconnectedState)
                return Io::Closed;
            error_ = Utf8(socket.errorString());
            return Io::Failed;
        }
        if (stop && stop())
            return Io::Stopped;
        // `since` comes from the caller, so several Reads for one reply share a single deadline.
        const int slice = SliceLeft(since, idle);
        if (slice == 0)
            return Io::TimedOut;
        // A fatal error drops the connection, which the next round sees.
        socket.waitForReadyRead(slice);
    }
}

std::string CSmtpTls::Protocol() const {
    if (!socket_)
        return {};
    const QString version = socket_->socket.sessionCipher().protocolString();
    // An empty protocol string from Qt is shown as plain "TLS".
    return Utf8(version.isEmpty() ? QStringLiteral("TLS") : version);
}
