#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The encrypted side of an SMTP connection: TLS over a socket that is already
// connected (from the start, or after STARTTLS), through QSslSocket and the system's
// OpenSSL. The server's certificate is checked against the trust store and its name
// against the server's name as the user gave it; a certificate that fails either
// check ends the connection, and nothing can tell it to carry on.
//
// Everything blocks, in short slices, so that it belongs on the sending thread and a
// stop (the user's Cancel) is noticed within a tenth of a second.
class CSmtpTls {
public:
    enum class Io { Done, TimedOut, Stopped, Closed, Failed };
    using Clock = std::chrono::steady_clock;
    // Asked again and again while waiting: true ends the wait with Stopped.
    using StopCheck = std::function<bool()>;

    CSmtpTls();
    ~CSmtpTls();
    CSmtpTls(const CSmtpTls&) = delete;
    CSmtpTls& operator=(const CSmtpTls&) = delete;

    // Takes over the connected socket fd (and closes it in the end, whatever
    // happens) and makes the encrypted connection as the client of peerName. The
    // certificates in trustedPem, when there are any, are the only ones trusted
    // instead of the system's store: that is for tests, which make a CA of their own.
    // After Failed, Error() says why and CertificateRefused() whether it was the
    // certificate.
    Io Start(int fd, const std::string& peerName, const std::string& trustedPem,
             std::chrono::milliseconds idle, const StopCheck& stop);
    // Writes all of data, waiting while the server does not take it; the idle time
    // counts from the last byte it took.
    Io Write(std::string_view data, std::chrono::milliseconds idle, const StopCheck& stop);
    // Appends to into what has arrived, waiting for something until idle has passed
    // since since. Closed once the server has hung up and nothing is left to read.
    Io Read(std::string& into, Clock::time_point since, std::chrono::milliseconds idle,
            const StopCheck& stop);
    // Ends the connection and closes the socket.
    void Close();

    // Why the last Failed failed, in words for the user.
    const std::string& Error() const { return error_; }
    bool CertificateRefused() const { return certificateRefused_; }
    // The protocol in use ("TLS 1.3"), for the status line.
    std::string Protocol() const;

private:
    struct Socket;
    std::unique_ptr<Socket> socket_;
    std::string error_;
    bool certificateRefused_ = false;
};
