/*
 * Carries one SMTP conversation over a non-blocking socket, optionally wrapped in TLS: a session
 * is opened with a greeting, EHLO or HELO and an optional STARTTLS upgrade, then may log in and
 * deliver mail, and is closed with QUIT. Every wait polls in short slices so the stop callback is
 * checked between them, and each wait is bounded by idleTimeout_ counted from the last progress.
 * Incoming bytes collect in received_, from whose front whole replies, multi-line ones included,
 * are cut; their code and text let later steps tell a refusal from a time-out or hang-up. Problems
 * go through Tell, which keeps them for TakeMessages and forwards them to the sink unless a stop
 * or a quiet close is in effect. Once DATA has been answered, any failure drops the connection
 * rather than saying QUIT.
 */
#include "mail/SmtpLink.h"

#include "mail/MailMessages.h"
#include "mail/Mailbox.h"
#include "mail/OutgoingMail.h"
#include "mail/SendProgress.h"
#include "mail/SmtpTls.h"
#include "store/TextCodec.h"

#include <QByteArray>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Far more than any real reply; a peer that sends more without ending its reply is
// not an SMTP server.
constexpr std::size_t kMaxReply = 64 * 1024;

// Milliseconds left of limit since the given moment, zero once it has run out, capped at
// 1,000,000; e.g. a 30 s limit with 29.4 s gone gives 600.
int PollMillis(Clock::time_point since, milliseconds limit) {
    const auto left = limit - std::chrono::duration_cast<milliseconds>(Clock::now() - since);
    if (left.count() <= 0)
        return 0;
    return int(std::min<long long>(left.count(), 1000 * 1000));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "250-" opens a continuation line; anything else ends the reply.
bool IsContinuation(std::string_view line) {
    return line.size() >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
           line[3] == '-';
}

// Reads the three leading digits as a number, so "250 OK" gives 2*100 + 5*10 + 0 = 250; a line
// that is too short or does not start with digits gives no code, which never equals an expected
// code.
std::optional<int> ReplyCode(std::string_view line) {
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]))
        return std::nullopt;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// True for any 127.x.y.z IPv4 address, for ::1, and for an IPv4-mapped IPv6 address whose IPv4
// part starts with 127; Authenticate lets a password go unencrypted only to such a peer.
bool IsLoopback(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
    }
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        if (IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr))
            return true;
        // Bytes 12 to 15 of a mapped address hold the IPv4 address, so byte 12 is its first octet.
        return IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr) && v6.sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

// Upper-cases ASCII letters only, independent of locale, so keyword comparisons are exact; every
// other byte, UTF-8 included, is left as it is.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return upper;
}

// The capabilities an EHLO reply lists, one per line after the first.
CSmtpCapabilities ParseCapabilities(std::string_view reply) {
    CSmtpCapabilities capabilities;
    // Only an accepted EHLO reply is parsed here, so having one at all means extended SMTP.
    capabilities.extended = true;
    // The first line is the server's greeting, so parsing starts after its line break; a one-line
    // reply lists no capabilities.
    std::size_t start = reply.find("\r\n");
    while (start != std::string_view::npos) {
        start += 2;
        const std::size_t end = reply.find("\r\n", start);
        const std::string_view line =
            reply.substr(start, end == std::string_view::npos ? reply.npos : end - start);
        // end may be npos; the loop test then stops after this last line, which has no trailing
        // CRLF because TakeReply cuts it off.
        start = end;
        if (line.size() < 4)
            continue;
        std::vector<std::string> words;
        // Skips the code and its separator, so "250-AUTH LOGIN PLAIN" yields AUTH, LOGIN and
        // PLAIN; runs of blanks give no empty words.
        std::size_t at = 4;
        while (at < line.size()) {
            const std::size_t blank = line.find(' ', at);
            const std::size_t stop = blank == std::string_view::npos ? line.size() : blank;
            if (stop > at)
                words.push_back(Upper(line.substr(at, stop - at)));
            at = stop + 1;
        }
        if (words.empty())
            continue;
        const std::string& keyword = words.front();
        if (keyword == "STARTTLS") {
            capabilities.startTls = true;
        } else if (keyword == "SMTPUTF8") {
            capabilities.smtpUtf8 = true;
        } else if (keyword == "AUTH" || keyword.rfind("AUTH=", 0) == 0) {
            // "AUTH=LOGIN PLAIN" is how some old servers wrote it.
            if (keyword.size() > 5)
                words.front() = keyword.substr(5);
            else
                words.erase(words.begin());
            // Each mechanism is kept once, in first-seen order, so a server listing both "AUTH
            // PLAIN" and "AUTH=PLAIN" offers PLAIN once; Authenticate chooses by its own
            // preference, not by this order.
            for (std::string& mechanism : words)
                if (std::find(capabilities.authMechanisms.begin(),
                              capabilities.authMechanisms.end(),
                              mechanism) == capabilities.authMechanisms.end())
                    capabilities.authMechanisms.push_back(std::move(mechanism));
        }
    }
    return capabilities;
}

// Every byte of a multi-byte UTF-8 sequence has the high bit set, so any such byte marks the text
// as not ASCII.
bool IsAsciiText(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// One line of base64, as SASL wants it.
std::string Base64Of(std::string_view text) {
    // toBase64 inserts no line breaks, so even long credentials stay on the single command line.
    return QByteArray(text.data(), qsizetype(text.size())).toBase64().toStdString();
}

std::string LocalHostName() {
    // One byte is held back so the name ends with a terminator even when gethostname fills the
    // buffer; an empty name, or one with a blank or control byte that could not stand as one word
    // in EHLO or HELO, falls back to localhost.
    char name[101] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0' ||
        CMailbox::HasControlByte(name) || std::string_view(name).find(' ') != std::string::npos)
        return "localhost";
    return name;
}

} // namespace

CSmtpLink::CSmtpLink() = default;

// QUIT is said only while a session is open; the socket is closed either way.
CSmtpLink::~CSmtpLink() {
    if (session_)
        CloseSession();
    CloseSocket();
}

// Hands over the messages gathered so far and leaves the list empty, so each one is taken once.
std::vector<std::string> CSmtpLink::TakeMessages() {
    std::vector<std::string> taken;
    taken.swap(messages_);
    return taken;
}

void CSmtpLink::Tell(std::string_view message) {
    // After a Cancel every failure is the Cancel's doing; after the server took the
    // mail, a failing goodbye changes nothing. Neither is worth a word.
    if (stopped_ || quiet_)
        return;
    messages_.emplace_back(message);
    if (sink_)
        sink_(messages_.back());
}

// Once the stop callback has said yes, the answer stays yes without asking it again, until
// OpenSession clears stopped_.
bool CSmtpLink::StopAsked() {
    if (!stopped_ && stop_ && stop_())
        stopped_ = true;
    return stopped_;
}

std::string CSmtpLink::Protocol() const {
    return Encrypted() ? tls_->Protocol() : std::string();
}

// Returns poll's result: positive when ready, negative with errno set on an error, and zero both
// on a stop and once idleTimeout_ since the given moment has passed; callers tell the two zero
// cases apart by stopped_.
int CSmtpLink::WaitFor(int fd, short events, Clock::time_point since) {
    // Short enough that Cancel feels immediate, long enough to cost nothing.
    constexpr int kSliceMillis = 100;
    while (true) {
        if (StopAsked())
            return 0;
        const int left = PollMillis(since, idleTimeout_);
        if (left == 0)
            return 0;
        pollfd ready{fd, events, 0};
        // With 30 s left it waits at most 100 ms, checks for a stop, and polls again, so a slow
        // peer and a Cancel are both noticed.
        const int polled = ::poll(&ready, 1, std::min(left, kSliceMillis));
        if (polled != 0)
            return polled;
    }
}

// Tries each resolved address in turn and keeps the first that connects in fd_; fd_ must be
// negative on entry, as OpenSession arranges, for the result to speak of this attempt.
bool CSmtpLink::Connect(const std::string& server, std::uint16_t port) {
    if (server.empty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // The port is given as digits, so no service-name lookup is made.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(server.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return false;
    // A name can resolve to an address we cannot reach (IPv6 without a route, say);
    // the next one may still work.
    for (const addrinfo* at = found; at; at = at->ai_next) {
        // Non-blocking from the start so the connect and every later read and write can be cut
        // short by a stop or by the idle timeout.
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                at->ai_protocol);
        if (fd < 0)
            continue;
        bool connected = ::connect(fd, at->ai_addr, at->ai_addrlen) == 0;
        // A non-blocking connect normally answers EINPROGRESS; writability then marks its end and
        // SO_ERROR tells whether it worked.
        if (!connected && errno == EINPROGRESS) {
            const auto start = Clock::now();
            int ready = 0;
            do {
                ready = WaitFor(fd, POLLOUT, start);
            } while (ready < 0 && errno == EINTR);
            int error = 0;
            socklen_t length = sizeof error;
            connected = ready > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                        error == 0;
        }
        if (connected) {
            fd_ = fd;
            sockaddr_storage peer{};
            socklen_t peerLength = sizeof peer;
            peerLoopback_ =
                ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
                IsLoopback(peer);
            break;
        }
        ::close(fd);
        // After a Cancel the remaining addresses are not tried.
        if (stopped_)
            break;
    }
    ::freeaddrinfo(found);
    return fd_ >= 0;
}

// All per-session flags are reset before connecting, so nothing from an earlier session colours
// this one's refusal or security reports.
bool CSmtpLink::OpenSession(const std::string& server, std::uint16_t port) {
    if (fd_ >= 0)
        CloseSession();
    peerClosed_ = false;
    stopped_ = false;
    accepted_ = false;
    securityFailed_ = false;
    encrypted_ = false;
    peerLoopback_ = false;
    loginRefused_ = false;
    messageRefused_ = false;
    capabilities_ = {};
    refusal_.clear();
    received_.clear();
    if (!Connect(server, port))
        return false;
    // Set before any exchange, so the failure paths below know there is a session: CloseSession
    // will say QUIT, Abandon just drops it.
    session_ = true;
    // Without a common language there is nobody to say QUIT to.
    if (security_ == SmtpSecurity::Tls && !StartEncryption(server)) {
        Abandon();
        return false;
    }
    // Waits before reading the greeting when greetingDelay_ is positive; zero skips the pause.
    if (greetingDelay_.count() > 0)
        std::this_thread::sleep_for(greetingDelay_);
    // Common failure path: a plain failure still says QUIT, but after a refusal or security
    // failure the goodbye is said quietly; refusal_ and lastReplyText_ are saved and put back
    // because the QUIT exchange overwrites both.
    const auto fail = [this] {
        // The refusal is what the user needs to see, not how the goodbye went.
        const std::string refusal = refusal_;
        const std::string reply = lastReplyText_;
        if (refusal.empty() && !securityFailed_)
            CloseSession();
        else
            CloseQuietly();
        refusal_ = refusal;
        lastReplyText_ = reply;
        return false;
    };
    if (!AwaitReply(220))
        return fail();
    // With no security and no need for extensions, HELO is used and capabilities stay empty, so
    // neither login nor SMTPUTF8 is available later.
    if (security_ == SmtpSecurity::None && !extensionsWanted_) {
        // The classic conversation, byte for byte.
        if (!SendRaw("HELO " + LocalHostName() + "\r\n") || !AwaitReply(250))
            return fail();
        return true;
    }
    if (!Hello())
        return fail();
    // Plain EHLO and implicit TLS end here; only STARTTLS goes on to upgrade.
    if (security_ != SmtpSecurity::StartTls)
        return true;
    if (!capabilities_.startTls) {
        securityFailed_ = true;
        Tell(mailtext::kNoStartTls);
        return fail();
    }
    if (!SendRaw("STARTTLS\r\n"))
        return fail();
    if (!AwaitReply(220)) {
        // Only a real reply code on a live connection counts as STARTTLS being refused; a time-out
        // or hang-up has already been told, and a Cancel stays silent.
        if (!stopped_ && lastReplyCode_ && !peerClosed_) {
            securityFailed_ = true;
            Tell(mailtext::kStartTlsRefused);
        }
        return fail();
    }
    // Whatever came after the answer was sent before the encryption, by the server
    // or by someone in between, and must not be read as if it came encrypted.
    if (!received_.empty()) {
        securityFailed_ = true;
        Tell(mailtext::kStartTlsInjected);
        Abandon();
        return false;
    }
    if (!StartEncryption(server)) {
        Abandon();
        return false;
    }
    // What the server said before the encryption counts for nothing now.
    capabilities_ = {};
    if (!Hello())
        return fail();
    return true;
}

// Replaces any earlier TLS state; the TLS side owns fd_ from the moment Start is called, so
// CloseSocket closes it through tls_ whether or not the handshake worked.
bool CSmtpLink::StartEncryption(const std::string& server) {
    tls_ = std::make_unique<CSmtpTls>();
    // The socket is the TLS side's from here on, whatever happens.
    const CSmtpTls::Io started =
        tls_->Start(fd_, server, trustedPem_, idleTimeout_, [this] { return StopAsked(); });
    if (started == CSmtpTls::Io::Done) {
        encrypted_ = true;
        return true;
    }
    // A stop seen by either side counts as a Cancel, and Tell stays silent about the failure.
    if (started == CSmtpTls::Io::Stopped || stopped_) {
        stopped_ = true;
        return false;
    }
    securityFailed_ = true;
    if (tls_->CertificateRefused())
        Tell(std::string(mailtext::kCertificateRefused) + tls_->Error() +
             std::string(mailtext::kCertificateRefusedEnd));
    else
        Tell(std::string(mailtext::kTlsFailed) +
             (started == CSmtpTls::Io::TimedOut ? std::string("the server did not answer")
                                                : tls_->Error()) +
             std::string(mailtext::kTlsFailedEnd));
    return false;
}

// Tries EHLO and, only on a 5xx refusal over a live connection, falls back to HELO, which leaves
// the session without extensions.
bool CSmtpLink::Hello() {
    const std::string host = LocalHostName();
    if (!SendRaw("EHLO " + host + "\r\n"))
        return false;
    if (AwaitReply(250)) {
        // lastReply_ holds the whole multi-line reply just accepted, capability lines included.
        capabilities_ = ParseCapabilities(lastReply_);
        return true;
    }
    // A server that does not know EHLO refuses it with a 5xx; it may still take HELO.
    if (stopped_ || peerClosed_ || !lastReplyCode_ || *lastReplyCode_ < 500)
        return false;
    if (!SendRaw("HELO " + host + "\r\n") || !AwaitReply(250))
        return false;
    capabilities_ = {};
    // The EHLO refusal is cleared because HELO succeeded, so it is not later read as the session's
    // refusal.
    refusal_.clear();
    return true;
}

bool CSmtpLink::Authenticate(const std::string& user, const std::string& password) {
    loginRefused_ = false;
    if (!session_ || fd_ < 0) {
        Tell(mailtext::kNotConnected);
        return false;
    }
    // A password goes out in clear only to a loopback peer; anywhere else the link must already be
    // encrypted.
    if (!Encrypted() && !peerLoopback_) {
        securityFailed_ = true;
        Tell(mailtext::kLoginUnencrypted);
        return false;
    }
    const auto& offered = capabilities_.authMechanisms;
    const auto offers = [&offered](std::string_view mechanism) {
        return std::find(offered.begin(), offered.end(), mechanism) != offered.end();
    };
    if (offered.empty()) {
        Tell(mailtext::kNoLoginOffered);
        return false;
    }
    // A refusal is a whole reply with another code; a time-out or hang-up is not.
    const auto await = [this](int expected) {
        if (AwaitReply(expected))
            return true;
        // refusal_ equals lastReplyText_ only when AwaitReply took a whole reply with another
        // code; FailReply sets lastReplyText_ alone and refusal_ was cleared below, so a time-out
        // or hang-up leaves loginRefused_ false.
        loginRefused_ = !stopped_ && !refusal_.empty() && refusal_ == lastReplyText_;
        return false;
    };
    refusal_.clear();
    // PLAIN is preferred when offered: one command carries NUL, user, NUL and password, so user
    // "a" with password "b" encodes the four bytes \0 a \0 b.
    if (offers("PLAIN")) {
        std::string token;
        token += '\0';
        token += user;
        token += '\0';
        token += password;
        return SendRaw("AUTH PLAIN " + Base64Of(token) + "\r\n") && await(235);
    }
    if (offers("LOGIN")) {
        // LOGIN answers two 334 prompts, the user first and then the password, each base64 on its
        // own line.
        return SendRaw("AUTH LOGIN\r\n") && await(334) && SendRaw(Base64Of(user) + "\r\n") &&
               await(334) && SendRaw(Base64Of(password) + "\r\n") && await(235);
    }
    std::string list;
    for (const std::string& mechanism : offered)
        list += (list.empty() ? "" : " ") + VisibleText(mechanism);
    Tell(std::string(mailtext::kNoKnownLogin) + list + std::string(mailtext::kNoKnownLoginEnd));
    return false;
}

// Clears messageRefused_ first, then drops any transaction in progress so the next delivery starts
// clean.
bool CSmtpLink::Reset() {
    messageRefused_ = false;
    if (!session_ || fd_ < 0)
        return false;
    return SendRaw("RSET\r\n") && AwaitReply(250);
}

// Writes everything or says why not; without TLS the idle timeout restarts whenever some bytes go
// out, so a slow but moving upload is not cut off.
CSmtpLink::IoResult CSmtpLink::WriteAll(std::string_view data) {
    if (tls_) {
        switch (tls_->Write(data, idleTimeout_, [this] { return StopAsked(); })) {
        case CSmtpTls::Io::Done:
            return IoResult::Done;
        case CSmtpTls::Io::TimedOut:
            return IoResult::TimedOut;
        case CSmtpTls::Io::Stopped:
            stopped_ = true;
            return IoResult::Failed;
        case CSmtpTls::Io::Closed:
            peerClosed_ = true;
            return IoResult::Failed;
        case CSmtpTls::Io::Failed:
            break;
        }
        return IoResult::Failed;
    }
    auto lastProgress = Clock::now();
    while (!data.empty()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, so the loss comes back here as an
        // error.
        const ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data.remove_prefix(std::size_t(sent));
            lastProgress = Clock::now();
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The server is not taking our data; that counts as silence too.
            const int ready = WaitFor(fd_, POLLOUT, lastProgress);
            // A stop is checked before the zero result, since WaitFor also returns zero on a stop.
            if (stopped_)
                return IoResult::Failed;
            if (ready == 0)
                return IoResult::TimedOut;
            if (ready < 0 && errno != EINTR)
                return IoResult::Failed;
            continue;
        }
        return IoResult::Failed;
    }
    return IoResult::Done;
}

// Turns a write result into a user message: a time-out and any other failure each have their own,
// and Tell drops either after a Cancel.
bool CSmtpLink::WriteChunk(std::string_view chunk) {
    switch (WriteAll(chunk)) {
    case IoResult::Done:
        return true;
    case IoResult::TimedOut:
        Tell(mailtext::kTimedOut);
        return false;
    case IoResult::Failed:
        break;
    }
    Tell(mailtext::kSocketError);
    return false;
}

// Callers report only after writing at least one chunk of a non-empty total, so total is never
// zero; e.g. 24,576 of 65,536 bytes gives 37.5, a bar at 37 and a status of "38%".
bool CSmtpLink::ReportProgress(std::size_t written, std::size_t total, CSendProgress& progress) {
    const double percent = double(written) / double(total) * 100.0;
    progress.SetPosition(int(percent));
    char status[64];
    std::snprintf(status, sizeof status, "Sending Attachments: %.0f%%", percent);
    progress.SetStatus(status);
    return progress.KeepGoing();
}

// Sends in chunks of at most kChunkSize; with progress given, each chunk is reported, and a Cancel
// stops the writing but still returns true, leaving the caller to check KeepGoing and drop the
// connection.
bool CSmtpLink::SendRaw(std::string_view data, CSendProgress* progress) {
    if (fd_ < 0) {
        Tell(mailtext::kSocketError);
        return false;
    }
    const std::size_t total = data.size();
    std::size_t written = 0;
    while (written < total) {
        const std::size_t chunk = std::min(kChunkSize, total - written);
        if (!WriteChunk(data.substr(written, chunk)))
            return false;
        written += chunk;
        if (progress && !ReportProgress(written, total, *progress))
            return true;
    }
    return true;
}

// The same chunks and reports as SendRaw gives the whole text, but the text is
// read from the attachment only as it is written.
bool CSmtpLink::SendAttachment(CEncodedAttachment& attachment, CSendProgress& progress) {
    const std::size_t total = attachment.EncodedLength();
    std::size_t written = 0;
    while (written < total) {
        std::string_view chunk;
        // An attachment that cannot be read, or runs dry before its announced length, is reported
        // by its path; the half-sent message is then abandoned by the caller.
        if (!attachment.NextEncoded(kChunkSize, chunk) || chunk.empty()) {
            Tell(std::string(mailtext::kAttachmentUnreadable) + "\"" +
                 VisibleText(attachment.Path()) + "\"" +
                 std::string(mailtext::kAttachmentUnreadableEnd));
            return false;
        }
        if (!WriteChunk(chunk))
            return false;
        written += chunk.size();
        if (!ReportProgress(written, total, progress))
            return true;
    }
    return true;
}

// A reply is complete only once a line that is not a continuation has arrived; it is then cut from
// the front of received_ without its final CRLF, bytes after it stay for the next reply, and an
// incomplete reply gives nothing.
std::optional<std::string> CSmtpLink::TakeReply() {
    std::size_t lineStart = 0;
    while (true) {
        const std::size_t end = received_.find("\r\n", lineStart);
        if (end == std::string::npos)
            return std::nullopt;
        const std::string_view line(received_.data() + lineStart, end - lineStart);
        if (!IsContinuation(line)) {
            // The code comes from the final line, which carries the code of the whole reply.
            lastReplyCode_ = ReplyCode(line);
            std::string reply = received_.substr(0, end);
            received_.erase(0, end + 2);
            lastReply_ = reply;
            return reply;
        }
        lineStart = end + 2;
    }
}

// Keeps the partial data as lastReplyText_ for later inspection and empties the buffer; an empty
// message tells the user nothing.
bool CSmtpLink::FailReply(std::string_view message) {
    lastReplyText_ = received_;
    received_.clear();
    if (!message.empty())
        Tell(message);
    return false;
}

// Reads until a whole reply is buffered and returns true only if its code is the expected one; any
// other code is kept as both lastReplyText_ and refusal_, which is how callers spot a refusal. The
// idle timeout counts from the last arrival.
bool CSmtpLink::AwaitReply(int expected) {
    if (fd_ < 0) {
        lastReplyText_.clear();
        return false;
    }
    auto lastArrival = Clock::now();
    while (true) {
        if (auto reply = TakeReply()) {
            if (lastReplyCode_ == expected)
                return true;
            lastReplyText_ = std::move(*reply);
            refusal_ = lastReplyText_;
            return false;
        }
        // Checked only while no complete reply is buffered, so an endless reply stops once it
        // passes kMaxReply bytes.
        if (received_.size() > kMaxReply)
            return FailReply(mailtext::kReplyTooLong);
        // A hang-up is reported only when no whole reply is left, so a final reply sent just
        // before closing is still read.
        if (peerClosed_)
            return FailReply(mailtext::kPeerClosed);
        if (tls_) {
            switch (
                tls_->Read(received_, lastArrival, idleTimeout_, [this] { return StopAsked(); })) {
            case CSmtpTls::Io::Done:
                lastArrival = Clock::now();
                continue;
            case CSmtpTls::Io::Closed:
                // Loops back so data already buffered is parsed before the hang-up is reported.
                peerClosed_ = true;
                continue;
            case CSmtpTls::Io::Stopped:
                stopped_ = true;
                return FailReply({});
            case CSmtpTls::Io::TimedOut:
                return FailReply(mailtext::kTimedOut);
            case CSmtpTls::Io::Failed:
                break;
            }
            return FailReply({});
        }
        const int polled = WaitFor(fd_, POLLIN, lastArrival);
        if (stopped_)
            return FailReply({});
        if (polled == 0)
            return FailReply(mailtext::kTimedOut);
        if (polled < 0 && errno != EINTR)
            return FailReply({});
        // An interrupted poll just tries again, keeping lastArrival.
        if (polled < 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            if (errno == ECONNRESET) {
                peerClosed_ = true;
                continue;
            }
            return FailReply({});
        }
        if (got == 0) {
            peerClosed_ = true;
            continue;
        }
        received_.append(buffer, std::size_t(got));
        lastArrival = Clock::now();
    }
}

// Needs an open session and a mail with no wire problem; sends MAIL FROM, one RCPT TO per envelope
// address and DATA, each awaiting its reply, before the text.
bool CSmtpLink::Deliver(COutgoingMail& mail, CSendProgress& progress) {
    messageRefused_ = false;
    accepted_ = false;
    refusal_.clear();
    if (!session_ || fd_ < 0) {
        Tell(mailtext::kNotConnected);
        return false;
    }
    if (const auto problem = mail.FindWireProblem()) {
        Tell(*problem);
        return false;
    }
    // The envelope: To and Cc as the header shows them, then the hidden recipients.
    std::vector<const CMailbox*> envelope;
    for (std::size_t i = 0; i < mail.RecipientCount(); ++i)
        envelope.push_back(&mail.Recipient(i));
    for (std::size_t i = 0; i < mail.BccCount(); ++i)
        envelope.push_back(&mail.Bcc(i));
    // An address beyond ASCII needs a server that takes it (SMTPUTF8); without one
    // the mail cannot go to it, and the user is told which address that is.
    bool utf8 = !IsAsciiText(mail.From().Address);
    std::string wide = utf8 ? mail.From().Address : std::string();
    for (const CMailbox* box : envelope)
        if (!IsAsciiText(box->Address)) {
            if (wide.empty())
                wide = box->Address;
            utf8 = true;
        }
    if (utf8 && !capabilities_.smtpUtf8) {
        messageRefused_ = true;
        Tell(std::string(mailtext::kNeedsSmtpUtf8) + "\"" + VisibleText(wide) + "\"" +
             std::string(mailtext::kNeedsSmtpUtf8End));
        return false;
    }
    // The SMTPUTF8 parameter is added only when some address needs it.
    if (!SendRaw("MAIL FROM:<" + mail.From().Address + ">" + (utf8 ? " SMTPUTF8" : "") + "\r\n")) {
        Tell(mailtext::kFailedMail);
        return false;
    }
    if (!AwaitReply(250)) {
        Tell(mailtext::kFailedMailReply);
        return false;
    }
    for (const CMailbox* box : envelope) {
        if (!SendRaw("RCPT TO:<" + box->Address + ">\r\n")) {
            Tell(mailtext::kFailedRcptWrite);
            return false;
        }
        if (!AwaitReply(250)) {
            // Refused (not a time-out or hang-up): this message cannot go, another may.
            messageRefused_ =
                !stopped_ && !peerClosed_ && !refusal_.empty() && refusal_ == lastReplyText_;
            Tell(mailtext::kFailedRcpt);
            return false;
        }
    }
    if (!SendRaw("DATA\r\n") || !AwaitReply(354))
        return false;
    // From here on the server takes every line as message text: after a failure a
    // QUIT would only become part of it, so the connection is dropped instead and
    // the server throws the unfinished message away. That holds for an exception
    // (memory running out) too, or the link's destructor would say QUIT.
    try {
        return WriteMessageText(mail, progress);
    } catch (...) {
        Abandon();
        throw;
    }
}

// Writes header, body, attachments and the end-of-data line after DATA was accepted; every failure
// in here drops the connection through failInData.
bool CSmtpLink::WriteMessageText(COutgoingMail& mail, CSendProgress& progress) {
    const auto failInData = [this](std::string_view message) {
        if (!message.empty())
            Tell(message);
        Abandon();
        return false;
    };
    // With attachments the body goes out as the first part, and the same boundary text closes the
    // parts at the end.
    const bool multipart = mail.AttachmentCount() > 0;
    if (!SendRaw(mail.BuildHeaderBlock()))
        return failInData(mailtext::kFailedHeader);
    if (multipart && !SendRaw("\r\n--#BOUNDARY#\r\n"
                              "Content-Type: text/plain; charset=" +
                              mail.BodyCharset() +
                              "\r\n"
                              "Content-Transfer-Encoding: quoted-printable\r\n\r\n"))
        return failInData(mailtext::kFailedBodyHeader);
    if (!SendRaw(mail.BodyWireForm()))
        return failInData(mailtext::kFailedHeader);
    for (std::size_t i = 0; i < mail.AttachmentCount(); ++i) {
        CEncodedAttachment& attachment = mail.Attachment(i);
        const std::string partHeader = mail.AttachmentPartHeader(i);
        if (!SendRaw(partHeader) || !SendAttachment(attachment, progress))
            return failInData({});
        // Each attachment is released once written, before the next one is read.
        attachment.Release();
        if (!progress.KeepGoing())
            break;
    }
    if (!progress.KeepGoing()) {
        // Cancelled: without the end-of-data line the server never delivers it.
        Abandon();
        return true;
    }
    if (multipart && !SendRaw("\r\n--#BOUNDARY#--"))
        return failInData({});
    if (!SendRaw("\r\n.\r\n"))
        return failInData({});
    // Once the end of the data is out, the server decides: a Cancel now could only
    // hide whether the mail went, so the wait for its answer is not cut short.
    auto stop = std::move(stop_);
    // A moved-from std::function need not be empty, so stop_ is cleared explicitly; StopAsked then
    // never asks during this wait.
    stop_ = nullptr;
    const bool accepted = AwaitReply(250);
    stop_ = std::move(stop);
    if (!accepted) {
        Tell(mailtext::kFailedEndOfData);
        return false;
    }
    // accepted_ records that the server took the mail; a failing QUIT afterwards does not change
    // it.
    accepted_ = true;
    return true;
}

// Says QUIT and waits for 221 only if the peer is still there; returns whether the goodbye was
// acknowledged and closes the socket in every case.
bool CSmtpLink::CloseSession() {
    bool acknowledged = false;
    if (session_) {
        // A peer that has hung up cannot hear QUIT; asking would only wait.
        if (!peerClosed_ && fd_ >= 0) {
            SendRaw("QUIT\r\n");
            acknowledged = AwaitReply(221);
        }
        session_ = false;
    }
    CloseSocket();
    return acknowledged;
}

// Like CloseSession, but any failure during the goodbye is kept out of the messages.
void CSmtpLink::CloseQuietly() {
    quiet_ = true;
    CloseSession();
    quiet_ = false;
}

// Drops the connection without QUIT, for moments when a QUIT could not be understood or would
// become part of the message text.
void CSmtpLink::Abandon() {
    session_ = false;
    CloseSocket();
}

void CSmtpLink::CloseSocket() {
    if (tls_) {
        // The socket is the TLS side's: it closes it.
        tls_->Close();
        tls_.reset();
    } else if (fd_ >= 0) {
        ::close(fd_);
    }
    // With fd_ negative and the buffer empty, every later write, read or delivery on this link
    // fails at once.
    fd_ = -1;
    encrypted_ = false;
    received_.clear();
}
