#pragma once

#include "data/ai/secure_store.h"

// The desktop's keyring (the freedesktop secret service) through QtKeychain. Without a secret
// service every operation fails with SecureStoreError: there is no fallback to a plain file.
class KeychainSecureStore : public SecureStore {
public:
    // Entries are filed under `service` (the application's name) and their key.
    explicit KeychainSecureStore(QString service);

    QFuture<std::optional<QString>> read(const QString& key) override;
    QFuture<void> write(const QString& key, const QString& value) override;
    QFuture<void> remove(const QString& key) override;

private:
    QString service_;
};
