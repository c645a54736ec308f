#pragma once

#include <QString>

#include <stdexcept>

// A failure of the disk (full, denied, missing folder). Its message is the system's own text with
// the path it concerns; the store passes it to the caller unchanged.
class FileSystemError : public std::runtime_error {
public:
    explicit FileSystemError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};
