#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small file services behind the per-user desktop registration.
namespace xdg {

enum class WriteResult { Unchanged, Written, Failed };

// Writes `bytes` to `path` (atomically, making missing folders) only when the file does
// not already hold exactly them, so a start that finds everything in place writes nothing.
WriteResult writeFileIfChanged(const QString& path, const QByteArray& bytes);

// True when `output` is missing or older than `input`: a database built from the input
// needs building again.
bool isStale(const QString& output, const QString& input);

// Runs a desktop database tool when it is installed. True when it is not installed or
// ended with exit code 0 within the time limit.
bool runToolIfPresent(const QString& program, const QStringList& arguments);

// One argument of a desktop entry's Exec key, always quoted, with the escapes that the
// key's quoting and the file's string syntax both require. Empty when the text cannot be
// written there at all (control characters).
QString quotedExecArgument(const QString& argument);

}  // namespace xdg
