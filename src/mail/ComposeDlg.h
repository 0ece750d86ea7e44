#pragma once

#include "mail/ComposePlan.h"
#include "mail/SendJob.h"
#include "store/TextCodec.h"

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <map>

class CComposeHost;
struct CMailSettings;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace platform {
class Clock;
class Prompter;
class SecretStore;
} // namespace platform

enum class ComposeMode {
    Normal,   // from the main window: its selection, its groups
    Feedback, // from the About box: to the program's feedback address only
};

// The modeless window in which the user writes one message: to the selected entry,
// to names added from the main window's list, or to a whole group at once or one by
// one. Send now runs a sending window per message; the window ends itself (and is
// deleted) after a successful send, on Cancel and on its close box.
class CComposeDlg final : public QDialog {
    Q_OBJECT

public:
    // Checks that mail can be sent in this mode (a server, a valid port, and in
    // feedback mode an address), telling the user when not; otherwise opens a
    // window and shows it. In normal mode host is required; in feedback mode it may
    // be null. The window belongs to owner; it sends with the mail settings given,
    // and its mail is dated by clock.
    static constexpr int kIdDialog = 135;
    static constexpr int kIdFrom = 1023;
    static constexpr int kIdTo = 1024;
    static constexpr int kIdSubject = 1025;
    static constexpr int kIdBody = 1026;
    static constexpr int kIdAdd = 1049;
    static constexpr int kIdToAllAtOnce = 1131;
    static constexpr int kIdToAllOneByOne = 1132;
    static constexpr int kIdAttachments = 1052;
    static constexpr int kIdFirstAttachment = 1056;
    static constexpr int kIdIncludeSignature = 1091;
    static constexpr int kIdCopyToMyself = 1121;
    static constexpr int kIdSendNow = 1;
    static constexpr int kIdCancel = 2;
    // Controls of ours: hidden recipients, and hiding the group from itself.
    static constexpr int kIdBcc = 1206;
    static constexpr int kIdHideRecipients = 1207;

    // secrets: where the sending reads the login's password (none: no login can be
    // made).
    static CComposeDlg* Open(ComposeMode mode, CComposeHost* host, platform::Prompter& prompter,
                             const platform::Clock& clock, const CMailSettings& settings,
                             QWidget* owner, platform::SecretStore* secrets = nullptr);

    CComposeDlg(ComposeMode mode, CComposeHost* host, platform::Prompter& prompter,
                const platform::Clock& clock, const CMailSettings& settings, QWidget* owner,
                platform::SecretStore* secrets = nullptr);
    ~CComposeDlg() override;

    // A control by its number.
    QWidget* Control(int id) const;
    const QStringList& Attachments() const { return attachments_; }
    ComposeMode Mode() const { return mode_; }
    int Group() const { return group_; }

    // The buttons.
    void OnAdd();
    void OnAttachments();
    void OnSendNow();

protected:
    void done(int result) override;

private:
    void CreateControls();
    void OnToAllAtOnce(bool checked);
    void OnToAllOneByOne(bool checked);
    // Names the group members without an address; true to send to the others.
    bool ConfirmLeavingOut(const std::vector<std::string>& names);
    void Tell(std::string_view text, std::string_view caption, bool exclamation);
    // Runs one sending window: to to and bcc, or one by one to each of eachTo.
    CSendResult RunSending(const std::string& to, const std::string& bcc,
                           const std::vector<std::string>& eachTo, const CSendPlan& plan,
                           const std::string& from);
    // The list of what a one-by-one send could not send, in a box that scrolls.
    void ReportNotSent(const CSendResult& result, std::size_t total);
    void UpdateHideRecipients();
    // Bytes of the book (in its code page) as mail text.
    std::string MailText(std::string_view storeBytes) const;

    const ComposeMode mode_;
    CComposeHost* const host_;
    platform::Prompter& prompter_;
    const platform::Clock& clock_;
    const TextCodec codec_;
    platform::SecretStore* const secrets_;
    int group_ = 0;
    QString server_;
    std::uint16_t port_ = 25;
    SmtpSecurity security_ = SmtpSecurity::None;
    QString login_;
    QString trustedCertificates_;
    QString signature_;
    QStringList attachments_;
    bool ended_ = false;

    std::map<int, QWidget*> controls_;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* bcc_ = nullptr;
    QCheckBox* hideRecipients_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QPushButton* add_ = nullptr;
    QCheckBox* allAtOnce_ = nullptr;
    QCheckBox* oneByOne_ = nullptr;
    QLabel* firstAttachment_ = nullptr;
    QCheckBox* includeSignature_ = nullptr;
    QCheckBox* copyToMyself_ = nullptr;
    QPushButton* send_ = nullptr;
};
