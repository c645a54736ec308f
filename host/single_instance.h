#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One running instance per user: the lock marks it, its main window listens on the socket
// beside the lock once its shell integration is ready.
struct SingleInstancePaths {
    QString lockFile;
    QString socketFile;
};

// The paths in the user's private runtime folder; none when that folder cannot be made.
std::optional<SingleInstancePaths> singleInstancePaths();

// A later start: finds the ready main window (100 attempts, 50 ms apart), hands it the
// document or pack path of the arguments, if any, and has it brought forward. Returns the
// exit code: 0 when handed over or when there was no path to hand over, 1 when no ready
// window answered or the hand-off was refused or timed out.
int runSecondInstance(const QString& socketFile, const QStringList& arguments);
