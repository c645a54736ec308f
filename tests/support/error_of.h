#pragma once

#include "domain/format_error.h"

#include <QString>

#include <exception>
#include <functional>

// What `run` throws, for comparing in tests: an `Error` (a FormatError unless said otherwise) as
// its message(), any other exception as "(other) <what>", and "(no error)" when it throws nothing.
template <typename Error = FormatError>
QString errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("(other) ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no error)");
}
