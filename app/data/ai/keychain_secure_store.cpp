/*
 * Bridges QtKeychain's signal-based jobs to futures for reading, writing and deleting text
 * entries. Each operation starts a promise, creates a configured job, connects its finish signal
 * and only then starts it, returning the future straight away. The signal handler settles the
 * promise with a value or a SecureStoreError.
 */
#include "data/ai/keychain_secure_store.h"

#include <qt6keychain/keychain.h>

#include <QPromise>

#include <memory>

namespace {

SecureStoreError storeError(const QKeychain::Job* job) {
    // The job's own text names the backend's fault, never the value.
    return SecureStoreError(QStringLiteral("Sigurna pohrana nije dostupna: ") + job->errorString());
}

template <typename JobType>
JobType* newJob(const QString& service, const QString& key) {
    auto* job = new JobType(service);
    // The job deletes itself after finishing, so the operations keep no pointer to it.
    job->setAutoDelete(true);
    // Refuses QtKeychain's plain-text fallback; without a usable keyring the job ends in an error
    // instead.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : service_(std::move(service)) {}

QFuture<std::optional<QString>> KeychainSecureStore::read(const QString& key) {
    // QPromise can only be moved and must outlive this call, so the handler holds it through a
    // shared pointer.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto* job = newJob<QKeychain::ReadPasswordJob>(service_, key);
    // Connected before the start, so the finish cannot be missed.
    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* finished) {
        auto* readJob = static_cast<QKeychain::ReadPasswordJob*>(finished);
        if (readJob->error() == QKeychain::NoError) {
            promise->addResult(std::optional<QString>(readJob->textData()));
        } else if (readJob->error() == QKeychain::EntryNotFound) {
            // A missing entry is an answer, not a failure: the future holds an empty optional.
            promise->addResult(std::optional<QString>());
        } else {
            promise->setException(std::make_exception_ptr(storeError(readJob)));
        }
        // Reached from all three branches; without it the future would never count as finished.
        promise->finish();
    });
    job->start();
    return promise->future();
}

QFuture<void> KeychainSecureStore::write(const QString& key, const QString& value) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto* job = newJob<QKeychain::WritePasswordJob>(service_, key);
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* finished) {
        // Unlike in `remove`, every error fails the future here, EntryNotFound included.
        if (finished->error() != QKeychain::NoError)
            promise->setException(std::make_exception_ptr(storeError(finished)));
        promise->finish();
    });
    job->start();
    return promise->future();
}

QFuture<void> KeychainSecureStore::remove(const QString& key) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto* job = newJob<QKeychain::DeletePasswordJob>(service_, key);
    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* finished) {
        // Deleting what is not there leaves the store as asked.
        if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound)
            promise->setException(std::make_exception_ptr(storeError(finished)));
        promise->finish();
    });
    job->start();
    return promise->future();
}
