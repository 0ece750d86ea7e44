#pragma once

#include "platform/SecretStore.h"

#include <QMap>

namespace orvtest {

// A keyring in memory. With failWith set every call fails with that message, as a
// desktop without a keyring would.
class FakeSecretStore final : public platform::SecretStore {
public:
    Result Read(const QString& key) override {
        if (!failWith.isEmpty())
            return {Status::Failed, {}, failWith};
        const auto found = secrets.find(key);
        if (found == secrets.end())
            return {Status::NotFound, {}, {}};
        return {Status::Ok, *found, {}};
    }
    Result Write(const QString& key, const QString& secret) override {
        if (!failWith.isEmpty())
            return {Status::Failed, {}, failWith};
        secrets.insert(key, secret);
        return {Status::Ok, {}, {}};
    }
    Result Remove(const QString& key) override {
        if (!failWith.isEmpty())
            return {Status::Failed, {}, failWith};
        return {secrets.remove(key) > 0 ? Status::Ok : Status::NotFound, {}, {}};
    }

    QMap<QString, QString> secrets;
    QString failWith;
};

} // namespace orvtest
