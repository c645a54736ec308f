#pragma once

#include <QByteArrayView>

#include <functional>

// Raw deflate data (no zlib or gzip header) inflated into a buffer of fixed size. Input is fed
// in slices and the output never grows past the buffer, so a stream that lies about its size
// costs no more than the buffer; each caller words its own sentence from the outcome.
struct RawInflate {
    enum class Outcome {
        Complete,   // the stream ended within the buffer
        TooLong,    // the stream would give more than the buffer holds
        Truncated,  // the input ran out before the stream ended
        Corrupt,    // not a valid deflate stream
    };
    Outcome outcome = Outcome::Complete;
    qint64 produced = 0;  // bytes written to the buffer
};

// `watch`, when given, sees each piece of output as it is made (a few hundred KiB at most) and
// may throw to stop early.
using InflateWatch = std::function<void(const char* piece, qint64 length)>;
RawInflate inflateRaw(QByteArrayView stored, char* out, qint64 capacity, const InflateWatch& watch = {});
