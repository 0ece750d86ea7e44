/*
 * A modeless compose window for one mail, sent either to entries of the host's address book or, in
 * feedback mode, to a fixed address. Open checks the mail settings before building the window. The
 * constructor copies the account settings in, so a send uses the account as it was when the window
 * opened. OnSendNow turns the controls into a request, has PlanSending work out the recipients,
 * and warns or asks about problems. It then passes the texts to RunSending, which runs a modal
 * sending dialog and returns its result. The window deletes itself from done, after telling the
 * host.
 */
#include "mail/ComposeDlg.h"

#include "controls/ControlId.h"
#include "controls/TextBox.h"
#include "mail/AttachFilesDlg.h"
#include "mail/ComposeHost.h"
#include "mail/ComposeTexts.h"
#include "mail/MailSettings.h"
#include "mail/SendingDlg.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The texts of a mail: UTF-8, line ends CR LF.
const TextCodec kMailCodec(CodePage::Utf8);

void TellUser(platform::Prompter& prompter, std::string_view text, std::string_view caption) {
    platform::MessageBox box;
    box.text = FromView(text);
    box.caption = FromView(caption);
    box.icon = platform::Icon::Warning;
    prompter.Message(box);
}

} // namespace

// Checks run in order, and only the first failing one is reported: no server, bad port, bad
// security, then, for feedback, no feedback address. Normal mode without a host returns null
// without a message. A non-null window deletes itself when it closes.
CComposeDlg* CComposeDlg::Open(ComposeMode mode, CComposeHost* host, platform::Prompter& prompter,
                               const platform::Clock& clock, const CMailSettings& settings,
                               QWidget* owner, platform::SecretStore* secrets) {
    if (settings.server.trimmed().isEmpty()) {
        TellUser(prompter, composetext::kNoSmtp, composetext::kNoSmtpCaption);
        return nullptr;
    }
    if (!settings.portValid) {
        TellUser(prompter, composetext::kBadPort, composetext::kProgramName);
        return nullptr;
    }
    if (!settings.securityValid) {
        TellUser(prompter, composetext::kBadSecurity, composetext::kProgramName);
        return nullptr;
    }
    if (mode == ComposeMode::Feedback && settings.feedbackAddress.trimmed().isEmpty()) {
        TellUser(prompter, composetext::kNoFeedbackAddress, composetext::kNoFeedbackCaption);
        return nullptr;
    }
    if (mode == ComposeMode::Normal && !host)
        return nullptr;
    auto* window = new CComposeDlg(mode, host, prompter, clock, settings, owner, secrets);
    window->show();
    return window;
}

CComposeDlg::CComposeDlg(ComposeMode mode, CComposeHost* host, platform::Prompter& prompter,
                         const platform::Clock& clock, const CMailSettings& settings,
                         QWidget* owner, platform::SecretStore* secrets)
    : QDialog(owner), mode_(mode), host_(host), prompter_(prompter), clock_(clock),
      codec_(host ? host->GetCodePage() : CodePage::Utf8), secrets_(secrets) {
    controls::Named(this, kIdDialog);
    setWindowTitle(QStringLiteral("Orvanta Email"));
    setModal(false);
    CreateControls();

    server_ = settings.server;
    port_ = settings.port;
    security_ = settings.security;
    login_ = settings.login;
    trustedCertificates_ = settings.trustedCertificates;
    signature_ = settings.signature;
    hideRecipients_->setChecked(settings.hideRecipients);
    from_->setText(settings.SelfMailbox());

    if (mode_ == ComposeMode::Normal) {
        add_->setEnabled(true);
        if (host_) {
            group_ = host_->CurrentGroup();
            const auto entry = host_->SelectedEntry();
            // An entry with no address leaves To empty without a word. An entry whose name and
            // address fail EntryAddressProblem leaves To empty and shows a warning.
            if (entry && !entry->GetEmailAddress().empty()) {
                if (const auto problem = EntryAddressProblem(MailText(entry->GetFullName()),
                                                             MailText(entry->GetEmailAddress())))
                    TellUser(prompter_, *problem, composetext::kNoAddressCaption);
                else
                    to_->setText(
                        codec_.ToUi(MailboxText(entry->GetFullName(), entry->GetEmailAddress())));
            }
        }
    } else {
        // Feedback goes only to the configured address. To, Bcc and both group modes are locked,
        // and Add stays disabled from CreateControls.
        to_->setText(settings.feedbackAddress);
        to_->setEnabled(false);
        bcc_->setEnabled(false);
        allAtOnce_->setEnabled(false);
        oneByOne_->setEnabled(false);
    }
    UpdateHideRecipients();
    // Focus goes where typing starts: to To when it is empty, otherwise to Subject.
    if (to_->text().isEmpty())
        to_->setFocus();
    else
        subject_->setFocus();
}

CComposeDlg::~CComposeDlg() = default;

void CComposeDlg::CreateControls() {
    // controls_ maps each id to its widget for Control. If an id were used twice, the later widget
    // would replace the earlier one.
    const auto remember = [this](QWidget* widget, int id) {
        controls_[id] = controls::Named(widget, id);
    };
    const auto button = [&](const char* text, int id) {
        auto* push = new QPushButton(QString::fromLatin1(text), this);
        // No button is pressed by Enter just because it has focus.
        push->setAutoDefault(false);
        remember(push, id);
        return push;
    };
    const auto check = [&](const char* text, int id) {
        auto* box = new QCheckBox(QString::fromLatin1(text), this);
        remember(box, id);
        return box;
    };

    from_ = controls::NewTextBox(this);
    remember(from_, kIdFrom);
    to_ = controls::NewTextBox(this);
    remember(to_, kIdTo);
    bcc_ = controls::NewTextBox(this);
    remember(bcc_, kIdBcc);
    bcc_->setToolTip(QStringLiteral("Recipients the others do not see, separated by commas"));
    subject_ = controls::NewTextBox(this);
    remember(subject_, kIdSubject);
    body_ = new QPlainTextEdit(this);
    remember(body_, kIdBody);
    body_->setTabChangesFocus(true);

    add_ = button("&Add", kIdAdd);
    add_->setEnabled(false);
    add_->setToolTip(
        QStringLiteral("Add a recipient by selecting a name from the main list and click Add "
                       "button"));
    allAtOnce_ = check("To All (at once)", kIdToAllAtOnce);
    oneByOne_ = check("To All (one by one)", kIdToAllOneByOne);
    hideRecipients_ = check("&Hide the recipients from each other", kIdHideRecipients);
    hideRecipients_->setToolTip(
        QStringLiteral("Each recipient sees only \"undisclosed-recipients\" in To, not the "
                       "addresses of the others"));
    QPushButton* attach = button("A&ttachments...", kIdAttachments);
    attach->setToolTip(QStringLiteral("Add attachments to this message"));
    firstAttachment_ = new QLabel(this);
    remember(firstAttachment_, kIdFirstAttachment);
    firstAttachment_->setTextFormat(Qt::PlainText);
    firstAttachment_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    includeSignature_ = check("&Include my signature ", kIdIncludeSignature);
    includeSignature_->setChecked(true);
    copyToMyself_ = check("Send a copy to myself", kIdCopyToMyself);
    send_ = button("&Send now", kIdSendNow);
    // Send starts disabled, and the first change to Subject enables it. Nothing here disables it
    // again; OnSendNow checks the state as well.
    send_->setEnabled(false);
    QPushButton* cancel = button("&Cancel", kIdCancel);

    connect(subject_, &QLineEdit::textChanged, send_, [this] { send_->setEnabled(true); });
    connect(allAtOnce_, &QCheckBox::toggled, this, &CComposeDlg::OnToAllAtOnce);
    connect(oneByOne_, &QCheckBox::toggled, this, &CComposeDlg::OnToAllOneByOne);
    connect(add_, &QPushButton::clicked, this, &CComposeDlg::OnAdd);
    connect(attach, &QPushButton::clicked, this, &CComposeDlg::OnAttachments);
    connect(send_, &QPushButton::clicked, this, &CComposeDlg::OnSendNow);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const auto label = [this](const char* text) {
        return new QLabel(QString::fromLatin1(text), this);
    };
    auto* grid = new QGridLayout;
    grid->addWidget(label("From :"), 0, 0);
    grid->addWidget(from_, 0, 1, 1, 2);
    grid->addWidget(label("To :"), 1, 0);
    grid->addWidget(to_, 1, 1);
    grid->addWidget(add_, 1, 2);
    grid->addWidget(label("Bcc :"), 2, 0);
    grid->addWidget(bcc_, 2, 1, 1, 2);
    auto* toAll = new QHBoxLayout;
    toAll->addWidget(allAtOnce_);
    toAll->addSpacing(12);
    toAll->addWidget(oneByOne_);
    toAll->addStretch();
    grid->addLayout(toAll, 3, 1, 1, 2);
    auto* hide = new QHBoxLayout;
    hide->addSpacing(20);
    hide->addWidget(hideRecipients_);
    hide->addStretch();
    grid->addLayout(hide, 4, 1, 1, 2);
    grid->addWidget(label("Subject :"), 5, 0);
    grid->addWidget(subject_, 5, 1, 1, 2);
    grid->addWidget(attach, 6, 0);
    grid->addWidget(firstAttachment_, 6, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(includeSignature_);
    bottom->addWidget(copyToMyself_);
    bottom->addStretch();
    bottom->addWidget(send_);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(body_, 1);
    layout->addLayout(bottom);
    resize(520, 420);
}

QWidget* CComposeDlg::Control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

// The two group modes exclude each other by disabling the other box. To is unused while either
// mode is on.
void CComposeDlg::OnToAllAtOnce(bool checked) {
    oneByOne_->setEnabled(!checked);
    to_->setEnabled(!checked);
    UpdateHideRecipients();
}

void CComposeDlg::OnToAllOneByOne(bool checked) {
    allAtOnce_->setEnabled(!checked);
    to_->setEnabled(!checked);
    // Each message goes to one recipient; a hidden one would get every message.
    bcc_->setEnabled(!checked && mode_ == ComposeMode::Normal);
    UpdateHideRecipients();
}

// The box counts for "To All (at once)" only; it keeps its tick for the next time.
void CComposeDlg::UpdateHideRecipients() {
    // Enabled only while At once is both ticked and usable, the same test OnSendNow uses to choose
    // that mode.
    hideRecipients_->setEnabled(allAtOnce_->isChecked() && allAtOnce_->isEnabled());
}

void CComposeDlg::Tell(std::string_view text, std::string_view caption, bool exclamation) {
    platform::MessageBox box;
    box.text = FromView(text);
    box.caption = FromView(caption);
    box.icon = exclamation ? platform::Icon::Warning : platform::Icon::None;
    prompter_.Message(box);
}

// Names arrive as UTF-8 mail text and are listed one per line between the two fixed texts. Any
// answer other than OK gives false.
bool CComposeDlg::ConfirmLeavingOut(const std::vector<std::string>& names) {
    QString text = FromView(composetext::kLeftOut);
    for (const std::string& name : names)
        text += kMailCodec.ToUi(name) + QLatin1Char('\n');
    text += FromView(composetext::kSendToTheOthers);
    return prompter_.Message({text, FromView(composetext::kProgramName), platform::Icon::Question,
                              platform::Buttons::OkCancel}) == platform::Answer::Ok;
}

void CComposeDlg::OnAdd() {
    // Does nothing outside normal mode, without a book, or while Add is disabled.
    if (mode_ != ComposeMode::Normal || !host_ || !add_->isEnabled())
        return;
    const auto name = host_->SelectedName();
    if (!name)
        return;
    // A name can match several entries in the current group. Each address is checked and appended
    // on its own, so good addresses reach To even when another one is refused.
    for (const std::string& address : MatchingAddresses(host_->GroupEntries(group_), *name)) {
        if (address.empty()) {
            Tell(composetext::kNoAddress, composetext::kNoAddressCaption, true);
            continue;
        }
        if (const auto problem = EntryAddressProblem(MailText(*name), MailText(address))) {
            Tell(*problem, composetext::kNoAddressCaption, true);
            continue;
        }
        // In mail text (UTF-8), so what was typed into To before is kept whatever the
        // book's code page.
        const std::string list = kMailCodec.FromUi(to_->text());
        to_->setText(kMailCodec.ToUi(
            AppendRecipient(list, MailboxText(MailText(*name), MailText(address)))));
    }
}

void CComposeDlg::OnAttachments() {
    // The window waits until the file list closes. Cancel keeps the old list.
    CAttachFilesDlg dialog(attachments_, prompter_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    attachments_ = dialog.Paths();
    // The label shows only the first path; an empty list clears it.
    firstAttachment_->setText(attachments_.isEmpty() ? QString() : attachments_.front());
}

void CComposeDlg::OnSendNow() {
    if (!send_->isEnabled())
        return;
    // The copy to myself goes to the account as it is set now.
    const CMailSettings settings = CMailSettings::Load();
    CComposeRequest request;
    // A group mode counts only while its box is both ticked and enabled, so a box locked by the
    // other mode or by feedback is ignored. Otherwise request.mode keeps its default.
    if (allAtOnce_->isChecked() && allAtOnce_->isEnabled())
        request.mode = RecipientMode::AllAtOnce;
    else if (oneByOne_->isChecked() && oneByOne_->isEnabled())
        request.mode = RecipientMode::OneByOne;
    // The controls keep what the user typed; only the texts sent are built up. Mail
    // is not stored in the book, so it goes in UTF-8 whatever the book's code page:
    // what was typed is what arrives.
    request.to = kMailCodec.FromUi(to_->text());
    // A disabled Bcc (one by one, or feedback) is not sent, even if it still holds text.
    if (bcc_->isEnabled())
        request.bcc = kMailCodec.FromUi(bcc_->text());
    request.hideRecipients = hideRecipients_->isChecked();
    request.subject = kMailCodec.FromUi(subject_->text());
    request.body = kMailCodec.FromUi(body_->toPlainText());
    request.includeSignature = includeSignature_->isChecked();
    request.signature = kMailCodec.FromUi(signature_);
    request.copyToMyself = copyToMyself_->isChecked();
    request.self = kMailCodec.FromUi(settings.SelfMailbox());

    std::vector<CEntry> group;
    // Only group modes read the book. Every field of every entry is converted to UTF-8 first, so
    // PlanSending sees mail text throughout.
    if (request.mode != RecipientMode::AsTyped && host_) {
        group = host_->GroupEntries(group_);
        for (CEntry& entry : group)
            for (int field = 0; field < CEntry::kFieldCount; ++field)
                entry.Set(CEntry::Field(field), MailText(entry.Get(CEntry::Field(field))));
    }
    const CSendPlan plan = PlanSending(request, group);
    if (plan.toTexts.empty()) {
        // The message says why nobody is left: nothing typed in AsTyped mode; an empty group when
        // nobody was left out for lacking an address; otherwise a group in which nobody has one.
        Tell(request.mode == RecipientMode::AsTyped ? composetext::kNoRecipient
             : plan.withoutAddress.empty()          ? composetext::kEmptyGroup
                                                    : composetext::kNobodyWithAddress,
             composetext::kProgramName, true);
        return;
    }
    // Any faulty address stops the whole send. All the problems are shown together, separated by
    // blank lines, and the draft stays.
    if (!plan.badAddresses.empty()) {
        std::string text;
        for (const std::string& problem : plan.badAddresses)
            text += (text.empty() ? "" : "\n\n") + problem;
        Tell(text, composetext::kNoAddressCaption, true);
        return;
    }
    // Members without an address are skipped only after the user agrees.
    if (!plan.withoutAddress.empty() && !ConfirmLeavingOut(plan.withoutAddress))
        return;
    // The choice is remembered for the next group mail, sent or not.
    if (request.mode == RecipientMode::AllAtOnce &&
        hideRecipients_->isChecked() != CMailSettings::Load().hideRecipients)
        CMailSettings::StoreHideRecipients(hideRecipients_->isChecked());
    // The sender is taken from the From box as it reads now.
    const std::string from = kMailCodec.FromUi(from_->text());
    if (plan.oneByOne) {
        // One connection for the whole walk. A refused address costs only its own
        // message; what did not go is listed at the end, and the window stays with
        // the draft. A Cancel ends the walk and keeps the window too.
        const CSendResult result = RunSending({}, {}, plan.toTexts, plan, from);
        if (result.outcome == SendOutcome::Sent) {
            done(QDialog::Accepted);
            return;
        }
        // When the walk did not end Sent and notSent is empty, nothing is shown and the window
        // stays.
        if (!result.notSent.empty())
            ReportNotSent(result, plan.toTexts.size());
        return;
    }
    // A single message: the first To text with the plan's Bcc, and an empty list of separate
    // recipients.
    const CSendResult result = RunSending(plan.toTexts.front(), plan.bcc, {}, plan, from);
    // Any other outcome leaves the window open with the draft.
    if (result.outcome == SendOutcome::Sent)
        done(QDialog::Accepted);
}

// Builds the lead text with the sent count and the total, then each refused address with its
// reason on an indented line below it. Entries are separated by blank lines.
void CComposeDlg::ReportNotSent(const CSendResult& result, std::size_t total) {
    std::string text = std::string(composetext::kNotAllSent) + std::to_string(result.sent) +
                       std::string(composetext::kNotAllSentOf) + std::to_string(total) +
                       std::string(composetext::kNotAllSentList);
    for (std::size_t i = 0; i < result.notSent.size(); ++i) {
        if (i > 0)
            text += "\n\n";
        text += result.notSent[i].to + "\n    " + result.notSent[i].reason;
    }
    platform::MessageBox box;
    box.text = kMailCodec.ToUi(text);
    box.caption = FromView(composetext::kProgramName);
    box.icon = platform::Icon::Warning;
    prompter_.Message(box);
}

// Stored bytes are decoded through the book's codec and re-encoded as UTF-8, so the same
// characters come out whatever code page the book uses.
std::string CComposeDlg::MailText(std::string_view storeBytes) const {
    return kMailCodec.FromUi(codec_.ToUi(storeBytes));
}

CSendResult CComposeDlg::RunSending(const std::string& to, const std::string& bcc,
                                    const std::vector<std::string>& eachTo, const CSendPlan& plan,
                                    const std::string& from) {
    CSendRequest request;
    request.server = kMailCodec.FromUi(server_);
    request.port = port_;
    request.security = security_;
    request.login = kMailCodec.FromUi(login_);
    request.trustedCertificates = trustedCertificates_.toStdString();
    request.from = from;
    request.to = to;
    request.bcc = bcc;
    request.eachTo = eachTo;
    request.subject = plan.subject;
    request.body = plan.body;
    request.attachments = attachments_;
    // Every text here was converted with kMailCodec, the UTF-8 codec, which matches this charset.
    request.charset = "utf-8";
    request.date = clock_.Now();
    // The offset is taken for the send date itself, not for any other moment.
    request.utcOffset = clock_.UtcOffset(request.date);
    CSendingDlg sending(std::move(request), prompter_, CodePage::Utf8, this);
    sending.SetSecretStore(secrets_);
    // Runs modally; Result is read only after exec returns.
    sending.exec();
    return sending.Result();
}

// QDialog::done hides the window. ended_ makes sure the host is told and deleteLater is called
// only once, even if done runs again. deleteLater waits for the event loop, so OnSendNow can still
// return normally after calling done.
void CComposeDlg::done(int result) {
    QDialog::done(result);
    if (ended_)
        return;
    ended_ = true;
    if (mode_ == ComposeMode::Normal && host_)
        host_->ComposeClosed(this);
    deleteLater();
}
