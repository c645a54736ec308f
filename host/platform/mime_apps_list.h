#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The desktop's choice of default application per file type ("mimeapps.list" files).
namespace mime_apps {

// Every list that can name a default, highest priority first: the user's and the system's
// configuration folders, then the application folders of the data folders, each with the
// desktop-specific variants first, and the older "defaults.list".
QStringList defaultListFiles();

// Whether any of `files` names a non-empty default for `mimeType`.
bool hasDefault(const QStringList& files, const QString& mimeType);
// Whether one list's text names a non-empty default for `mimeType`.
bool textHasDefault(const QByteArray& text, const QString& mimeType);

// The list's text with `mimeType=desktopId` added to its "[Default Applications]" group
// (made at the end when missing); every other line stays as it was.
QByteArray withDefault(const QByteArray& text, const QString& mimeType, const QString& desktopId);

// The user's own list, where a default of ours is written.
QString userListFile();

}  // namespace mime_apps
