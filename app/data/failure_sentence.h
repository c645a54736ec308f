#pragma once

#include <QString>

#include <exception>

// What the user is told when an action fails for a reason that has no sentence of its own.
inline const QString kGenericFailureSentence =
    QStringLiteral("Radnja nije uspjela. Provjeri slobodan prostor i pristup datoteci pa pokušaj ponovno.");

// The one rule for what a failure says to the learner, a Croatian sentence that names what failed:
// a format error's own; a channel error's message from the host; a network failure's sentence; a
// file failure's own refusal, or the system's failure said in words with its path; that of the
// failure it wraps (std::nested_exception); otherwise `fallback`. A library's own text (English)
// is never shown.
QString failureSentence(const std::exception_ptr& failure, const QString& fallback = kGenericFailureSentence);
QString failureSentence(const std::exception& failure, const QString& fallback = kGenericFailureSentence);
