/*
 * Keeps the CardDAV account in the user's settings key and its password in a SecretStore keyed per
 * user and server, turning each failure into a warning box for the caller to show. LoadAccount
 * reads what SaveAccount and ForgetAccount write. SaveAccount loads the old account before
 * overwriting the settings, so it can remove a password whose key the new account no longer uses.
 * ForgetAccount clears the keyring before the settings, so a keyring that fails leaves the account
 * in place to be forgotten again.
 */
#include "SyncAccount.h"

#include "DavUrl.h"
#include "platform/SecretStore.h"
#include "settings/SettingsKey.h"

#include <algorithm>
#include <cstdint>

namespace carddav {

namespace {

// Every message here is an OK-only warning under the account caption.
platform::MessageBox Warning(const QString& text) {
    return {text, kAccountCaption, platform::Icon::Warning, platform::Buttons::Ok};
}

platform::MessageBox SettingsFailure() {
    return Warning(QStringLiteral("The account could not be written to the settings file %1.")
                       .arg(CSettingsKey::PathFor(kOrvantaKey)));
}

// what completes "could not …" in the message; why is the keyring's own error text.
platform::MessageBox KeyringFailure(const QString& what, const QString& why) {
    return Warning(QStringLiteral("The desktop's keyring could not %1: %2\n\n"
                                  "Orvanta keeps the password only there, never in a file. "
                                  "Start a keyring that offers the Secret Service (such as "
                                  "GNOME Keyring or KWallet) and enter the password again.")
                       .arg(what, why));
}

} // namespace

// A fixed prefix, the user name, an '@' and the fully encoded server URL, so a change to either
// gives another key and SaveAccount then drops the old password.
QString SecretKeyFor(const CAccountSettings& account) {
    return QStringLiteral("carddav:") + account.userName + QLatin1Char('@') +
           account.server.toString(QUrl::FullyEncoded);
}

CAccountSettings LoadAccount() {
    CAccountSettings account;
    CSettingsKey key;
    // No key or no server value yields a default account, which IsSet reports as not set; the user
    // name is then not read.
    if (key.Open(CSettingsKey::CurrentUser, kOrvantaKey) != CSettingsKey::Success)
        return account;
    QString server;
    if (key.ReadString(kServerSetting, server) != CSettingsKey::Success || server.isEmpty())
        return account;
    account.server = QUrl(server, QUrl::StrictMode);
    key.ReadString(kUserSetting, account.userName);
    std::uint32_t minutes = 0;
    // A stored 0 or a failed read leaves syncMinutes at 0 (Sync Now only); any other value is
    // clamped, so 2 becomes 5 and 3000 becomes 1440.
    if (key.ReadDword(kSyncMinutesSetting, minutes) == CSettingsKey::Success && minutes > 0)
        account.syncMinutes =
            int(std::clamp<std::uint32_t>(minutes, kMinSyncMinutes, kMaxSyncMinutes));
    return account;
}

CAccountOutcome SaveAccount(const CAccountSettings& account, const QString& password,
                            platform::SecretStore& secrets) {
    CAccountOutcome outcome;
    // Both checks run before anything is written, so a refused address or a blank user name
    // (spaces only count as blank) leaves settings and keyring untouched.
    if (const auto refused = RefusedReason(account.server)) {
        outcome.messages.push_back(Warning(*refused));
        return outcome;
    }
    if (account.userName.trimmed().isEmpty()) {
        outcome.messages.push_back(Warning(QStringLiteral("Please enter your user name.")));
        return outcome;
    }
    // Read before the writes below, so it still holds the previous account's server and user name.
    const CAccountSettings before = LoadAccount();
    CSettingsKey key;
    // The first write that fails skips the rest, so the key may then hold some new values and some
    // old; a negative interval is stored as 0.
    if (key.Open(CSettingsKey::CurrentUser, kOrvantaKey) != CSettingsKey::Success ||
        key.WriteString(kServerSetting, account.server.toString(QUrl::FullyEncoded)) !=
            CSettingsKey::Success ||
        key.WriteString(kUserSetting, account.userName) != CSettingsKey::Success ||
        key.WriteDword(kSyncMinutesSetting, std::uint32_t(std::max(account.syncMinutes, 0))) !=
            CSettingsKey::Success) {
        outcome.messages.push_back(SettingsFailure());
        return outcome;
    }
    key.Close();
    // From here the settings are saved: keyring troubles only add warnings and leave done true.
    outcome.done = true;

    const QString secretKey = SecretKeyFor(account);
    // A password stays only as long as the account it belongs to.
    if (before.IsSet() && SecretKeyFor(before) != secretKey) {
        const auto removed = secrets.Remove(SecretKeyFor(before));
        if (removed.status == platform::SecretStore::Status::Failed)
            outcome.messages.push_back(
                KeyringFailure(QStringLiteral("forget the old account's password"), removed.error));
    }
    // An empty password clears the stored one instead of writing an empty secret.
    if (password.isEmpty()) {
        const auto removed = secrets.Remove(secretKey);
        if (removed.status == platform::SecretStore::Status::Failed)
            outcome.messages.push_back(
                KeyringFailure(QStringLiteral("forget the password"), removed.error));
        return outcome;
    }
    const auto written = secrets.Write(secretKey, password);
    if (!written.Ok())
        outcome.messages.push_back(Warning(
            QStringLiteral("The account is saved without its password: the desktop's keyring "
                           "could not keep it (%1).\n\n"
                           "Orvanta keeps the password only there, never in a file. Start a "
                           "keyring that offers the Secret Service (such as GNOME Keyring or "
                           "KWallet) and enter the password again.")
                .arg(written.error)));
    return outcome;
}

CAccountOutcome ForgetAccount(platform::SecretStore& secrets) {
    CAccountOutcome outcome;
    const CAccountSettings account = LoadAccount();
    // Keyring first: if it fails, the settings still name the account, so the next try can find
    // the password's key again.
    if (account.IsSet()) {
        const auto removed = secrets.Remove(SecretKeyFor(account));
        if (removed.status == platform::SecretStore::Status::Failed) {
            outcome.messages.push_back(
                KeyringFailure(QStringLiteral("forget the password"), removed.error));
            return outcome;
        }
    }
    CSettingsKey key;
    if (key.Open(CSettingsKey::CurrentUser, kOrvantaKey) != CSettingsKey::Success) {
        outcome.messages.push_back(SettingsFailure());
        return outcome;
    }
    // A value already absent counts as deleted, so forgetting twice succeeds; any other failure
    // stops at that value.
    for (const QString& name : {kServerSetting, kUserSetting, kSyncMinutesSetting})
        if (const int result = key.DeleteValue(name);
            result != CSettingsKey::Success && result != CSettingsKey::NotFound) {
            outcome.messages.push_back(SettingsFailure());
            return outcome;
        }
    outcome.done = true;
    return outcome;
}

} // namespace carddav
