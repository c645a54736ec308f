#pragma once

#include <QString>

// Whether the path names a document (".skribbet") or a pack (".skribbetpack"), letters
// A to Z compared without regard to case. The extension is taken from the file name (after
// the last "/") from its last "."; a leading dot starts no extension.
bool hasCardFileExtension(const QString& path);
