#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The program's arguments without its name. An argument that is not valid UTF-8 becomes
// the empty string (it can name no file and matches no switch).
QStringList readCommandLineArguments(int argc, char** argv);

// What a run does, decided from the arguments alone before anything else is set up.
enum class RunKind { Ordinary, RegisterFileTypes, CheckShareAttachment };
RunKind switchRun(const QStringList& arguments);

// The document or pack path a later start hands to the running instance: that of
// `fileFromArguments`, a relative one made absolute here, since the running instance
// resolves paths against its own working folder.
std::optional<QString> handOffPath(const QStringList& arguments);
