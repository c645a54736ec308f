#pragma once

#include <QString>

#include <optional>

// The user's private folder for the single-instance lock and the hand-off socket:
// "skribbets" inside $XDG_RUNTIME_DIR when that is a folder of ours with mode 0700,
// else inside "skribbets-runtime" (mode 0700) in the user's own cache folder, never in the
// shared temporary folder, where anyone may take a name first. Every folder on the way
// is checked to be a real folder (no symlink) owned by this user, so no other user can
// plant a socket or a lock there. None when no such folder can be made.
std::optional<QString> privateRuntimeFolder();

// Creates `path` with mode 0700 when it is missing; true when it is then a real folder
// owned by this user that nobody else can enter (a wider mode of our own is narrowed).
bool ensurePrivateFolder(const QString& path);
