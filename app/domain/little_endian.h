#pragma once

#include <QByteArray>

#include <cstdint>

// Little-endian fields appended to a byte string, as ZIP records and RIFF chunks hold them.
namespace little_endian {

inline void put16(QByteArray& out, std::uint32_t v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

inline void put32(QByteArray& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace little_endian
