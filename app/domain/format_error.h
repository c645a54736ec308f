#pragma once

#include <QString>

#include <exception>
#include <string>

// A failure meant for the user: its message is the complete Croatian sentence to show.
class FormatError : public std::exception {
public:
    explicit FormatError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// Throws the FormatError with the sentence meant for the user.
[[noreturn]] inline void fail(const QString& sentence) { throw FormatError(sentence); }
[[noreturn]] inline void fail(const char16_t* sentence) { throw FormatError(QString::fromUtf16(sentence)); }
