#pragma once

#include "data/ai/office_text_source.h"
#include "data/office/office_import.h"

#include <QFuture>
#include <QList>

// The text of a modern Word (.docx) or PowerPoint (.pptx) file as labelled sources in document
// order: one per slide with text, or Word paragraphs packed into parts of at most 100,000
// characters. Blocking, for a worker; raises FormatError with the sentence to show. The container,
// the part reader, the slide order and the error rule are those of the deck import.
QList<OfficeTextSource> extractOfficeText(const OfficeFile& file);
// The same on a background worker.
QFuture<QList<OfficeTextSource>> extractOfficeTextAsync(OfficeFile file);
