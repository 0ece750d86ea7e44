#pragma once

#include "mail/SmtpLink.h"
#include "mail/SmtpSecurity.h"

#include <QStringList>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

class CSendProgress;

namespace platform {
class SecretStore;
}

// One message, or one each to several recipients, as the sending window hands it to
// its thread: copies, so the thread shares nothing with the compose window.
struct CSendRequest {
    std::string server; // blanks around it are not part of the name
    std::uint16_t port = CSmtpLink::kDefaultPort;
    SmtpSecurity security = SmtpSecurity::None;
    // The user name to log in with; empty: no login. The password is read from the
    // keyring by the sending thread, under SmtpSecretKey(login, server).
    std::string login;
    // Certificates (PEM) trusted instead of the system's store: only tests set this.
    std::string trustedCertificates;
    std::string from; // Name <address>, or a bare address
    std::string to;   // comma-separated list
    std::string bcc;  // comma-separated list, in the envelope only
    // One by one: when not empty, one message to each of these To texts, over one
    // connection, instead of the one to to and bcc. A recipient the server refuses
    // is left out and the others still get theirs.
    std::vector<std::string> eachTo;
    std::string subject;
    std::string body;
    QStringList attachments;       // full paths
    std::string charset = "utf-8"; // what the texts' bytes are, named as MIME names it;
                                   // the compose window always sends UTF-8
    std::time_t date = 0;          // when the user sent it
    long utcOffset = 0;            // of the user's zone then, in seconds east of UTC
};

// How one delivery ended: the server took the mail, it failed (the user was told
// why), or the user cancelled it before the server took it.
enum class SendOutcome { Sent, Failed, Cancelled };

// A message of a one-by-one send that did not go, and why, in words for the user.
struct CNotSent {
    std::string to;
    std::string reason;
};

// How a send ended. One by one: Sent when every message went; the ones that did not
// are listed (not told one by one), unless the send failed as a whole (connecting,
// logging in), which is told.
struct CSendResult {
    SendOutcome outcome = SendOutcome::Failed;
    std::size_t sent = 0;
    std::vector<CNotSent> notSent;
};

// Shows the user one message and returns once it has been read.
using CTellUser = std::function<void(const std::string&)>;

// The whole delivery of one message, for the sending thread: builds the mail, reads
// the attachments, refuses what must not reach the wire before connecting, then
// connects, delivers and says goodbye, reporting progress and telling the user of
// every failure, with the server's own reply under the message when it refused.
// Once the server has taken the mail it counts as sent, whatever the goodbye does
// and whenever Cancel is pressed. Never throws, so it can be the top of the sending
// thread: an exception (memory running out, above all) fails the send with a
// message to the user.
//
// A login's password is read from secrets (on this thread: the keyring may first
// ask the user to unlock it); without secrets a login cannot be made.
CSendResult
SendMail(const CSendRequest& request, CSendProgress& progress, const CTellUser& tell,
         platform::SecretStore* secrets,
         std::chrono::milliseconds greetingDelay = CSmtpLink::kDefaultGreetingDelay) noexcept;

// SendMail without a keyring, for the outcome alone.
SendOutcome
RunSendJob(const CSendRequest& request, CSendProgress& progress, const CTellUser& tell,
           std::chrono::milliseconds greetingDelay = CSmtpLink::kDefaultGreetingDelay) noexcept;
