#include "platform/KeychainSecretStore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace platform {

namespace {

QString Explain(QKeychain::Error error, const QString& detail) {
    switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return QStringLiteral("No keyring is available on this desktop to keep the password "
                              "(a Secret Service such as GNOME Keyring or KWallet).");
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("The keyring was not unlocked, so the password could not be "
                              "reached.");
    case QKeychain::AccessDenied:
        return QStringLiteral("The keyring refused access to the password.");
    default:
        break;
    }
    return detail.isEmpty() ? QStringLiteral("The keyring could not be used.")
                            : QStringLiteral("The keyring could not be used: %1").arg(detail);
}

// Starts the job and waits for its answer.
SecretStore::Result Run(QKeychain::Job& job, bool reading) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    SecretStore::Result result;
    const QKeychain::Error error = job.error();
    if (error == QKeychain::NoError) {
        result.status = SecretStore::Status::Ok;
        if (reading)
            result.secret = static_cast<QKeychain::ReadPasswordJob&>(job).textData();
    } else if (error == QKeychain::EntryNotFound) {
        result.status = SecretStore::Status::NotFound;
    } else {
        result.error = Explain(error, job.errorString());
    }
    return result;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : service_(std::move(service)) {}

SecretStore::Result KeychainSecretStore::Read(const QString& key) {
    QKeychain::ReadPasswordJob job(service_);
    job.setKey(key);
    return Run(job, true);
}

SecretStore::Result KeychainSecretStore::Write(const QString& key, const QString& secret) {
    QKeychain::WritePasswordJob job(service_);
    job.setKey(key);
    job.setTextData(secret);
    return Run(job, false);
}

SecretStore::Result KeychainSecretStore::Remove(const QString& key) {
    QKeychain::DeletePasswordJob job(service_);
    job.setKey(key);
    return Run(job, false);
}

} // namespace platform
