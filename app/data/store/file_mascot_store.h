#pragma once

#include "domain/mascot_selection.h"

#include <QFuture>
#include <QString>

// The mascot selection of the last launch in "mascot_selection.json", and the drawing of the next one.
class FileMascotStore {
public:
    explicit FileMascotStore(QString file, MascotSelection::RandomIndex random = MascotSelection::defaultRandom())
        : file_(std::move(file)), random_(std::move(random)) {}

    const QString& file() const { return file_; }

    // This launch's selection, saved for the next one. Never fails: an unreadable previous selection
    // counts as none, and a failed write is ignored.
    QFuture<MascotSelection> nextLaunch();
    MascotSelection drawNextLaunch() const;  // the same, on the calling thread

    // The saved selection, or none when the file is missing or not a valid selection.
    std::optional<MascotSelection> readPrevious() const;

private:
    QString file_;
    MascotSelection::RandomIndex random_;
};
