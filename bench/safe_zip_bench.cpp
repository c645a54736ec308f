// The strict ZIP reader beside its floor, measured in the same run: zlib's own inflate (or one
// copy, for stored entries) of every entry into a buffer of its size, and its CRC-32 (the
// fastest this machine has).
// scripts/bench.sh prints the ratio.
#include "support/baseline.h"
#include "support/crc32_floor.h"
#include "domain/safe_zip.h"
#include "domain/sha256.h"
#include "domain/zip_writer.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <string>
#include <stdexcept>

namespace {

struct Archive {
    QByteArray bytes;
    SafeZip::Limits limits;
    qint64 expanded = 0;
};

QByteArray randomBytes(qsizetype n, QRandomGenerator& rng) {
    QByteArray out(n, Qt::Uninitialized);
    rng.fillRange(reinterpret_cast<quint32*>(out.data()), n / 4);
    for (qsizetype i = n / 4 * 4; i < n; ++i) out[i] = char(rng.generate());
    return out;
}

// A document at its limits: 8000 stored media of 3900 bytes, just under 32 MiB in all.
const Archive& smallMedia() {
    static const Archive archive = [] {
        QRandomGenerator rng(1);
        ZipWriter w;
        Archive a;
        for (int i = 0; i < 8000; ++i) {
            const QByteArray media = randomBytes(3900, rng);
            w.add(QStringLiteral("media/") + sha256Hex(media), media, ZipWriter::Method::Stored);
            a.expanded += media.size();
        }
        a.bytes = w.finish();
        a.limits = {8002, 32 << 20, 32 << 20};
        return a;
    }();
    return archive;
}

// A pack of six decks: 5 MiB of incompressible bytes each, deflated.
const Archive& largeDeflated() {
    static const Archive archive = [] {
        QRandomGenerator rng(2);
        ZipWriter w;
        Archive a;
        for (int i = 0; i < 6; ++i) {
            const QByteArray deck = randomBytes(5 << 20, rng);
            w.add(QStringLiteral("sets/%1.skribbet").arg(i), deck, ZipWriter::Method::Deflated);
            a.expanded += deck.size();
        }
        a.bytes = w.finish();
        a.limits = {101, 100 << 20, 100 << 20};
        return a;
    }();
    return archive;
}

using ArchiveOf = const Archive& (*)();

void safeZipPass(const Archive& a) {
    const ZipEntries entries = SafeZip::entries(a.bytes, a.limits);
    for (const ZipEntry& e : entries.list()) benchmark::DoNotOptimize(SafeZip::unpack(e));
}

// The least work: inflate (or copy) each entry into a buffer of its size, plus its CRC-32.
void floorPass(const ZipEntries& entries) {
    for (const ZipEntry& e : entries.list()) {
        QByteArray out(qsizetype(e.size), Qt::Uninitialized);
        const QByteArrayView in = e.bytes();
        if (e.method == 8) {
            bench::inflateRawInto(in, out);
        } else {
            std::copy_n(in.data(), in.size(), out.data());
        }
        if (bench::floorCrc32(out) != e.crc32)
            throw std::runtime_error("crc");
        benchmark::DoNotOptimize(out);
    }
}

void setBytes(benchmark::State& state, const Archive& a) {
    state.SetBytesProcessed(state.iterations() * a.expanded);
    state.counters["entries"] = double(SafeZip::entries(a.bytes, a.limits).size());
    state.counters["archive_MiB"] = double(a.bytes.size()) / (1 << 20);
}

void BM_SafeZip(benchmark::State& state, ArchiveOf archive, const char* name) {
    const Archive& a = archive();
    for (auto _ : state) safeZipPass(a);
    setBytes(state, a);
    state.SetLabel(std::string("floor=floor_inflate_crc/") + name);
}

void BM_SafeZipEntriesOnly(benchmark::State& state, ArchiveOf archive) {
    const Archive& a = archive();
    for (auto _ : state) benchmark::DoNotOptimize(SafeZip::entries(a.bytes, a.limits));
    state.counters["entries"] = double(SafeZip::entries(a.bytes, a.limits).size());
}

void BM_Floor(benchmark::State& state, ArchiveOf archive) {
    const Archive& a = archive();
    const ZipEntries entries = SafeZip::entries(a.bytes, a.limits);
    for (auto _ : state) floorPass(entries);
    setBytes(state, a);
}

void addBenchmarks(const char* name, ArchiveOf archive) {
    benchmark::RegisterBenchmark((std::string("safe_zip/") + name).c_str(), BM_SafeZip, archive, name)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("floor_inflate_crc/") + name).c_str(), BM_Floor, archive)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("entries_only/") + name).c_str(), BM_SafeZipEntriesOnly, archive)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::announceFloorCrc32();
    addBenchmarks("smallMedia", &smallMedia);
    addBenchmarks("largeDeflated", &largeDeflated);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
