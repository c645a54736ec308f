#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

// The file dialogs, kept behind an interface so that the services stay free of widgets and tests
// can answer in the user's place. Filters are in the dialogs' form, "Slike (*.png *.jpg)"; an empty
// filter offers every file.
class FilePicker {
public:
    virtual ~FilePicker() = default;

    // One existing file; none when the user cancels.
    virtual QFuture<std::optional<QString>> openFile(const QString& title, const QString& filter) = 0;
    // Existing files; empty when the user cancels.
    virtual QFuture<QStringList> openFiles(const QString& title, const QString& filter) = 0;
    // Where to write, proposing `proposedName`. The path ends in "." + `defaultSuffix` (in any letter
    // case), and when a file is there the user has agreed to replace it. None when cancelled.
    virtual QFuture<std::optional<QString>> saveFile(const QString& title, const QString& proposedName,
                                                     const QString& defaultSuffix) = 0;
};
