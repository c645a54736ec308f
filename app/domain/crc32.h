#pragma once

#include <QtGlobal>

#include <cstdint>

// The ZIP (IEEE) CRC-32 of `size` bytes, continuing from `crc` (0 to start), with the same
// results as zlib's crc32; on processors with carry-less multiplication, several times faster.
std::uint32_t crc32Of(const char* data, qsizetype size, std::uint32_t crc = 0);
