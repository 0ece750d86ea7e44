#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdint>

namespace orvtest {

// A real CardDAV server for the tests: Debian's radicale on a free loopback port,
// with its own temporary storage folder, configuration and one user (htpasswd,
// plain), started by Start and stopped by Stop or the destructor. Several tests can
// run at once: each asks the kernel for an unused port first.
class CRadicaleServer {
public:
    CRadicaleServer();
    ~CRadicaleServer();
    CRadicaleServer(const CRadicaleServer&) = delete;
    CRadicaleServer& operator=(const CRadicaleServer&) = delete;

    // Why radicale cannot be run here, or empty when it can.
    static QString Unavailable();

    // An address book of the user's, made in the storage folder the way radicale
    // keeps one, so that a test of a client need not make it with that client.
    // Before Start. false when the folder could not be made.
    bool AddAddressBook(const QString& name, const QString& displayName);

    // Serves https with a certificate of its own, made with openssl and signed by no
    // one, so a client that checks certificates must refuse it. Before Start; empty
    // when done, otherwise why not.
    QString UseSelfSignedTls();

    // Empty once the server answers; otherwise why not, with what it said.
    QString Start();
    // Stops the server; its storage stays for another Start, which takes the same
    // port again unless another program took it meanwhile.
    void Stop();
    bool IsRunning() const { return process_.state() != QProcess::NotRunning; }

    QString User() const { return QStringLiteral("tester"); }
    // Made up for each server, so a test can look for it where it must not be.
    QString Password() const { return password_; }
    std::uint16_t Port() const { return port_; }
    // http://127.0.0.1:port/, or https:// with UseSelfSignedTls.
    QUrl BaseUrl() const;
    // The address of an address book of the user's, with its trailing slash.
    QUrl AddressBookUrl(const QString& name) const;
    // What the server wrote on its standard error so far.
    QString Log();

private:
    QString StartOnce(std::uint16_t port);

    QTemporaryDir folder_;
    QProcess process_;
    QString password_;
    QString log_;
    std::uint16_t port_ = 0;
    bool tls_ = false;
};

} // namespace orvtest
