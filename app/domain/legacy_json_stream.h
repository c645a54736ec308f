#pragma once

#include "domain/skrib_document.h"

class Sha256Stream;

// The SHA-256 of a deck's legacy JSON text (SkribDocument::toJson(includeMedia) as compact
// text) computed as the text is written piece by piece, without building the JSON value or
// holding the text whole. The bytes are exactly those of the compact dump.
QString legacyJsonSha256(const SkribDocument& document, bool includeMedia);
// The length of that text in bytes, counted without writing it (media by their Base64 length).
qint64 legacyJsonLength(const SkribDocument& document, bool includeMedia);
