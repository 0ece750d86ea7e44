/*
 * Runs radicale as a child process for tests. The constructor draws a random password, and
 * AddAddressBook and UseSelfSignedTls prepare files in the temporary folder before Start. Start
 * writes an htpasswd file and a configuration, launches radicale and polls the loopback port until
 * a connection succeeds, trying up to three ports and reusing the earlier one first on a restart.
 * Stop terminates, then kills, and keeps what radicale wrote on standard error in the log that Log
 * returns. The folder outlives Stop, so collections and files survive a restart.
 */
#include "RadicaleServer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvtest {

namespace {

// Start tries up to this many ports before returning the reason the last try gave.
constexpr int kStartTries = 3;
// Milliseconds to wait for openssl to finish, for radicale to start and for it to accept a
// connection; the polling loop counts it in steps of 50 ms, so at most 600 polls.
constexpr int kAnswerWaitMs = 30000;

// Empty when radicale is not on the PATH; Unavailable and StartOnce both rely on that.
QString Radicale() {
    return QStandardPaths::findExecutable(QStringLiteral("radicale"));
}

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port the kernel has just found free; 0 when it would not say.
std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // Binding port 0 makes the kernel choose a free port, which getsockname then reports; the
    // socket is closed at once, so the port is free only at that moment.
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// True when anything accepts a TCP connection on the loopback port; nothing is sent, so this only
// shows that something listens there.
bool Answers(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const sockaddr_in address = Loopback(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// An existing file is truncated first; false when it cannot be opened or fewer bytes than the
// UTF-8 text were written.
bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

// "pw-" and a fresh 64-bit random number as 16 zero-padded hex digits, 19 characters in all.
CRadicaleServer::CRadicaleServer() {
    password_ = QStringLiteral("pw-%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                            QLatin1Char('0'));
}

// Stop returns at once when radicale is not running, so a server that never started is destroyed
// without waiting.
CRadicaleServer::~CRadicaleServer() {
    Stop();
}

// Only checks that the executable can be found; whether it really starts is learned in Start.
QString CRadicaleServer::Unavailable() {
    if (Radicale().isEmpty())
        return QStringLiteral("radicale is not installed (Debian package radicale)");
    return {};
}

// The collection lives at collection-root/<user>/<name> under the folder that StartOnce names as
// filesystem_folder, so radicale finds it once started; mkpath also succeeds on an existing
// folder, and the props file is then rewritten.
bool CRadicaleServer::AddAddressBook(const QString& name, const QString& displayName) {
    const QString book =
        folder_.filePath(QStringLiteral("collection-root/%1/%2").arg(User(), name));
    if (!QDir().mkpath(book))
        return false;
    // The properties radicale keeps for a collection; the tag makes it an address book.
    QString escaped = displayName;
    // Backslashes are doubled before quotes are escaped, so the backslash put before a quote is
    // not doubled again: a"b\c becomes a\"b\\c inside the JSON string.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    return WriteText(
        book + QStringLiteral("/.Radicale.props"),
        QStringLiteral("{\"D:displayname\": \"%1\", \"tag\": \"VADDRESSBOOK\"}").arg(escaped));
}

QString CRadicaleServer::UseSelfSignedTls() {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return QStringLiteral("openssl is not installed (Debian package openssl)");
    QProcess make;
    // Merged channels, so the failure text below holds openssl's errors as well as its output.
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(openssl,
               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                QStringLiteral("-keyout"), folder_.filePath(QStringLiteral("key.pem")),
                QStringLiteral("-out"), folder_.filePath(QStringLiteral("cert.pem"))});
    // A timeout, a crash or a non-zero exit all count as failure; tls_ then stays false and the
    // server would serve plain http.
    if (!make.waitForFinished(kAnswerWaitMs) || make.exitStatus() != QProcess::NormalExit ||
        make.exitCode() != 0)
        return QStringLiteral("openssl could not make a certificate: %1")
            .arg(QString::fromLocal8Bit(make.readAll()));
    tls_ = true;
    return {};
}

QString CRadicaleServer::Start() {
    if (const QString why = Unavailable(); !why.isEmpty())
        return why;
    if (!folder_.isValid())
        return QStringLiteral("no temporary folder");
    QString why;
    // The port may be taken between asking and radicale binding it: try another.
    // A restart keeps its port when it can, so that a client's addresses stay good.
    for (int attempt = 0; attempt < kStartTries; ++attempt) {
        // Only the first try of a restart reuses the earlier port; the first start and every later
        // try ask FreePort, whose 0 makes StartOnce fail and the loop go on.
        why = StartOnce(attempt == 0 && port_ != 0 ? port_ : FreePort());
        if (why.isEmpty())
            return {};
    }
    return why;
}

// port_ is set before any check, so even a failed try leaves Port and BaseUrl naming the port last
// tried, and the next Start reuses it first.
QString CRadicaleServer::StartOnce(std::uint16_t port) {
    port_ = port;
    if (port_ == 0)
        return QStringLiteral("no free loopback port");
    const QString users = folder_.filePath(QStringLiteral("users"));
    const QString config = folder_.filePath(QStringLiteral("config"));
    // One line user:password in plain text, matching htpasswd_encryption = plain; rewritten on
    // each try.
    if (!WriteText(users, User() + QLatin1Char(':') + password_ + QLatin1Char('\n')))
        return QStringLiteral("cannot write %1").arg(users);
    // No delay after a wrong password: a test tries one on purpose.
    const QString settings =
        QStringLiteral("[server]\n"
                       "hosts = 127.0.0.1:%1\n"
                       "%4"
                       "[auth]\n"
                       "type = htpasswd\n"
                       "htpasswd_filename = %2\n"
                       "htpasswd_encryption = plain\n"
                       "delay = 0\n"
                       "[rights]\n"
                       "type = owner_only\n"
                       "[storage]\n"
                       "filesystem_folder = %3\n"
                       "[web]\n"
                       "type = none\n"
                       "[logging]\n"
                       "level = warning\n")
            .arg(port_)
            .arg(users, folder_.path(),
                 tls_ ? QStringLiteral("ssl = True\ncertificate = %1\nkey = %2\n")
                            .arg(folder_.filePath(QStringLiteral("cert.pem")),
                                 folder_.filePath(QStringLiteral("key.pem")))
                      : QString());
    // QString::arg fills the lowest marker first, so port_ goes to %1 and the three strings to %2,
    // %3 and %4 in that order, though %4 comes first in the text; %4 holds the TLS lines or
    // nothing.
    if (!WriteText(config, settings))
        return QStringLiteral("cannot write %1").arg(config);

    // Standard output is thrown away and standard error stays in the pipe that Log drains, so only
    // the error channel reaches the log.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(Radicale(), {QStringLiteral("--config"), config});
    if (!process_.waitForStarted(kAnswerWaitMs))
        return QStringLiteral("cannot start radicale: %1").arg(process_.errorString());
    // Polls every 50 ms until kAnswerWaitMs has passed; the first successful connection ends the
    // wait with success.
    for (int waited = 0; waited < kAnswerWaitMs; waited += 50) {
        if (Answers(port_))
            return {};
        // Doubles as the pause between tries, and sees radicale give up.
        if (process_.waitForFinished(50))
            return QStringLiteral("radicale stopped at once: %1").arg(Log());
    }
    // A radicale that runs but never listens is stopped before the failure is returned, so no
    // process is left running for the next try.
    Stop();
    return QStringLiteral("radicale did not answer on port %1: %2").arg(port_).arg(Log());
}

// Only the process ends; port_, tls_ and the folder are kept for another Start.
void CRadicaleServer::Stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    // SIGTERM first, with ten seconds to end; only then SIGKILL.
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(10000);
    }
    // Drains the last of standard error into log_, so Log still shows it after the process is
    // gone.
    Log();
}

QUrl CRadicaleServer::BaseUrl() const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/")
                    .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(port_));
}

QUrl CRadicaleServer::AddressBookUrl(const QString& name) const {
    return BaseUrl().resolved(QUrl(QStringLiteral("%1/%2/").arg(User(), name)));
}

// Appends whatever is waiting on standard error to log_, so repeated calls lose nothing read
// earlier.
QString CRadicaleServer::Log() {
    log_ += QString::fromLocal8Bit(process_.readAllStandardError());
    return log_;
}

} // namespace orvtest
