#pragma once

#include <QByteArray>
#include <QString>

// Writes a file at a place the user chose (an exported deck or pack, the prompt of the manual AI
// transfer). The bytes go to a new temporary file beside the target, are flushed to the disk and
// then renamed over the target, and the folder is flushed too: a failure or a crash at any moment
// leaves the file that was there, whole, and no temporary file. A replaced file keeps its
// permissions. Failures raise FileSystemError with the path and the system's error number (said
// to the learner by failureSentence). Blocking: run it on a worker.
void writeUserFile(const QString& path, const QByteArray& bytes);
