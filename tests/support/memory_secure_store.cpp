/*
 * Applies each operation to a hash at the time of the call and hands its result over through a
 * zero timer, so callers see it from the event loop. The outcome is fixed at the call as well: the
 * failure message is copied then, and changing it later leaves operations under way as they were.
 */
#include "support/memory_secure_store.h"

#include <QPromise>
#include <QTimer>

#include <memory>

namespace {

template <typename T, typename Fill>
QFuture<T> later(Fill fill) {
    // QPromise can only be moved, so it is shared between the timer's lambda and the future taken
    // below.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QTimer::singleShot(0, [promise, fill = std::move(fill)] {
        try {
            fill(*promise);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

}  // namespace

QFuture<std::optional<QString>> MemorySecureStore::read(const QString& key) {
    const QString failure = failure_;
    std::optional<QString> value;
    if (entries_.contains(key)) value = entries_.value(key);
    // An unknown key is no failure: it gives an empty optional.
    return later<std::optional<QString>>([failure, value](QPromise<std::optional<QString>>& promise) {
        if (!failure.isEmpty()) throw SecureStoreError(failure);
        promise.addResult(value);
    });
}

QFuture<void> MemorySecureStore::write(const QString& key, const QString& value) {
    if (failure_.isEmpty()) {
        entries_.insert(key, value);
        ++writes_;
    }
    const QString failure = failure_;
    return later<void>([failure](QPromise<void>&) {
        if (!failure.isEmpty()) throw SecureStoreError(failure);
    });
}

QFuture<void> MemorySecureStore::remove(const QString& key) {
    if (failure_.isEmpty()) entries_.remove(key);
    const QString failure = failure_;
    return later<void>([failure](QPromise<void>&) {
        if (!failure.isEmpty()) throw SecureStoreError(failure);
    });
}
