#include "data/host/file_from_arguments.h"

std::optional<QString> fileFromArguments(const QStringList& arguments) {
    QString candidate;
    if (arguments.size() == 2 && arguments[0] == QLatin1String("--open")) {
        candidate = arguments[1];
    } else if (arguments.size() == 1) {
        candidate = arguments[0];
    } else {
        return std::nullopt;
    }
    if (candidate.contains(QChar(u'\0'))) return std::nullopt;
    const QString lower = candidate.toLower();
    if (!lower.endsWith(QLatin1String(".skribbet")) && !lower.endsWith(QLatin1String(".skribbetpack")))
        return std::nullopt;
    return candidate;
}
