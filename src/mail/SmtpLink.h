#pragma once

#include "mail/SmtpSecurity.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CEncodedAttachment;
class COutgoingMail;
class CSendProgress;
class CSmtpTls;

// What the server said it can do in its answer to EHLO.
struct CSmtpCapabilities {
    bool extended = false; // it answered EHLO (not only HELO)
    bool startTls = false;
    bool smtpUtf8 = false;
    // The login mechanisms it offers, upper case ("PLAIN", "LOGIN"); empty: no AUTH.
    std::vector<std::string> authMechanisms;
};

// One SMTP connection carrying one message or several. With no security and no
// extensions wanted it is the classic conversation: plain, HELO, no login. With
// STARTTLS or TLS it says EHLO, encrypts (checking the server's certificate and
// name) and may log in (AUTH PLAIN or LOGIN). Everything blocks, so it belongs on
// the sending thread, never on the user-interface thread.
//
// Failures come back as false. What the user is to be told is collected, in the
// order it arose, in Messages() (and handed to the message sink at once, when one
// is set); the server's last unexpected reply is LastReplyText().
//
// Use: check the mail with COutgoingMail::FindWireProblem, then OpenSession,
// Deliver, and CloseSession unless the user cancelled.
class CSmtpLink {
public:
    static constexpr std::uint16_t kDefaultPort = 25;
    static constexpr std::chrono::milliseconds kDefaultIdleTimeout{20000};
    static constexpr std::chrono::milliseconds kDefaultGreetingDelay{1000};
    static constexpr std::size_t kChunkSize = 2048;

    CSmtpLink();
    // Says QUIT first when a session is still open.
    ~CSmtpLink();
    CSmtpLink(const CSmtpLink&) = delete;
    CSmtpLink& operator=(const CSmtpLink&) = delete;

    // How long the server may stay silent (or not take our data) before we give up.
    void SetIdleTimeout(std::chrono::milliseconds timeout) { idleTimeout_ = timeout; }
    std::chrono::milliseconds IdleTimeout() const { return idleTimeout_; }
    // The pause between connecting and reading the greeting.
    void SetGreetingDelay(std::chrono::milliseconds delay) { greetingDelay_ = delay; }
    // Called with every message as it arises, on the calling thread.
    void SetMessageSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
    // Asked again and again while waiting on the server: once it says stop, the wait
    // ends at once, so Cancel need not outlast a silent server, and no failure that
    // follows is told (it is the Cancel's doing). The wait for the answer to the end
    // of the data is the exception: that answer says whether the mail went.
    void SetStopCheck(std::function<bool()> stop) { stop_ = std::move(stop); }
    // True once a wait ended because the stop check said so.
    bool Stopped() const { return stopped_; }

    // How the connection is protected; none unless set.
    void SetSecurity(SmtpSecurity security) { security_ = security; }
    // Says EHLO even without security (for a login or an address beyond ASCII),
    // where the classic conversation says HELO.
    void SetExtensionsWanted(bool wanted) { extensionsWanted_ = wanted; }
    // The certificates (PEM) trusted instead of the system's store. Only tests set
    // this, to trust a CA of their own; nothing ever makes a certificate error
    // pass.
    void SetTrustedCertificates(std::string pem) { trustedPem_ = std::move(pem); }

    // Connects (host name or numeric address), encrypts from the start with TLS,
    // reads the greeting and says HELO, or EHLO and, with STARTTLS, encrypts and says
    // EHLO again. A server that offers no STARTTLS when it is asked for, or whose
    // certificate does not hold, ends the session before anything else is said.
    bool OpenSession(const std::string& server, std::uint16_t port = kDefaultPort);
    // True when the session failed over its security (no STARTTLS, a refused
    // certificate, no encryption): the user has been told exactly why.
    bool SecurityFailed() const { return securityFailed_; }
    bool Encrypted() const { return tls_ != nullptr && encrypted_; }
    // "TLS 1.3" while encrypted.
    std::string Protocol() const;
    // True when the connection goes to this computer (127.0.0.0/8 or ::1).
    bool PeerIsLoopback() const { return peerLoopback_; }
    const CSmtpCapabilities& Capabilities() const { return capabilities_; }

    // Logs in with AUTH PLAIN, or LOGIN when the server offers only that. Never
    // over a connection that is not encrypted, unless it goes to this computer.
    // False when the server refused the login (LoginRefused; RefusalText holds its
    // reply) or could not be asked (told).
    bool Authenticate(const std::string& user, const std::string& password);
    bool LoginRefused() const { return loginRefused_; }

    // RSET: forgets a message begun, so the session can carry the next one.
    bool Reset();
    // MAIL FROM, RCPT TO, DATA and the message. A message whose addresses, names,
    // subject or attachment names hold control bytes is refused before anything is
    // written. When the user cancels during the data the connection is dropped
    // without the end-of-data line, so the server discards the message; that returns
    // true without MessageAccepted, and the session is over (CloseSession has
    // nothing to say). A failure in the middle of the data drops the connection the
    // same way.
    bool Deliver(COutgoingMail& mail, CSendProgress& progress);
    // QUIT and close; the socket is closed in every case. False when there was no
    // session or the server did not acknowledge.
    bool CloseSession();
    // CloseSession that tells nothing, for when the server has taken the mail: a
    // goodbye that fails then (a refusal, a hang-up, silence) changes nothing.
    void CloseQuietly();
    // True once the server answered 250 to the end of the data: the mail is its.
    bool MessageAccepted() const { return accepted_; }
    // True when the last Deliver failed over this message alone (a recipient the
    // server refused, an address it cannot take) before any of its text was sent:
    // after Reset the session can carry another message.
    bool MessageRefused() const { return messageRefused_; }

    // Writes in chunks of kChunkSize. With a progress, reports after each chunk and
    // stops early (still true) once the user has cancelled.
    bool SendRaw(std::string_view data, CSendProgress* progress = nullptr);
    // Reads one whole reply (continuation lines and all, however the bytes arrive)
    // and compares the code of its last line.
    bool AwaitReply(int expected);

    bool InSession() const { return session_; }
    // The full text of the last reply that did not match, broke off or timed out.
    const std::string& LastReplyText() const { return lastReplyText_; }
    // The last whole reply that refused what we asked (every line of it, CR LF
    // between), kept through the goodbye; empty when the server refused nothing.
    const std::string& RefusalText() const { return refusal_; }
    // The code of the last complete reply; nothing when it had none.
    std::optional<int> LastReplyCode() const { return lastReplyCode_; }

    const std::vector<std::string>& Messages() const { return messages_; }
    std::vector<std::string> TakeMessages();

private:
    enum class IoResult { Done, TimedOut, Failed };

    // Everything after DATA: the header block, the text part and the attachments.
    bool WriteMessageText(COutgoingMail& mail, CSendProgress& progress);
    // One chunk written whole; a failure is told.
    bool WriteChunk(std::string_view chunk);
    // The bar and status for written of total bytes; false once the user cancelled.
    bool ReportProgress(std::size_t written, std::size_t total, CSendProgress& progress);
    // The attachment's encoded text, read as it is written, in chunks as SendRaw
    // writes them; a file that fails to be read is told.
    bool SendAttachment(CEncodedAttachment& attachment, CSendProgress& progress);

    bool Connect(const std::string& server, std::uint16_t port);
    // TLS over the connected socket, as the client of server.
    bool StartEncryption(const std::string& server);
    // EHLO, or HELO when the server does not know EHLO; notes the capabilities.
    bool Hello();
    // True (and stopped) once the stop check has said so.
    bool StopAsked();
    // poll() for events on fd until the idle limit, counted from since, has passed,
    // in short slices so that a stop is noticed: above 0 ready, 0 timed out or
    // stopped (Stopped() tells), below 0 an error.
    int WaitFor(int fd, short events, std::chrono::steady_clock::time_point since);
    IoResult WriteAll(std::string_view data);
    // A whole reply from the front of the receive buffer, without its last CR LF.
    std::optional<std::string> TakeReply();
    bool FailReply(std::string_view message);
    // Drops the connection without a word.
    void Abandon();
    void CloseSocket();
    void Tell(std::string_view message);

    int fd_ = -1;
    // Once the connection is encrypted, the socket belongs to this.
    std::unique_ptr<CSmtpTls> tls_;
    bool encrypted_ = false;
    SmtpSecurity security_ = SmtpSecurity::None;
    bool extensionsWanted_ = false;
    std::string trustedPem_;
    bool securityFailed_ = false;
    bool peerLoopback_ = false;
    CSmtpCapabilities capabilities_;
    // The last complete reply, whatever its code.
    std::string lastReply_;
    bool loginRefused_ = false;
    bool messageRefused_ = false;
    bool session_ = false;
    bool peerClosed_ = false;
    std::string received_;
    std::string lastReplyText_;
    std::string refusal_;
    bool accepted_ = false;
    bool quiet_ = false;
    std::optional<int> lastReplyCode_;
    std::chrono::milliseconds idleTimeout_ = kDefaultIdleTimeout;
    std::chrono::milliseconds greetingDelay_ = kDefaultGreetingDelay;
    std::vector<std::string> messages_;
    std::function<void(const std::string&)> sink_;
    std::function<bool()> stop_;
    bool stopped_ = false;
};
