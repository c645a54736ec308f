/*
 * Runs zlib in a loop over a caller's buffer: refill the input when it is used up, offer the
 * remaining room, inflate, then judge the result. `fed` counts input handed over and
 * `result.produced` output kept; together they decide between a finished, overlong, truncated or
 * corrupt stream.
 */
#include "domain/raw_inflate.h"

#include "domain/vector_state.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace {
constexpr qint64 kInflateSlice = 64 * 1024;
constexpr qint64 kWatchedPiece = 256 * 1024;
}  // namespace

RawInflate inflateRaw(QByteArrayView stored, char* out, qint64 capacity, const InflateWatch& watch) {
    z_stream z{};
    // Negative window bits select raw deflate, so zlib expects no header and checks no checksum;
    // that is left to the caller.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    // Releases zlib's state on each return and also when `watch` throws.
    struct Closer {
        z_stream* z;
        ~Closer() { inflateEnd(z); }
    } closer{&z};

    RawInflate result;
    const auto* in = reinterpret_cast<const Bytef*>(stored.data());
    qint64 fed = 0;
    for (;;) {
        if (z.avail_in == 0 && fed < stored.size()) {
            const qint64 slice = std::min<qint64>(kInflateSlice, stored.size() - fed);
            z.next_in = const_cast<Bytef*>(in + fed);
            z.avail_in = uInt(slice);
            fed += slice;
        }
        // Inflate straight into the remaining room; once it is full, a small probe shows
        // whether the stream wants to give more.
        char probe[64];
        // With a capacity of 0 this holds from the first pass, so `out` is never written and an
        // empty stream still completes.
        const bool full = result.produced == capacity;
        z.next_out = reinterpret_cast<Bytef*>(full ? probe : out + result.produced);
        // Even without a watcher a pass is capped at 1 GiB, because `avail_out` is a 32-bit count.
        const qint64 piece = watch ? kWatchedPiece : qint64(1) << 30;
        z.avail_out = full ? uInt(sizeof probe) : uInt(std::min<qint64>(capacity - result.produced, piece));
        const uInt before = z.avail_out;
        clearUpperVectorState();
        const int rc = inflate(&z, Z_NO_FLUSH);
        const qint64 produced = before - z.avail_out;
        if (full && produced > 0) {
            result.outcome = RawInflate::Outcome::TooLong;
            return result;
        }
        if (!full) {
            if (watch && produced > 0) watch(out + result.produced, produced);
            result.produced += produced;
        }
        if (rc == Z_STREAM_END) return result;
        if (rc == Z_OK) continue;
        // No progress: either the next slice is due, or the stream is cut short or broken.
        if (rc == Z_BUF_ERROR && z.avail_in == 0) {
            if (fed < stored.size()) continue;
            result.outcome = RawInflate::Outcome::Truncated;
            return result;
        }
        result.outcome = RawInflate::Outcome::Corrupt;
        return result;
    }
}
