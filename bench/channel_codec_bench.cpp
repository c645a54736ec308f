// The channel codec on the messages that matter: recorded and processed audio (megabytes of
// bytes in a map) and lists of paths.
#include "core/standard_message_codec.h"
#include "core/standard_method_codec.h"

#include <benchmark/benchmark.h>

namespace {

EncodableValue audioReply(qsizetype size) {
    return EncodableValue(EncodableMap{{"bytes", EncodableValue(QByteArray(size, '\x5a'))},
                                       {"mime", "audio/mp4"},
                                       {"durationMs", 93000},
                                       {"bitrate", 96000}});
}

EncodableValue paths(int count) {
    EncodableList list;
    for (int i = 0; i < count; ++i) list.emplace_back(QStringLiteral("/home/ana/Špilje i jame %1.skribbet").arg(i));
    return EncodableValue(std::move(list));
}

void encodeAudio(benchmark::State& state) {
    const EncodableValue value = audioReply(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(StandardMethodCodec::instance().encodeSuccessEnvelope(value));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(encodeAudio)->Arg(1 << 20)->Arg(10 << 20);

void decodeAudio(benchmark::State& state) {
    const QByteArray message = StandardMethodCodec::instance().encodeSuccessEnvelope(audioReply(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(StandardMethodCodec::instance().decodeEnvelope(message));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(decodeAudio)->Arg(1 << 20)->Arg(10 << 20);

void roundTripPaths(benchmark::State& state) {
    const EncodableValue value = paths(int(state.range(0)));
    const auto& codec = StandardMessageCodec::instance();
    for (auto _ : state) benchmark::DoNotOptimize(codec.decodeMessage(codec.encodeMessage(value)));
}
BENCHMARK(roundTripPaths)->Arg(32)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
