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

// The link is a local: it is gone (having said QUIT, if it still could) when this
// returns, so nothing is told after the caller reports the end.
bool SendOnce(const CSendRequest& request, CSendProgress& progress, const CTellUser& tell,
              std::chrono::milliseconds greetingDelay) {
    progress.SetPosition(0);
    progress.SetStatus({});

    COutgoingMail mail;
    mail.SetFrom(ParseSender(request.from));
    std::string listError;
    if (!mail.AddRecipientsFromList(request.to, &listError)) {
        // Sending to only some of the recipients the user meant would go unnoticed.
        tell(listError);
        return false;
    }
    mail.SetSubject(request.subject);
    mail.SetBody(request.body);
    mail.SetCharset(request.charset);
    mail.SetDate(request.date);
    progress.SetPosition(32);

    for (const QString& path : request.attachments) {
        auto attachment = std::make_unique<CEncodedAttachment>();
        if (!attachment->LoadFromFile(path)) {
            tell(Text(composetext::kFileCannotBeOpened) + Text(composetext::kTheFile) + "\"" +
                 VisibleText(attachment->Path()) + "\"");
            return false;
        }
        mail.AddAttachment(std::move(attachment));
    }
    if (const auto problem = mail.FindWireProblem()) {
        tell(*problem);
        return false;
    }
    // A Cancel pressed before anything went out sends nothing at all.
    if (!progress.KeepGoing()) {
        tell(Text(composetext::kCanceled));
        return true;
    }

    CSmtpLink link;
    link.SetGreetingDelay(greetingDelay);
    link.SetMessageSink(tell);
    link.SetStopCheck([&progress] { return !progress.KeepGoing(); });
    progress.SetStatus(Text(composetext::kStatusConnecting) + request.server + "...");
    if (!link.OpenSession(request.server, request.port)) {
        if (link.Stopped()) {
            tell(Text(composetext::kCanceled));
            return true;
        }
        if (!link.LastReplyText().empty())
            tell(link.LastReplyText());
        tell(Text(composetext::kCannotConnect));
        return false;
    }
    progress.SetPosition(64);
    progress.SetStatus(Text(composetext::kStatusSending));
    if (!progress.KeepGoing()) {
        link.CloseSession();
        tell(Text(composetext::kCanceled));
        return true;
    }
    if (!link.Deliver(mail, progress)) {
        if (link.Stopped()) {
            tell(Text(composetext::kCanceled));
            return true;
        }
        tell(Text(composetext::kSendFailed));
        return false;
    }
    progress.SetPosition(100);
    progress.SetStatus(Text(composetext::kStatusDisconnecting));
    if (progress.KeepGoing() && !link.CloseSession()) {
        tell(Text(composetext::kDisconnectFailed));
        return false;
    }
    progress.SetStatus(Text(composetext::kStatusDone));
    progress.SetPosition(100);
    if (!progress.KeepGoing())
        tell(Text(composetext::kCanceled));
    return true;
}

} // namespace

bool RunSendJob(const CSendRequest& request, CSendProgress& progress, const CTellUser& tell,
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
    return false;
}
