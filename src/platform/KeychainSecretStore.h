#pragma once

#include "platform/SecretStore.h"

#include <chrono>

namespace platform {

// The Secret Service of the desktop (GNOME Keyring, KWallet, KeePassXC) through
// QtKeychain. Never falls back to a file in the clear: without a keyring, writing
// fails with a message that says so. Each call waits for the keyring's answer, which
// may first ask the user to unlock it, but no longer than patience: a keyring that
// hangs fails the call with a message. Read may be called from any thread: from
// another than the application's, the keyring is asked on the application's thread
// without holding it, so a window stays free while the keyring asks or hangs. Write
// and Remove belong to the application's thread.
class KeychainSecretStore final : public SecretStore {
public:
    static constexpr std::chrono::milliseconds kPatience = std::chrono::minutes(2);

    // service names the program in the keyring.
    explicit KeychainSecretStore(QString service = QStringLiteral("Orvanta"),
                                 std::chrono::milliseconds patience = kPatience);

    Result Read(const QString& key) override;
    Result Write(const QString& key, const QString& secret) override;
    Result Remove(const QString& key) override;

private:
    QString service_;
    std::chrono::milliseconds patience_;
};

} // namespace platform
