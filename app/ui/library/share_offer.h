#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

// What the share dialog of one file offers: the file's name, saving it (the path written, or none
// when the user cancelled), opening the folder of a saved file, and the system share sheet.
struct ShareOffer {
    QString fileName;
    std::function<QFuture<std::optional<QString>>()> save;
    std::function<QFuture<QFuture<void>>(const QString& path)> openFolder;  // see DesktopShareDialog
    std::function<QFuture<void>()> share;
};
