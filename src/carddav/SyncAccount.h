#pragma once

#include "platform/Prompter.h"

#include <QString>
#include <QUrl>
#include <vector>

namespace platform {
class SecretStore;
}

// The CardDAV account as the user's settings keep it: the server's address and the
// user name beside the other preferences, the password only in the desktop's keyring.
namespace carddav {

// The names of the values in the preferences key.
inline const QString kServerSetting = QStringLiteral("CardDAV Server");
inline const QString kUserSetting = QStringLiteral("CardDAV User");
inline const QString kSyncMinutesSetting = QStringLiteral("CardDAV Sync Minutes");

// How often the program syncs by itself at most, and at least.
inline constexpr int kMinSyncMinutes = 5;
inline constexpr int kMaxSyncMinutes = 24 * 60;

struct CAccountSettings {
    QUrl server;
    QString userName;
    // Minutes between syncs while the program runs; 0: only Sync Now.
    int syncMinutes = 0;

    bool IsSet() const { return !server.isEmpty(); }
};

// What saving or forgetting did, and what to tell the user about it.
struct CAccountOutcome {
    // The settings now hold what was asked for (a password the keyring refused aside).
    bool done = false;
    std::vector<platform::MessageBox> messages;
};

// The key the password is kept under in the keyring: one per user and server, so
// that another account's password is never sent to this server.
QString SecretKeyFor(const CAccountSettings& account);

// The account in the settings; not set when there is none.
CAccountSettings LoadAccount();

// Keeps account in the settings and password in secrets, replacing the account there
// was, whose password leaves the keyring. An address that would send the password
// unencrypted or a missing user name is refused, and nothing is saved. A keyring that
// fails keeps the account without a password, never falls back to a file, and says so;
// an empty password removes the one kept.
CAccountOutcome SaveAccount(const CAccountSettings& account, const QString& password,
                            platform::SecretStore& secrets);

// Removes the account from the settings and its password from the keyring.
CAccountOutcome ForgetAccount(platform::SecretStore& secrets);

// The caption of the account's messages.
inline const QString kAccountCaption = QStringLiteral("CardDAV Account");

} // namespace carddav
