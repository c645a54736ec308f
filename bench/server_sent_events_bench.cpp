// The event-stream reader (UTF-8 lines, then the Responses events) over a 1 MiB reply, fed in
// 1-byte and in 16 KiB pieces, set beside its floor: the same bytes split into lines, each line
// decoded from UTF-8 into a string (what any reader of the stream does before it reads an event).
// scripts/bench.sh prints the ratio.
#include "data/ai/chat_gpt_response_reader.h"
#include "data/net/server_sent_events.h"

#include <QByteArray>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstring>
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

// The floor: the lines of the bytes, each one a string.
qsizetype splitLines(const QByteArray& bytes) {
    qsizetype total = 0;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = newline ? newline : end;
        const char* textEnd = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
        const QString line = QString::fromUtf8(p, textEnd - p);
        total += line.size();
        benchmark::DoNotOptimize(line);
        p = lineEnd + 1;
    }
    return total;
}

void BM_ReadStream(benchmark::State& state) {
    const qsizetype chunk = state.range(0);
    if (read(reply(), chunk) == 0) throw std::runtime_error("no reply");
    for (auto _ : state) benchmark::DoNotOptimize(read(reply(), chunk));
    state.SetBytesProcessed(state.iterations() * reply().size());
    state.SetLabel("floor=floor_split_lines");
}
BENCHMARK(BM_ReadStream)->Name("read_stream")->Arg(1)->Arg(16 * 1024)->Unit(benchmark::kMillisecond);

void BM_SplitLines(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(splitLines(reply()));
    state.SetBytesProcessed(state.iterations() * reply().size());
}
BENCHMARK(BM_SplitLines)->Name("floor_split_lines")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
