#pragma once

#include "mail/SmtpLink.h"

#include <QStringList>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

class CSendProgress;

// One message as the sending window hands it to its thread: copies, so the thread
// shares nothing with the compose window.
struct CSendRequest {
    std::string server; // blanks around it are not part of the name
    std::uint16_t port = CSmtpLink::kDefaultPort;
    std::string from; // Name <address>, or a bare address
    std::string to;   // comma-separated list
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
SendOutcome
RunSendJob(const CSendRequest& request, CSendProgress& progress, const CTellUser& tell,
           std::chrono::milliseconds greetingDelay = CSmtpLink::kDefaultGreetingDelay) noexcept;
