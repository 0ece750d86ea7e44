#pragma once

#include "platform/SecretStore.h"

namespace platform {

// The Secret Service of the desktop (GNOME Keyring, KWallet, KeePassXC) through
// QtKeychain. Never falls back to a file in the clear: without a keyring, writing
// fails with a message that says so. Each call waits for the keyring's answer, which
// may first ask the user to unlock it.
class KeychainSecretStore final : public SecretStore {
public:
    // service names the program in the keyring.
    explicit KeychainSecretStore(QString service = QStringLiteral("Orvanta"));

    Result Read(const QString& key) override;
    Result Write(const QString& key, const QString& secret) override;
    Result Remove(const QString& key) override;

private:
    QString service_;
};

} // namespace platform
