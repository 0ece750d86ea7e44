/*
 * Builds the settings dialog, loads its values from the settings key, shows them, checks them on
 * OK and writes them back, and hands the typed password to the keyring. The constructor reads
 * values_ and remembers the saved login and server. CreateControls then lays out and wires the
 * widgets, and ShowValues copies values_ into them; this order is needed because ShowValues uses
 * the widgets and the filled font list. The colour buttons and the font list feed UpdatePreview.
 * accept checks the input, copies every box back into values_ and writes them through one open of
 * the key, and it calls StorePassword only after a successful write.
 */
#include "settings/SettingsDlg.h"

#include "controls/ColorPickerButton.h"
#include "controls/ControlId.h"
#include "controls/TextBox.h"
#include "mail/MailSettings.h"
#include "platform/Prompter.h"
#include "platform/SecretStore.h"
#include "settings/Preferences.h"
#include "settings/SettingsKey.h"
#include "settings/SettingsPreview.h"
#include "settings/ShortcutFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kDefaultFace = QStringLiteral("Arial");

// A family offered by two foundries is listed as "Face [foundry]"; the card knows
// faces by their names alone.
QString FaceName(const QString& family) {
    // bracket > 0 keeps a name that begins with " [" whole: "Sans [Foundry]" gives "Sans", and
    // plain "Sans" stays as it is.
    const qsizetype bracket = family.indexOf(QStringLiteral(" ["));
    return bracket > 0 && family.endsWith(QLatin1Char(']')) ? family.left(bracket) : family;
}

// The stored signature uses CRLF line ends; the edit box works with LF alone.
QString FromStored(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString ToStored(QString text) {
    // Turning CRLF into LF first keeps existing pairs from becoming CR CR LF: "a\r\nb\nc" gives
    // "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

} // namespace

CSettingsDlg::CSettingsDlg(platform::Prompter& prompter, platform::SecretStore& secrets,
                           const QString& fontFace, const QString& dataFolder, QWidget* parent)
    : QDialog(parent), prompter_(prompter), secrets_(secrets), dataFolder_(dataFolder),
      programPath_(QCoreApplication::applicationFilePath()) {
    controls::Named(this, kIdDialog);
    setWindowTitle(tr("Settings..."));

    // Set before Read, so a stored face replaces it and an absent one keeps the main window's
    // face.
    values_.fontFace = fontFace;
    CSettingsKey key;
    if (key.Open(CSettingsKey::CurrentUser, kOrvantaKey) == CSettingsKey::Success)
        values_.Read(key);
    values_.ApplyColourRule();
    // Trimmed as accept trims the new login, so StorePassword compares keys built the same way.
    savedLogin_ = values_.smtpLogin.trimmed();
    savedServer_ = values_.smtp;

    CreateControls();
    ShowValues();
}

void CSettingsDlg::CreateControls() {
    auto* mail = new QGroupBox(tr("Email Configuration"), this);
    auto* mailForm = new QFormLayout(mail);
    mailForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Each widget gets its control number, so Control() and ColourButton() can find it later.
    userName_ = controls::Named(controls::NewTextBox(mail), kIdUserName);
    email_ = controls::Named(controls::NewTextBox(mail), kIdEmail);
    smtp_ = controls::Named(controls::NewTextBox(mail), kIdSmtp);
    smtpPort_ = controls::Named(controls::NewTextBox(mail), kIdSmtpPort);
    feedbackAddress_ = controls::Named(controls::NewTextBox(mail), kIdFeedbackAddress);
    signature_ = controls::Named(new QPlainTextEdit(mail), kIdSignature);
    security_ = controls::Named(new QComboBox(mail), kIdSmtpSecurity);
    security_->addItem(tr("None"), int(SmtpSecurity::None));
    security_->addItem(tr("STARTTLS"), int(SmtpSecurity::StartTls));
    security_->addItem(tr("TLS"), int(SmtpSecurity::Tls));
    security_->setToolTip(
        tr("How the connection to the server is encrypted: STARTTLS (usually port 587) or TLS "
           "from the start (usually port 465), as the mail provider says. None sends "
           "everything in the clear (port 25)."));
    login_ = controls::Named(controls::NewTextBox(mail), kIdSmtpLogin);
    login_->setToolTip(tr("The user name the server wants for a login, often the e-mail "
                          "address. Leave it empty for a server that needs no login."));
    password_ = controls::Named(new QLineEdit(mail), kIdSmtpPassword);
    password_->setEchoMode(QLineEdit::Password);
    password_->setToolTip(tr("Kept in the desktop's keyring, never in a file."));
    for (QLineEdit* box : {userName_, email_, smtp_, feedbackAddress_, login_, password_})
        box->setMinimumWidth(190);
    smtpPort_->setMaxLength(5);
    // Seven digit widths plus a margin leave room for the five digits that setMaxLength allows.
    smtpPort_->setMaximumWidth(smtpPort_->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 7 +
                               16);
    signature_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on instead of typing a tab, so the signature stays in the tab chain built below.
    signature_->setTabChangesFocus(true);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(smtpPort_);
    auto* securityLabel = new QLabel(tr("S&ecurity :"), mail);
    securityLabel->setBuddy(security_);
    portRow->addSpacing(8);
    portRow->addWidget(securityLabel);
    portRow->addWidget(security_, 1);
    mailForm->addRow(tr("Your name :"), userName_);
    mailForm->addRow(tr("Email address :"), email_);
    mailForm->addRow(tr("SMTP server(outgoing) :"), smtp_);
    mailForm->addRow(tr("SMTP port :"), portRow);
    mailForm->addRow(tr("Login user name :"), login_);
    mailForm->addRow(tr("Password :"), password_);
    mailForm->addRow(tr("Feedback address :"), feedbackAddress_);
    mailForm->addRow(new QLabel(tr("Signature :"), mail));
    mailForm->addRow(signature_);
    // Down the form as it reads, the boxes of the connection and the login included.
    QWidget* previous = userName_;
    for (QWidget* next :
         std::initializer_list<QWidget*>{email_, smtp_, smtpPort_, security_, login_, password_,
                                         feedbackAddress_, signature_}) {
        // Chains each widget to the next in the list, so focus follows the form from top to
        // bottom.
        setTabOrder(previous, next);
        previous = next;
    }
    connect(security_, &QComboBox::currentIndexChanged, this, &CSettingsDlg::OnSecurityChanged);
    // The password box is enabled only while the login has non-blank text; a login of spaces
    // counts as none, because accept trims it.
    connect(login_, &QLineEdit::textChanged, this,
            [this](const QString& login) { password_->setEnabled(!login.trimmed().isEmpty()); });

    auto* startup = new QGroupBox(tr("Start-Up "), this);
    auto* startupColumn = new QVBoxLayout(startup);
    minimize_ = controls::Named(
        new QCheckBox(tr("Minimize to tray icon when the program starts"), startup), kIdMinimize);
    auto* put = controls::Named(new QPushButton(tr("&Put a shortcut in StartUp folder"), startup),
                                kIdPutShortcut);
    auto* remove = controls::Named(
        new QPushButton(tr("&Remove shortcut from StartUp folder"), startup), kIdRemoveShortcut);
    // Without auto-default, focusing these buttons does not make them the button Enter presses;
    // Enter stays with OK.
    for (QPushButton* button : {put, remove})
        button->setAutoDefault(false);
    startupColumn->addWidget(minimize_);
    startupColumn->addWidget(put);
    startupColumn->addWidget(remove);
    connect(put, &QPushButton::clicked, this, &CSettingsDlg::OnPutShortcut);
    connect(remove, &QPushButton::clicked, this, &CSettingsDlg::OnRemoveShortcut);

    auto* look = new QGroupBox(tr("Appearance"), this);
    auto* lookGrid = new QGridLayout(look);
    background_ = controls::Named(new CColorPickerButton(prompter_, look), kIdBackground);
    text_ = controls::Named(new CColorPickerButton(prompter_, look), kIdText);
    link_ = controls::Named(new CColorPickerButton(prompter_, look), kIdLink);
    fonts_ = controls::Named(new QComboBox(look), kIdFontFace);
    preview_ = controls::Named(new CSettingsPreview(look), kIdPreview);
    // The preview's minimum is its size hint, so the grid never squeezes it.
    preview_->setMinimumSize(preview_->sizeHint());
    auto* byDefault = controls::Named(new QPushButton(tr("&Default"), look), kIdDefault);
    byDefault->setAutoDefault(false);
    lookGrid->addWidget(new QLabel(tr("Background Color :"), look), 0, 0);
    lookGrid->addWidget(background_, 0, 1);
    lookGrid->addWidget(new QLabel(tr("Text Color :"), look), 1, 0);
    lookGrid->addWidget(text_, 1, 1);
    lookGrid->addWidget(new QLabel(tr("Link Color :"), look), 2, 0);
    lookGrid->addWidget(link_, 2, 1);
    lookGrid->addWidget(new QLabel(tr("Font Face :"), look), 3, 0);
    lookGrid->addWidget(fonts_, 3, 1, 1, 2);
    lookGrid->addWidget(new QLabel(tr("Preview :"), look), 0, 2, Qt::AlignBottom);
    lookGrid->addWidget(preview_, 1, 2, 2, 1);
    lookGrid->addWidget(byDefault, 4, 0);
    lookGrid->setColumnStretch(2, 1);
    for (CColorPickerButton* button : {background_, text_, link_})
        connect(button, &CColorPickerButton::colorChosen, this, &CSettingsDlg::UpdatePreview);
    connect(fonts_, &QComboBox::currentIndexChanged, this, &CSettingsDlg::UpdatePreview);
    connect(byDefault, &QPushButton::clicked, this, &CSettingsDlg::OnDefault);

    auto* ok = controls::Named(new QPushButton(tr("&OK"), this), kIdOk);
    auto* cancel = controls::Named(new QPushButton(tr("&Cancel"), this), kIdCancel);
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CSettingsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSettingsDlg::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(startup);
    right->addWidget(look);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    auto* columns = new QHBoxLayout(this);
    columns->addWidget(mail, 1);
    columns->addLayout(right);

    // Filled here, before the constructor calls ShowValues, which looks up the stored face in this
    // list.
    FillFontList();
}

void CSettingsDlg::FillFontList() {
    QStringList faces;
    // Only scalable, non-private families are offered. FaceName strips the foundry, so the two
    // entries of one family collapse into one when duplicates are removed.
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isScalable(family) && !QFontDatabase::isPrivateFamily(family))
            faces << FaceName(family);
    }
    std::sort(faces.begin(), faces.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    faces.removeDuplicates();
    // Adding the first item moves the current index from -1 to 0; blocking signals keeps that from
    // calling UpdatePreview while the colour buttons are still unset.
    const QSignalBlocker quiet(fonts_);
    fonts_->addItems(faces);
}

void CSettingsDlg::ShowValues() {
    userName_->setText(values_.userName);
    email_->setText(values_.email);
    smtp_->setText(values_.smtp);
    smtpPort_->setText(values_.smtpPort);
    feedbackAddress_->setText(values_.feedbackAddress);
    {
        // Blocked so that showing the stored security does not run OnSecurityChanged and overwrite
        // the stored port; shownSecurity_ is set here by hand instead.
        const QSignalBlocker quiet(security_);
        // An unknown stored value makes findData return -1, and the box then shows nothing.
        security_->setCurrentIndex(security_->findData(int(values_.smtpSecurity)));
        shownSecurity_ = values_.smtpSecurity;
    }
    login_->setText(values_.smtpLogin);
    password_->setEnabled(!values_.smtpLogin.trimmed().isEmpty());
    // The keyring is not read here (it may ask to be unlocked): an empty box keeps
    // the password that is there.
    if (!savedLogin_.isEmpty())
        password_->setPlaceholderText(tr("(kept in the keyring; type to change)"));
    signature_->setPlainText(FromStored(values_.signature));
    minimize_->setChecked(values_.minimize);
    background_->SetColor(values_.background);
    text_->SetColor(values_.text);
    link_->SetColor(values_.link);

    int row = -1;
    if (!values_.fontFace.isEmpty()) {
        // A stored face that is not in the list gives -1: the list shows no selection, and both
        // UpdatePreview and accept fall back to values_.fontFace.
        row = fonts_->findText(values_.fontFace, Qt::MatchStartsWith);
    } else {
        row = fonts_->findText(kDefaultFace, Qt::MatchStartsWith);
        // Without the face itself, the one the desktop puts in its place.
        if (row < 0)
            row = fonts_->findText(FaceName(QFontInfo(QFont(kDefaultFace)).family()),
                                   Qt::MatchFixedString);
    }
    {
        const QSignalBlocker quiet(fonts_);
        // The index is set with signals blocked, and the preview is refreshed once, just below.
        fonts_->setCurrentIndex(row);
    }
    UpdatePreview();
}

void CSettingsDlg::UpdatePreview() {
    preview_->SetColours(background_->Color(), text_->Color(), link_->Color());
    // With no row chosen the preview keeps the stored face, so it never draws with an empty name.
    preview_->SetFontFace(fonts_->currentIndex() >= 0 ? fonts_->currentText() : values_.fontFace);
}

QWidget* CSettingsDlg::Control(int id) const {
    return controls::FindControl<QWidget>(*this, id);
}

CColorPickerButton* CSettingsDlg::ColourButton(int id) const {
    return controls::FindControl<CColorPickerButton>(*this, id);
}

void CSettingsDlg::OnSecurityChanged(int index) {
    const auto security = SmtpSecurity(security_->itemData(index).toInt());
    // A port of 0 here means the box is empty or invalid, the same test that accept applies.
    const std::uint16_t port = SmtpPortNumber(smtpPort_->text());
    // A port the user chose stays; only an empty or invalid port, or the default port of the
    // previous security, is replaced.
    if (port == 0 || port == DefaultSmtpPort(shownSecurity_))
        smtpPort_->setText(QString::number(DefaultSmtpPort(security)));
    // Remembered so that the next change compares against this security's default port.
    shownSecurity_ = security;
}

void CSettingsDlg::OnDefault() {
    // Resets only the three colours; the font and all other boxes stay, and nothing is written
    // before OK.
    CSettingsValues defaults;
    defaults.SetDefaultColours();
    background_->SetColor(defaults.background);
    text_->SetColor(defaults.text);
    link_->SetColor(defaults.link);
    UpdatePreview();
}

void CSettingsDlg::OnPutShortcut() {
    const QString path = CShortcutFile::StartupPath();
    // Any existing entry is deleted first so that Set starts from a new file; an absent file makes
    // remove fail harmlessly.
    QFile::remove(path);
    CShortcutFile shortcut;
    if (!shortcut.Set(path, programPath_, dataFolder_, tr("Shortcut to Orvanta")))
        platform::Tell(prompter_, tr("Shortcut creation failed"), QString(), platform::Icon::None);
    if (!shortcut.Save())
        platform::Tell(prompter_, tr("Cannot save shortcut"), QString(), platform::Icon::None);
}

void CSettingsDlg::OnRemoveShortcut() {
    // Removing an entry that does not exist also fails, and the user is told.
    if (!QFile::remove(CShortcutFile::StartupPath()))
        platform::Tell(prompter_, tr("Delete fail"), QString(), platform::Icon::None);
}

void CSettingsDlg::accept() {
    const QString email = email_->text();
    // On a rejected address or port the dialog stays open with focus on that box, and nothing is
    // written.
    if (!IsAcceptableEmail(email)) {
        platform::Tell(prompter_, tr("You entered invalid Email address"), tr("Oops..."),
                       platform::Icon::Warning);
        email_->setFocus();
        return;
    }
    if (SmtpPortNumber(smtpPort_->text()) == 0) {
        platform::Tell(prompter_, tr("The SMTP port must be a number from 1 to 65535."),
                       tr("Oops..."), platform::Icon::Warning);
        smtpPort_->setFocus();
        return;
    }
    values_.userName = userName_->text();
    values_.email = email;
    values_.smtp = smtp_->text();
    // The port is saved as the number SmtpPortNumber parsed, so it reads back as plain digits.
    values_.smtpPort = QString::number(SmtpPortNumber(smtpPort_->text()));
    values_.feedbackAddress = feedbackAddress_->text();
    values_.smtpSecurity = SmtpSecurity(security_->currentData().toInt());
    values_.smtpLogin = login_->text().trimmed();
    values_.signature = ToStored(signature_->toPlainText());
    values_.minimize = minimize_->isChecked();
    values_.background = background_->Color();
    values_.text = text_->Color();
    values_.link = link_->Color();
    // With no font row selected, the face read when the dialog opened stays.
    if (fonts_->currentIndex() >= 0)
        values_.fontFace = fonts_->currentText();

    CSettingsKey key;
    int result = key.Open(CSettingsKey::CurrentUser, kOrvantaKey);
    if (result == CSettingsKey::Success)
        result = values_.Write(key);
    // Close writes the file out before the result is checked.
    key.Close();
    // A failed write still closes the dialog, but the keyring is left as it was.
    if (result != CSettingsKey::Success)
        platform::Tell(prompter_, tr("Internal Error!(err:22)"), tr("Error"), platform::Icon::None);
    else
        StorePassword();
    QDialog::accept();
}

void CSettingsDlg::StorePassword() {
    const auto keyringFailed = [this](const QString& what, const QString& why) {
        platform::Tell(prompter_,
                       tr("The desktop's keyring could not %1: %2\n\nOrvanta keeps the mail "
                          "password only there, never in a file. Start a keyring that offers "
                          "the Secret Service (such as GNOME Keyring or KWallet) and enter the "
                          "password again.")
                           .arg(what, why),
                       tr("Settings..."), platform::Icon::Warning);
    };
    // The keyring key comes from login and server together, so a change to either gives a new key.
    // For example, if only the server changes, the password for the old pair is removed, and an
    // empty password box then brings the warning below.
    const QString before =
        savedLogin_.isEmpty() ? QString() : SmtpSecretKey(savedLogin_, savedServer_);
    const QString now =
        values_.smtpLogin.isEmpty() ? QString() : SmtpSecretKey(values_.smtpLogin, values_.smtp);
    const QString password = password_->text();
    // A password stays only as long as the login and server it was given for.
    if (!before.isEmpty() && before != now) {
        const auto removed = secrets_.Remove(before);
        if (removed.status == platform::SecretStore::Status::Failed)
            keyringFailed(tr("forget the password of the login before"), removed.error);
    }
    // With no login there is nothing to keep once the old password is gone.
    if (now.isEmpty())
        return;
    // A typed password overwrites whatever the keyring holds under the current key, and no warning
    // is needed.
    if (!password.isEmpty()) {
        const auto written = secrets_.Write(now, password);
        if (!written.Ok())
            keyringFailed(tr("keep the password"), written.error);
        return;
    }
    // With the same login and server and an empty box, the password already kept stays and nothing
    // is shown.
    if (before != now)
        platform::Tell(prompter_,
                       tr("No password is kept for the login \"%1\" at \"%2\" yet, so mail "
                          "cannot be sent with it.\n\nOpen the settings again and type the "
                          "password.")
                           .arg(values_.smtpLogin, values_.smtp.trimmed()),
                       tr("Settings..."), platform::Icon::Warning);
}

// Copies only the look and the start-up flag; the mail fields and the sort mode stay where they
// are.
void CSettingsDlg::ApplyTo(CPreferences& preferences) const {
    preferences.background = values_.background;
    preferences.text = values_.text;
    preferences.link = values_.link;
    preferences.fontFace = values_.fontFace;
    preferences.minimize = values_.minimize;
}
