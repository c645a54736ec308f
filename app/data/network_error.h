#pragma once

#include <QString>

#include <stdexcept>

// A transfer that failed on the way (no connection, TLS, a time-out): not a sentence for the user,
// the screens show their generic failure text. The message is the network layer's own.
class NetworkError : public std::runtime_error {
public:
    NetworkError(const QString& message, bool timedOut)
        : std::runtime_error(message.toStdString()), message_(message), timedOut_(timedOut) {}

    const QString& message() const noexcept { return message_; }
    bool timedOut() const noexcept { return timedOut_; }

private:
    QString message_;
    bool timedOut_;
};
