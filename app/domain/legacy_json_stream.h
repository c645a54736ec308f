#pragma once

#include "domain/skrib_document.h"

#include <functional>
#include <string>

// The SHA-256 of a deck's legacy JSON text (SkribDocument::toJson(includeMedia) as compact
// text) computed as the text is written piece by piece, without building the JSON value or
// holding the text whole. The bytes are exactly those of the compact dump.
QString legacyJsonSha256(const SkribDocument& document, bool includeMedia);
// The SHA-256 of that text with every medium named "media/" and the hex SHA-256 of its bytes, as
// the writer names them, hashed as it is written.
QString skribManifestSha256(const SkribDocument& document);
// The length of that text in bytes, counted without writing it (media by their Base64 length).
qint64 legacyJsonLength(const SkribDocument& document, bool includeMedia);
// True when that text with media is at most `limit` bytes long.
bool legacyJsonFits(const SkribDocument& document, qint64 limit);
// That text itself.
std::string legacyJsonText(const SkribDocument& document, bool includeMedia);

// The version-4 manifest, written into `text`, whose room is reused: the legacy text without media,
// of version 4, each medium written as {"mime": its type or "", "file": "media/" and the hex
// SHA-256 of its bytes} and the cover last.
void writeSkribManifestText(const SkribDocument& document, std::string& text);
// The SHA-256 of that manifest with every medium named "media/" and the hex SHA-256 of its bytes, as
// the writer names them, hashed as it is written.
QString skribManifestSha256(const SkribDocument& document);
// The length of that manifest in bytes, counted without writing it or hashing any medium.
qint64 skribManifestLength(const SkribDocument& document);
