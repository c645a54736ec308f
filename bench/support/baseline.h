#pragma once

// Shared reference points for the benchmarks: plain zlib of the same bytes, and a wall-clock
// average for runs that Google Benchmark does not time itself.

#include <QByteArray>
#include <QByteArrayView>

#include <zlib.h>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace bench {

// Raw deflate at the fastest level, as our archive writer uses it.
inline QByteArray deflateRaw(const QByteArray& in) {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(in.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Raw inflate of `in` into `out`, which holds exactly the expanded size.
inline void inflateRawInto(QByteArrayView in, QByteArray& out) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("inflate");
}

// Seconds per call of `run`, averaged over at least `minSeconds`.
inline double secondsPerCall(const std::function<void()>& run, double minSeconds) {
    using Clock = std::chrono::steady_clock;
    run();  // warm
    int calls = 0;
    const auto start = Clock::now();
    std::chrono::duration<double> spent{};
    do {
        run();
        ++calls;
        spent = Clock::now() - start;
    } while (spent.count() < minSeconds);
    return spent.count() / calls;
}

}  // namespace bench
