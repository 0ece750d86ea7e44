/*
 * Implements the keyring store over QtKeychain jobs, with the insecure fallback turned off on
 * every job. Write, Remove and a Read on the application's thread go through Run, which waits in a
 * local event loop bounded by a single-shot timer. A Read from another thread instead queues its
 * job onto the application's thread and polls a future for the answer. A finished job becomes a
 * Result through ResultOf, with Explain wording the failures, and NoAnswer stands for a keyring
 * that outlasted the patience.
 */
#include "platform/KeychainSecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <future>
#include <memory>
#include <qt6keychain/keychain.h>

namespace platform {

namespace {

// Missing backend and unimplemented calls share one message; errors not named here use the job's
// own detail, or a general text when it has none.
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

// reading must be true only for a ReadPasswordJob, because the cast is unchecked. A missing entry
// is NotFound with no error text, and any other failure sets only the error text.
SecretStore::Result ResultOf(const QKeychain::Job& job, bool reading) {
    SecretStore::Result result;
    const QKeychain::Error error = job.error();
    if (error == QKeychain::NoError) {
        result.status = SecretStore::Status::Ok;
        if (reading)
            result.secret = static_cast<const QKeychain::ReadPasswordJob&>(job).textData();
    } else if (error == QKeychain::EntryNotFound) {
        result.status = SecretStore::Status::NotFound;
    } else {
        result.error = Explain(error, job.errorString());
    }
    return result;
}

// The patience is written in whole seconds, truncated: the default two minutes reads "120
// seconds", and 90500 ms reads "90".
SecretStore::Result NoAnswer(std::chrono::milliseconds patience) {
    SecretStore::Result result;
    result.error = QStringLiteral("The keyring did not answer within %1 seconds.")
                       .arg(std::chrono::duration_cast<std::chrono::seconds>(patience).count());
    return result;
}

// Starts the job and waits for its answer, or until patience runs out. A job left
// waiting is not destroyed under the keyring's pending answer: it goes by itself once
// that comes.
SecretStore::Result Run(std::unique_ptr<QKeychain::Job> job, bool reading,
                        std::chrono::milliseconds patience) {
    // The unique_ptr owns the job while waiting, so a job that answers in time is destroyed when
    // Run returns.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    // finished is checked right after start, since start may already have emitted finished; then
    // the loop is never entered.
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer patienceOver;
    patienceOver.setSingleShot(true);
    QObject::connect(&patienceOver, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!finished) {
        patienceOver.start(patience);
        // User input is held back during the wait, while other events, the job's answer and the
        // timer included, are still handled.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!finished) {
        // Cut off from the loop and flag that go away on return; ownership passes to the job
        // itself, which deletes itself once the late answer arrives.
        job->disconnect(&loop);
        job.release()->setAutoDelete(true);
        return NoAnswer(patience);
    }
    return ResultOf(*job, reading);
}

// QtKeychain's jobs all belong to the application's thread; another thread hands the
// read over to it and waits for the answer there, while the application's thread goes
// on with its events.
SecretStore::Result ReadFromOtherThread(const QString& service, const QString& key,
                                        std::chrono::milliseconds patience) {
    // Shared, because the queued lambda and the finished handler may outlive this function when it
    // gives up; setting a value nobody waits for anymore is harmless.
    auto answer = std::make_shared<std::promise<SecretStore::Result>>();
    std::future<SecretStore::Result> answered = answer->get_future();
    // Queued to the application object, so the lambda runs on the application's thread the next
    // time its event loop turns, not on this one.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [service, key, answer] {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setAutoDelete(true);
            job->setInsecureFallback(false);
            job->setKey(key);
            QObject::connect(job, &QKeychain::Job::finished, [answer](QKeychain::Job* done) {
                answer->set_value(ResultOf(*done, true));
            });
            job->start();
        },
        Qt::QueuedConnection);
    // A thread asked to stop (a sync cancelled, a window closing and waiting for it)
    // stops waiting at once.
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    // Polling every 50 ms lets an interruption request or the deadline end the wait within about
    // that time.
    while (answered.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (QThread::currentThread()->isInterruptionRequested()) {
            SecretStore::Result stopped;
            stopped.error = QStringLiteral("Stopped before the keyring answered.");
            return stopped;
        }
        if (std::chrono::steady_clock::now() >= giveUp)
            return NoAnswer(patience);
    }
    return answered.get();
}

// With no application object yet, the calling thread counts as the application's thread and takes
// Run's path.
bool OnApplicationThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || QThread::currentThread() == application->thread();
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds patience)
    : service_(std::move(service)), patience_(patience) {}

// Only Read can cross threads; Write and Remove always go through Run on the caller's thread.
SecretStore::Result KeychainSecretStore::Read(const QString& key) {
    if (!OnApplicationThread())
        return ReadFromOtherThread(service_, key, patience_);
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service_);
    job->setKey(key);
    return Run(std::move(job), true, patience_);
}

SecretStore::Result KeychainSecretStore::Write(const QString& key, const QString& secret) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(service_);
    job->setKey(key);
    job->setTextData(secret);
    return Run(std::move(job), false, patience_);
}

SecretStore::Result KeychainSecretStore::Remove(const QString& key) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(service_);
    job->setKey(key);
    return Run(std::move(job), false, patience_);
}

} // namespace platform
