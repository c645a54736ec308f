#pragma once

#include <QString>

#include <exception>

// What the user is told when an action fails for a reason that has no sentence of its own.
inline const QString kGenericFailureSentence =
    QStringLiteral("Radnja nije uspjela. Provjeri slobodan prostor i pristup datoteci pa pokušaj ponovno.");

// The sentence shown for a failure: a format error's own, a channel error's message from the host,
// that of the failure it wraps (std::nested_exception), otherwise `fallback`.
QString failureSentence(const std::exception_ptr& failure, const QString& fallback = kGenericFailureSentence);
QString failureSentence(const std::exception& failure, const QString& fallback = kGenericFailureSentence);
