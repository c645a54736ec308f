#pragma once

#include <QString>

#include <stdexcept>

// A transfer that failed on the way (no connection, TLS, a time-out). The message is the network
// layer's own (English, for whoever reads a log or a test); the sentence is what the learner is
// told, naming what failed: the caller's own, or the general one for a connection that failed or
// gave no answer in time.
class NetworkError : public std::runtime_error {
public:
    NetworkError(const QString& message, bool timedOut, const QString& sentence = QString())
        : std::runtime_error(message.toStdString()), message_(message), timedOut_(timedOut),
          sentence_(sentence.isEmpty() ? generalSentence(timedOut) : sentence) {}

    const QString& message() const noexcept { return message_; }
    bool timedOut() const noexcept { return timedOut_; }
    const QString& sentence() const noexcept { return sentence_; }

    static QString generalSentence(bool timedOut) {
        return timedOut ? QStringLiteral(
                              "Poslužitelj nije odgovorio na vrijeme. Provjeri vezu s internetom pa "
                              "pokušaj ponovno.")
                        : QStringLiteral(
                              "Veza s poslužiteljem nije uspjela. Provjeri vezu s internetom pa "
                              "pokušaj ponovno.");
    }

private:
    QString message_;
    bool timedOut_;
    QString sentence_;
};
