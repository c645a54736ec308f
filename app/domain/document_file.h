#pragma once

#include <QtGlobal>

struct SkribDocument;

// The size rules of the writer, checked without writing the archive: raises the writer's size
// errors.
void checkSkribArchiveSize(const SkribDocument& document);
// The byte length of the deck's version-4 file, computed without writing it.
qint64 predictedSkribArchiveSize(const SkribDocument& document);
