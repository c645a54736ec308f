// The event-stream reader (UTF-8 lines, then the Responses events) over a 1 MiB reply, fed in
// 1-byte and in 16 KiB pieces, set against a plain scan of the same bytes for line ends
// (vs_scan: the reader's time over the scan's, 1.0 as fast).
#include "data/ai/chat_gpt_response_reader.h"
#include "data/ai/server_sent_events.h"

#include <QByteArray>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

const QByteArray& reply() {
    static const QByteArray bytes = [] {
        QByteArray out;
        const QByteArray event = "event: response.output_text.delta\r\n"
                                 "data: {\"type\":\"response.output_text.delta\",\"delta\":\"Stanica — čđž \\\"x\\\" 😀 \"}\r\n\r\n";
        while (out.size() < (1 << 20) - 200) out += event;
        out += "data: {\"type\":\"response.completed\",\"response\":{\"status\":\"completed\"}}\n\n";
        return out;
    }();
    return bytes;
}

qsizetype read(const QByteArray& bytes, qsizetype chunk) {
    ChatGptResponseReader reader;
    Utf8LineSplitter lines([&reader](const QString& line) { reader.line(line); });
    for (qsizetype at = 0; at < bytes.size(); at += chunk) lines.feed(bytes.constData() + at, qMin(chunk, bytes.size() - at));
    lines.finish();
    return reader.finish().size();
}

qsizetype scan(const QByteArray& bytes) {
    qsizetype ends = 0;
    for (const char c : bytes) ends += c == '\n' || c == '\r';
    return ends;
}

double scanSeconds() {
    static const double seconds = [] {
        constexpr int kRounds = 200;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(scan(reply()));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
    }();
    return seconds;
}

void BM_ReadStream(benchmark::State& state) {
    const qsizetype chunk = state.range(0);
    if (read(reply(), chunk) == 0) throw std::runtime_error("no reply");
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(read(reply(), chunk));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(state.iterations() * reply().size());
    state.counters["vs_scan"] = total / double(state.iterations()) / scanSeconds();
}
BENCHMARK(BM_ReadStream)->Arg(1)->Arg(16 * 1024)->Unit(benchmark::kMillisecond);

void BM_PlainScanOfTheSameBytes(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(scan(reply()));
    state.SetBytesProcessed(state.iterations() * reply().size());
}
BENCHMARK(BM_PlainScanOfTheSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
