#include "mail/SendJob.h"

#include "mail/ComposePlan.h"
#include "mail/ComposeTexts.h"
#include "mail/Mailbox.h"
#include "mail/OutgoingMail.h"
#include "mail/SendProgress.h"

#include <exception>
#include <memory>
#include <new>

namespace {

std::string Text(std::string_view text) {
    return std::string(text);
}

// The message with the server's reply under it, so the user can act on its reason.
std::string WithServerReply(std::string_view message, const std::string& reply) {
    if (reply.empty())
        return std::string(message);
    std::string text = std::string(message) + std::string(composetext::kServerSaid);
    // The reply's lines as lines of the box; any other control byte spelled out.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = reply.find("\r\n", start);
        text += VisibleText(std::string_view(reply).substr(start, end - start));
        if (end == std::string::npos)
            break;
        text += '\n';
        start = end + 2;
    }
    return text;
}

std::string TrimmedServer(std::string_view server) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!server.empty() && blank(server.front()))
        server.remove_prefix(1);
    while (!server.empty() && blank(server.back()))
        server.remove_suffix(1);
    return std::string(server);
}

// The link is a local: it is gone (having said QUIT, if it still could) when this
// returns, so nothing is told after the caller reports the end.
SendOutcome SendOnce(const CSendRequest& request, CSendProgress& progress, const CTellUser& tell,
                     std::chrono::milliseconds greetingDelay) {
    progress.SetPosition(0);
    progress.SetStatus({});

    COutgoingMail mail;
    mail.SetFrom(ParseSender(request.from));
    std::string listError;
    if (!mail.AddRecipientsFromList(request.to, &listError)) {
        // Sending to only some of the recipients the user meant would go unnoticed.
        tell(listError);
        return SendOutcome::Failed;
    }
    mail.SetSubject(request.subject);
    mail.SetBody(request.body);
    mail.SetCharset(request.charset);
    mail.SetDate(request.date, request.utcOffset);
    progress.SetPosition(32);

    for (const QString& path : request.attachments) {
        auto attachment = std::make_unique<CEncodedAttachment>();
        if (!attachment->LoadFromFile(path)) {
            tell(Text(composetext::kFileCannotBeOpened) + Text(composetext::kTheFile) + "\"" +
                 VisibleText(attachment->Path()) + "\"");
            return SendOutcome::Failed;
        }
        mail.AddAttachment(std::move(attachment));
    }
    if (const auto problem = mail.FindWireProblem()) {
        tell(*problem);
        return SendOutcome::Failed;
    }
    // A Cancel pressed before anything went out sends nothing at all.
    if (!progress.KeepGoing()) {
        tell(Text(composetext::kCanceled));
        return SendOutcome::Cancelled;
    }

    // A name pasted with blanks around it would not resolve.
    const std::string server = TrimmedServer(request.server);
    CSmtpLink link;
    link.SetGreetingDelay(greetingDelay);
    link.SetMessageSink(tell);
    link.SetStopCheck([&progress] { return !progress.KeepGoing(); });
    progress.SetStatus(Text(composetext::kStatusConnecting) + server + "...");
    if (!link.OpenSession(server, request.port)) {
        if (link.Stopped()) {
            tell(Text(composetext::kCanceled));
            return SendOutcome::Cancelled;
        }
        tell(WithServerReply(composetext::kCannotConnect, link.RefusalText()));
        return SendOutcome::Failed;
    }
    progress.SetPosition(64);
    progress.SetStatus(Text(composetext::kStatusSending));
    if (!progress.KeepGoing()) {
        link.CloseSession();
        tell(Text(composetext::kCanceled));
        return SendOutcome::Cancelled;
    }
    const bool delivered = link.Deliver(mail, progress);
    if (!link.MessageAccepted()) {
        // Stopped short of the end of the data: by the user (a wait cut short, or the
        // data left unfinished), or by a failure.
        if (link.Stopped() || delivered) {
            tell(Text(composetext::kCanceled));
            return SendOutcome::Cancelled;
        }
        tell(WithServerReply(composetext::kSendFailed, link.RefusalText()));
        // The failure is told; how the goodbye goes adds nothing to it.
        link.CloseQuietly();
        return SendOutcome::Failed;
    }
    // The server has the mail: a goodbye that fails, or a Cancel pressed now, cannot
    // take it back, and a failure reported here would only invite a second copy.
    progress.SetPosition(100);
    progress.SetStatus(Text(composetext::kStatusDisconnecting));
    link.CloseQuietly();
    progress.SetStatus(Text(composetext::kStatusDone));
    progress.SetPosition(100);
    return SendOutcome::Sent;
}

} // namespace

SendOutcome RunSendJob(const CSendRequest& request, CSendProgress& progress, const CTellUser& tell,
                       std::chrono::milliseconds greetingDelay) noexcept {
    // Whatever escapes the send ends it; the program, with the user's unsaved
    // changes, goes on.
    try {
        try {
            return SendOnce(request, progress, tell, greetingDelay);
        } catch (const std::bad_alloc&) {
            tell(Text(composetext::kOutOfMemory));
        } catch (const std::exception& error) {
            tell(Text(composetext::kUnexpectedError) + "\n\n(" + error.what() + ")" +
                 Text(composetext::kUnexpectedEnd));
        } catch (...) {
            tell(Text(composetext::kUnexpectedError) + Text(composetext::kUnexpectedEnd));
        }
    } catch (...) {
        // Telling needs memory too; without it the failed send is all there is to report.
    }
    return SendOutcome::Failed;
}
