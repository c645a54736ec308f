#pragma once

#include "core/encodable_value.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

// The error answer of a method call: a snake_case code, a message (as a rule a complete Croatian
// sentence; it may be absent on the wire) and details. Futures of channel calls fail with it.
class ChannelError : public std::exception {
public:
    ChannelError(QString code, std::optional<QString> message = std::nullopt, EncodableValue details = {});

    const QString& code() const noexcept { return code_; }
    const std::optional<QString>& message() const noexcept { return message_; }
    const EncodableValue& details() const noexcept { return details_; }
    // The message, or the empty text when there was none.
    QString messageText() const { return message_.value_or(QString()); }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString code_;
    std::optional<QString> message_;
    EncodableValue details_;
    std::string what_;
};

// The other side has no handler for the channel, or does not know the method (an empty reply).
class NotImplementedError : public std::exception {
public:
    explicit NotImplementedError(QString channel, QString method);
    const QString& channel() const noexcept { return channel_; }
    const QString& method() const noexcept { return method_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString channel_;
    QString method_;
    std::string what_;
};
