#pragma once

#include "platform/whole_file.h"

#include <QString>

// The host's own temporary folder: "skribbets-host-" and the user id inside the system's
// temporary folder, mode 0700 and owned by this user (never the shared folder itself). Empty
// when no such folder can be had.
QString hostTemporaryFolder();

// Creates a new empty file (mode 0600, never an existing name or a link) in that folder, named
// `prefix`, a random hexadecimal number, ".TMP" and `extension`, and returns its path; empty
// when the folder or a unique name cannot be had. The caller writes it and deletes it.
QString makeTempPath(const QString& prefix, const QString& extension);

// Deletes the file; a failure is ignored.
void removeTempFile(const QString& path);
