#pragma once

#include "domain/shared_bytes.h"
#include "domain/skrib_document.h"

#include <QString>

// The image object of the AI draft file: {"mime": type, "base64": standard Base64 with padding}.
Json aiImageJson(const QString& mime, const SharedBytes& bytes);
// The bytes of an image object whose "mime" equals the type sniffed from its bytes; FormatError with
// `invalid` when it is not such an object, std::invalid_argument when its Base64 text is unreadable.
SharedBytes readAiImageJson(const Json& value, const QString& invalid);
