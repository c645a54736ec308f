/*
 * Runs a callable and turns its outcome into text, testing for FormatError before the general
 * exception so its own message is used.
 */
#include "support/error_of.h"

#include "domain/format_error.h"

#include <exception>

QString errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const FormatError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("(other) ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no error)");
}
