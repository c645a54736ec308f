#pragma once

#include "data/ai/secure_store.h"

#include <QHash>

// A secure store held in memory, for tests: it answers on the next turn of the event loop, as
// the keyring does, and can be told to fail.
class MemorySecureStore : public SecureStore {
public:
    QFuture<std::optional<QString>> read(const QString& key) override;
    QFuture<void> write(const QString& key, const QString& value) override;
    QFuture<void> remove(const QString& key) override;

    const QHash<QString, QString>& entries() const { return entries_; }
    void set(const QString& key, const QString& value) { entries_.insert(key, value); }
    // Every later operation fails with SecureStoreError of this message (empty: none fail).
    void failWith(const QString& message) { failure_ = message; }
    int writes() const { return writes_; }

private:
    QHash<QString, QString> entries_;
    QString failure_;
    int writes_ = 0;
};
