#pragma once

#include "core/codec_error.h"
#include "core/encodable_value.h"

#include <QByteArray>

// The standard binary message codec of the channels. One value per message; every number is
// little-endian. Layout of a value: one type byte, then
//   0 null, 1 true, 2 false                  nothing more
//   3 int32                                  4 bytes
//   4 int64                                  8 bytes
//   6 float64                                padding to a multiple of 8, then 8 bytes
//   7 string                                 size, then that many bytes of UTF-8 (an unpaired
//                                            surrogate is written as U+FFFD)
//   8 uint8 list (bytes)                     size, then the bytes
//   9 int32 list                             size, padding to 4, size x 4 bytes
//  10 int64 list                             size, padding to 8, size x 8 bytes
//  11 float64 list                           size, padding to 8, size x 8 bytes
//  12 list                                   size, then that many values
//  13 map                                    size, then that many key and value pairs
//  14 float32 list                           size, padding to 4, size x 4 bytes
// A size below 254 is one byte; 254 is followed by a uint16 and 255 by a uint32 (the writer uses
// the shortest form, the reader takes any). Padding is zero bytes up to the next multiple of the
// element width counted from the first byte of the message (so a method call's arguments align
// relative to the start of the whole call). Type 5 (big integers as text) is not supported.
//
// Decoding is strict and bounded: truncated input, an unknown type byte, a size past the end,
// bytes after the value, a duplicate map key, invalid UTF-8 or lists and maps nested deeper than
// kMaxDepth throw CodecError; nothing is reserved beyond what the remaining bytes can hold.
class StandardMessageCodec {
public:
    static constexpr int kMaxDepth = 64;

    static const StandardMessageCodec& instance();

    QByteArray encodeMessage(const EncodableValue& value) const;
    // An empty message decodes as null.
    EncodableValue decodeMessage(const QByteArray& message) const;

    // Pieces for composite messages (the method codec): append a value to `out`, aligning relative
    // to out's start; read one value at `pos`, advancing it.
    void writeValue(QByteArray& out, const EncodableValue& value) const;
    EncodableValue readValue(const QByteArray& in, qsizetype& pos) const;
};
