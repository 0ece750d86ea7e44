#include "mail/SendJob.h"

#include "mail/ComposePlan.h"
#include "mail/ComposeTexts.h"
#include "mail/MailSettings.h"
#include "mail/Mailbox.h"
#include "mail/OutgoingMail.h"
#include "mail/SendProgress.h"
#include "platform/SecretStore.h"

#include <exception>
#include <memory>
#include <new>
#include <optional>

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

// The mail as the request describes it, to to and bcc; why not, for the user.
std::unique_ptr<COutgoingMail> BuildMail(const CSendRequest& request, const std::string& to,
                                         const std::string& bcc, std::string& problem) {
    auto mail = std::make_unique<COutgoingMail>();
    mail->SetFrom(ParseSender(request.from));
    // Sending to only some of the recipients the user meant would go unnoticed.
    if (!mail->AddRecipientsFromList(to, &problem) || !mail->AddBccFromList(bcc, &problem))
        return nullptr;
    mail->SetSubject(request.subject);
    mail->SetBody(request.body);
    mail->SetCharset(request.charset);
    mail->SetDate(request.date, request.utcOffset);
    for (const QString& path : request.attachments) {
        auto attachment = std::make_unique<CEncodedAttachment>();
        if (!attachment->LoadFromFile(path)) {
            problem = Text(composetext::kFileCannotBeOpened) + Text(composetext::kTheFile) + "\"" +
                      VisibleText(attachment->Path()) + "\"";
            return nullptr;
        }
        mail->AddAttachment(std::move(attachment));
    }
    if (const auto wire = mail->FindWireProblem()) {
        problem = *wire;
        return nullptr;
    }
    return mail;
}

// The login's password from the keyring, or nothing (the user told why).
std::optional<std::string> ReadPassword(const CSendRequest& request, const std::string& server,
                                        platform::SecretStore* secrets, CSendProgress& progress,
                                        const CTellUser& tell) {
    if (!secrets) {
        tell(Text(composetext::kNoKeyring));
        return std::nullopt;
    }
    progress.SetStatus(Text(composetext::kStatusKeyring));
    const platform::SecretStore::Result read = secrets->Read(
        SmtpSecretKey(QString::fromStdString(request.login), QString::fromStdString(server)));
    if (read.status == platform::SecretStore::Status::NotFound) {
        tell(Text(composetext::kNoPasswordKept) + "\"" + VisibleText(request.login) + "\" at \"" +
             VisibleText(server) + "\"" + Text(composetext::kNoPasswordKeptEnd));
        return std::nullopt;
    }
    if (!read.Ok()) {
        tell(Text(composetext::kKeyringFailed) + read.error.toStdString());
        return std::nullopt;
    }
    return read.secret.toStdString();
}

// Connects, encrypts and logs in as the request says; false when that failed or was
// cancelled (told, either way; Stopped() tells which).
bool OpenAndLogIn(CSmtpLink& link, const CSendRequest& request, const std::string& server,
                  const std::optional<std::string>& password, bool wideAddresses,
                  CSendProgress& progress, const CTellUser& tell) {
    link.SetSecurity(request.security);
    link.SetExtensionsWanted(password.has_value() || wideAddresses);
    link.SetTrustedCertificates(request.trustedCertificates);
    progress.SetStatus(Text(composetext::kStatusConnecting) + server + "...");
    if (!link.OpenSession(server, request.port)) {
        if (link.Stopped())
            tell(Text(composetext::kCanceled));
        else if (!link.SecurityFailed())
            tell(WithServerReply(composetext::kCannotConnect, link.RefusalText()));
        return false;
    }
    if (!password)
        return true;
    progress.SetStatus(Text(composetext::kStatusLoggingIn) + request.login + "...");
    if (link.Authenticate(request.login, *password))
        return true;
    if (link.Stopped())
        tell(Text(composetext::kCanceled));
    else if (link.LoginRefused())
        tell(WithServerReply(Text(composetext::kLoginRefused) + "\"" + VisibleText(request.login) +
                                 "\"" + Text(composetext::kLoginRefusedEnd),
                             link.RefusalText()));
    link.CloseQuietly();
    return false;
}

bool HasWideAddress(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// The link is a local: it is gone (having said QUIT, if it still could) when this
// returns, so nothing is told after the caller reports the end.
SendOutcome SendOnce(const CSendRequest& request, CSendProgress& progress, const CTellUser& tell,
                     platform::SecretStore* secrets, std::chrono::milliseconds greetingDelay) {
    progress.SetPosition(0);
    progress.SetStatus({});

    std::string problem;
    std::unique_ptr<COutgoingMail> built = BuildMail(request, request.to, request.bcc, problem);
    if (!built) {
        tell(problem);
        return SendOutcome::Failed;
    }
    COutgoingMail& mail = *built;
    progress.SetPosition(32);
    // A Cancel pressed before anything went out sends nothing at all.
    if (!progress.KeepGoing()) {
        tell(Text(composetext::kCanceled));
        return SendOutcome::Cancelled;
    }

    // A name pasted with blanks around it would not resolve.
    const std::string server = TrimmedServer(request.server);
    std::optional<std::string> password;
    if (!request.login.empty()) {
        password = ReadPassword(request, server, secrets, progress, tell);
        if (!password)
            return SendOutcome::Failed;
        if (!progress.KeepGoing()) {
            tell(Text(composetext::kCanceled));
            return SendOutcome::Cancelled;
        }
    }
    CSmtpLink link;
    link.SetGreetingDelay(greetingDelay);
    link.SetMessageSink(tell);
    link.SetStopCheck([&progress] { return !progress.KeepGoing(); });
    const bool wide =
        HasWideAddress(request.from) || HasWideAddress(request.to) || HasWideAddress(request.bcc);
    if (!OpenAndLogIn(link, request, server, password, wide, progress, tell))
        return link.Stopped() ? SendOutcome::Cancelled : SendOutcome::Failed;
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
        // A message the link refused itself (an address the server cannot take)
        // has been told exactly; "try again" would not help.
        if (!link.MessageRefused() || !link.RefusalText().empty())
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

// Why one message of a one-by-one send did not go: what the link said about it and
// the server's reply, on one line each.
std::string Reason(const std::vector<std::string>& said, const std::string& refusal) {
    std::string reason;
    if (!refusal.empty()) {
        reason = "the server replied: " + VisibleText(refusal);
    } else {
        for (const std::string& text : said) {
            std::string line = text;
            for (char& c : line)
                if (c == '\n')
                    c = ' ';
            reason += (reason.empty() ? "" : " ") + line;
        }
    }
    return reason.empty() ? std::string("not sent") : reason;
}

// One message to each To text, over one connection. What cannot go is listed, and
// the walk goes on; only a failure of the whole (connecting, logging in) is told.
CSendResult SendEach(const CSendRequest& request, CSendProgress& progress, const CTellUser& tell,
                     platform::SecretStore* secrets, std::chrono::milliseconds greetingDelay) {
    CSendResult result;
    const std::size_t count = request.eachTo.size();
    progress.SetPosition(0);
    progress.SetStatus({});
    // The first message is made before connecting: a missing attachment, say, stops
    // the whole send before anything is said to the server.
    std::string problem;
    std::unique_ptr<COutgoingMail> first = BuildMail(request, request.eachTo.front(), {}, problem);
    if (!first && problem.rfind(Text(composetext::kFileCannotBeOpened), 0) == 0) {
        tell(problem);
        return result;
    }
    if (!progress.KeepGoing()) {
        tell(Text(composetext::kCanceled));
        result.outcome = SendOutcome::Cancelled;
        return result;
    }
    const std::string server = TrimmedServer(request.server);
    std::optional<std::string> password;
    if (!request.login.empty()) {
        password = ReadPassword(request, server, secrets, progress, tell);
        if (!password)
            return result;
    }
    CSmtpLink link;
    link.SetGreetingDelay(greetingDelay);
    std::vector<std::string> said;
    link.SetMessageSink(tell);
    link.SetStopCheck([&progress] { return !progress.KeepGoing(); });
    bool wide = HasWideAddress(request.from);
    for (const std::string& to : request.eachTo)
        wide = wide || HasWideAddress(to);
    if (!OpenAndLogIn(link, request, server, password, wide, progress, tell)) {
        if (link.Stopped())
            result.outcome = SendOutcome::Cancelled;
        return result;
    }
    // From here on what the link says belongs to one message's line of the report.
    link.SetMessageSink([&said](const std::string& text) { said.push_back(text); });
    const auto leaveOut = [&](std::size_t from, std::string_view why) {
        for (std::size_t j = from; j < count; ++j)
            result.notSent.push_back({request.eachTo[j], std::string(why)});
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& to = request.eachTo[i];
        if (!progress.KeepGoing()) {
            leaveOut(i, composetext::kNotSentCancelled);
            result.outcome = SendOutcome::Cancelled;
            break;
        }
        progress.SetPosition(int(i * 100 / count));
        progress.SetStatus(Text(composetext::kStatusSendingEach) + std::to_string(i + 1) + " of " +
                           std::to_string(count) + " to " + to + "...");
        std::unique_ptr<COutgoingMail> mail =
            i == 0 && first ? std::move(first) : BuildMail(request, to, {}, problem);
        if (!mail) {
            result.notSent.push_back({to, VisibleText(problem)});
            continue;
        }
        said.clear();
        const bool delivered = link.Deliver(*mail, progress);
        if (link.MessageAccepted()) {
            ++result.sent;
            continue;
        }
        if (link.Stopped() || delivered) {
            leaveOut(i, composetext::kNotSentCancelled);
            result.outcome = SendOutcome::Cancelled;
            break;
        }
        result.notSent.push_back({to, Reason(said, link.RefusalText())});
        // A refused recipient costs that message alone; anything else ends the session.
        if (link.MessageRefused() && link.InSession() && link.Reset())
            continue;
        leaveOut(i + 1, composetext::kNotSentAfterFailure);
        break;
    }
    if (result.outcome == SendOutcome::Cancelled) {
        link.CloseQuietly();
        link.SetMessageSink(tell);
        tell(Text(composetext::kCanceled));
        return result;
    }
    progress.SetPosition(100);
    progress.SetStatus(Text(composetext::kStatusDisconnecting));
    link.CloseQuietly();
    progress.SetStatus(Text(composetext::kStatusDone));
    result.outcome = result.sent == count ? SendOutcome::Sent : SendOutcome::Failed;
    return result;
}

} // namespace

CSendResult SendMail(const CSendRequest& request, CSendProgress& progress, const CTellUser& tell,
                     platform::SecretStore* secrets,
                     std::chrono::milliseconds greetingDelay) noexcept {
    // Whatever escapes the send ends it; the program, with the user's unsaved
    // changes, goes on.
    try {
        try {
            if (!request.eachTo.empty())
                return SendEach(request, progress, tell, secrets, greetingDelay);
            CSendResult result;
            result.outcome = SendOnce(request, progress, tell, secrets, greetingDelay);
            result.sent = result.outcome == SendOutcome::Sent ? 1 : 0;
            return result;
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
    return {};
}

SendOutcome RunSendJob(const CSendRequest& request, CSendProgress& progress, const CTellUser& tell,
                       std::chrono::milliseconds greetingDelay) noexcept {
    return SendMail(request, progress, tell, nullptr, greetingDelay).outcome;
}
