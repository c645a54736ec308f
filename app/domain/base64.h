#pragma once

#include <QtGlobal>

// Standard Base64 (RFC 4648) with padding, written straight into the caller's room: the
// 4 * ceil(size / 3) characters of `size` bytes. Returns the end of what was written.
char* encodeBase64(const char* data, qsizetype size, char* out);
constexpr qsizetype base64Length(qsizetype size) { return 4 * ((size + 2) / 3); }
