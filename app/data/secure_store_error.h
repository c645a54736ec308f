#pragma once

#include <QString>

#include <stdexcept>

// The secure store failed (no secret service, locked, refused). Its message never holds a value.
// Beside the other failures that failureSentence reads, so that it needs no store of its own.
class SecureStoreError : public std::runtime_error {
public:
    explicit SecureStoreError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};
