#pragma once

#include <QString>

namespace platform {

// The desktop's store of secrets, so that a password is never kept in a settings
// file. Injected, so that tests never touch the user's keyring.
class SecretStore {
public:
    enum class Status { Ok, NotFound, Failed };

    struct Result {
        Status status = Status::Failed;
        // What Read found; empty otherwise.
        QString secret;
        // Why it failed, in words for the user; never holds the secret.
        QString error;

        bool Ok() const { return status == Status::Ok; }
    };

    virtual ~SecretStore() = default;

    // The secret kept under key, NotFound when there is none.
    virtual Result Read(const QString& key) = 0;
    // Keeps secret under key, replacing what was there.
    virtual Result Write(const QString& key, const QString& secret) = 0;
    // Forgets key; NotFound when there was nothing to forget.
    virtual Result Remove(const QString& key) = 0;
};

} // namespace platform
