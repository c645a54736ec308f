#pragma once

#include <QString>

#include <system_error>

// A failure of the disk (full, denied, missing folder): the system's own text after the path it
// concerns. The store passes it to the caller unchanged; it is a std::system_error, so callers
// catch it together with the other file failures of the program.
class FileSystemError : public std::system_error {
public:
    FileSystemError(const QString& path, int error)
        : std::system_error(error, std::generic_category(), path.toStdString()),
          message_(QString::fromStdString(what())), path_(path) {}
    // A refusal of our own (an unsafe folder, something that is no regular file), with its own text.
    FileSystemError(const QString& message, std::errc reason)
        : std::system_error(std::make_error_code(reason), message.toStdString()), message_(message) {}

    // The path and the system's text (English), or our own refusal's sentence.
    const QString& message() const noexcept { return message_; }
    // The path the system's failure concerns; empty for a refusal of our own.
    const QString& path() const noexcept { return path_; }

private:
    QString message_;
    QString path_;
};
