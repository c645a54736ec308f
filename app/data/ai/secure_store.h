#pragma once

#include "data/secure_store_error.h"

#include <QFuture>
#include <QString>

#include <optional>

// The user's secure key-value store: text entries under keys, protected by the desktop for the
// current user. Nothing of a value ever reaches a log, a message or a file of ours.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // The entry's text, or none when there is no entry.
    virtual QFuture<std::optional<QString>> read(const QString& key) = 0;
    // Replaces the whole entry.
    virtual QFuture<void> write(const QString& key, const QString& value) = 0;
    virtual QFuture<void> remove(const QString& key) = 0;
};
