#pragma once

#include "settings/SettingsValues.h"

#include <QDialog>
#include <QString>

class CColorPickerButton;
class CSettingsPreview;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
struct CPreferences;

namespace platform {
class Prompter;
class SecretStore;
} // namespace platform

// The user's preferences: the e-mail identity, server, connection security and login,
// starting in the tray, the card's colours and font, and the start-up entry. Opening
// reads the settings (never the keyring); OK writes every value at once, and a
// password typed for the login to the keyring alone. The caller takes the new look
// with ApplyTo().
class CSettingsDlg final : public QDialog {
    Q_OBJECT

public:
    // fontFace: the main window's face, kept when the settings hold none.
    // dataFolder: where this run found data.dat; the start-up entry starts there.
    // secrets: where the login's password is kept.
    CSettingsDlg(platform::Prompter& prompter, platform::SecretStore& secrets,
                 const QString& fontFace, const QString& dataFolder, QWidget* parent = nullptr);

    // The values as the dialog holds them; after OK, as they were written.
    const CSettingsValues& Values() const { return values_; }
    // After OK: the colours, font face and start-up flag for the main window, also
    // when the settings could not be written.
    void ApplyTo(CPreferences& preferences) const;

    // A control by its number, one of the kId constants.
    QWidget* Control(int id) const;
    CColorPickerButton* ColourButton(int id) const;
    CSettingsPreview* Preview() const { return preview_; }

    void OnDefault();
    void OnPutShortcut();
    void OnRemoveShortcut();
    void accept() override;

    static constexpr int kIdDialog = 140;
    static constexpr int kIdUserName = 1032;
    static constexpr int kIdEmail = 1033;
    static constexpr int kIdSmtp = 1034;
    static constexpr int kIdSignature = 1044;
    // Boxes of ours for two mail settings that had none.
    static constexpr int kIdSmtpPort = 1201;
    static constexpr int kIdFeedbackAddress = 1202;
    // And for the connection's security and the login.
    static constexpr int kIdSmtpSecurity = 1203;
    static constexpr int kIdSmtpLogin = 1204;
    static constexpr int kIdSmtpPassword = 1205;
    static constexpr int kIdMinimize = 1051;
    static constexpr int kIdPutShortcut = 1122;
    static constexpr int kIdRemoveShortcut = 1123;
    static constexpr int kIdBackground = 1079;
    static constexpr int kIdText = 1078;
    static constexpr int kIdLink = 1083;
    static constexpr int kIdFontFace = 1082;
    static constexpr int kIdPreview = 1128;
    static constexpr int kIdDefault = 1080;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

private:
    void CreateControls();
    void ShowValues();
    void FillFontList();
    void UpdatePreview();
    // The port follows the security while it is the usual one of the security before.
    void OnSecurityChanged(int index);
    // Keeps the password typed in the keyring, and forgets the one of a login or
    // server that went; tells the user what the keyring refused.
    void StorePassword();

    platform::Prompter& prompter_;
    platform::SecretStore& secrets_;
    QString dataFolder_;
    // The start-up entry starts the program itself, wherever it was started from.
    QString programPath_;
    CSettingsValues values_;
    // The login as it was saved when the dialog opened, whose password the keyring
    // may hold.
    QString savedLogin_;
    QString savedServer_;
    SmtpSecurity shownSecurity_ = SmtpSecurity::None;

    QLineEdit* userName_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* smtp_ = nullptr;
    QLineEdit* smtpPort_ = nullptr;
    QLineEdit* feedbackAddress_ = nullptr;
    QComboBox* security_ = nullptr;
    QLineEdit* login_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPlainTextEdit* signature_ = nullptr;
    QCheckBox* minimize_ = nullptr;
    CColorPickerButton* background_ = nullptr;
    CColorPickerButton* text_ = nullptr;
    CColorPickerButton* link_ = nullptr;
    QComboBox* fonts_ = nullptr;
    CSettingsPreview* preview_ = nullptr;
};
