/*
 * Moves the dialog's preferences between this struct and the key. Read takes the optional values
 * of CStoredPreferences, keeps each field's starting value where one is missing, derives the
 * security and port from what was found, and then applies the colour rule. Write puts every field
 * back and reports only the first error. Two free helpers check an address and turn a port text
 * into a number.
 */
#include "settings/SettingsValues.h"

#include "settings/Preferences.h"
#include "settings/SettingsKey.h"
#include "settings/StoredPreferences.h"

void CSettingsValues::Read(const CSettingsKey& key) {
    const CStoredPreferences stored = CStoredPreferences::Read(key);
    background = stored.background.value_or(background);
    text = stored.text.value_or(text);
    link = stored.link.value_or(link);
    // Any stored number other than 1, 2 included, leaves the box unticked.
    if (stored.minimize)
        minimize = *stored.minimize == 1;
    fontFace = stored.fontFace.value_or(fontFace);
    userName = stored.userName.value_or(userName);
    email = stored.email.value_or(email);
    smtp = stored.smtp.value_or(smtp);
    signature = stored.signature.value_or(signature);
    if (stored.smtpPort)
        smtpPort = *stored.smtpPort;
    feedbackAddress = stored.feedbackAddress.value_or(feedbackAddress);
    smtpLogin = stored.smtpLogin.value_or(smtpLogin);
    // A server name made only of blanks counts as no server.
    const bool namesServer = stored.smtp && !stored.smtp->trimmed().isEmpty();
    // Example: a file naming a server but holding no security gets None; a file with neither gets
    // StartTls, and its port follows DefaultSmtpPort unless a port other than 25 was stored.
    if (stored.smtpSecurity)
        // A number that names no security shows the safe choice, for the user to see.
        smtpSecurity =
            SmtpSecurityFromNumber(*stored.smtpSecurity).value_or(SmtpSecurity::StartTls);
    else if (namesServer)
        smtpSecurity = SmtpSecurity::None;
    // The port goes with the security unless one was chosen; the 25 that a file
    // without a server holds was never chosen.
    if (!stored.smtpPort ||
        (!stored.smtpSecurity && !namesServer && SmtpPortNumber(*stored.smtpPort) == 25))
        smtpPort = QString::number(DefaultSmtpPort(smtpSecurity));
    // The colour rule runs last, so it sees the stored colours merged with the white starting
    // values.
    ApplyColourRule();
}

int CSettingsValues::Write(CSettingsKey& key) const {
    int first = CSettingsKey::Success;
    // Only the first failing result is kept; the later writes still run, so one bad value does not
    // stop the rest.
    const auto keep = [&first](int result) {
        if (first == CSettingsKey::Success)
            first = result;
    };
    keep(key.WriteDword(QStringLiteral("Color_Background"), background));
    keep(key.WriteDword(QStringLiteral("Color_Text"), text));
    keep(key.WriteDword(QStringLiteral("Color_Link"), link));
    keep(key.WriteDword(QStringLiteral("Minimize"), minimize ? 1 : 0));
    keep(key.WriteString(QStringLiteral("Font Face"), fontFace));
    keep(key.WriteString(QStringLiteral("User Name"), userName));
    keep(key.WriteString(QStringLiteral("Email"), email));
    keep(key.WriteString(QStringLiteral("SMTP"), smtp));
    keep(key.WriteString(QStringLiteral("Signature"), signature));
    // A port that is not a number stays as it was stored, for the mail to refuse.
    if (const std::uint16_t port = SmtpPortNumber(smtpPort))
        keep(key.WriteDword(QStringLiteral("SMTP Port"), port));
    keep(key.WriteString(QStringLiteral("Feedback Address"), feedbackAddress));
    // The enum goes in as its number, which SmtpSecurityFromNumber maps back on the next Read.
    keep(key.WriteDword(kSmtpSecuritySetting, std::uint32_t(smtpSecurity)));
    keep(key.WriteString(kSmtpLoginSetting, smtpLogin.trimmed()));
    keep(key.WriteDword(QStringLiteral("Version"), kVersion));
    return first;
}

void CSettingsValues::ApplyColourRule() {
    ::ApplyColourRule(background, text, link);
}

void CSettingsValues::SetDefaultColours() {
    background = CPreferences::kDefaultBackground;
    text = CPreferences::kDefaultText;
    link = CPreferences::kDefaultLink;
}

bool IsAcceptableEmail(const QString& address) {
    // Only the presence of '@' is checked, so "a@" passes; the empty text stands for no address
    // given.
    return address.isEmpty() || address.contains(QLatin1Char('@'));
}

std::uint16_t SmtpPortNumber(const QString& text) {
    bool ok = false;
    // Example: " 465 " gives 465, while "0", "70000", "-1" or "abc" give 0, which callers read as
    // no port.
    const uint number = text.trimmed().toUInt(&ok);
    return ok && number >= 1 && number <= 65535 ? std::uint16_t(number) : 0;
}
