// The channel codec on the messages that matter: recorded and processed audio (megabytes of
// bytes in a map) and lists of paths, each against its floor in the same run: for audio, one copy
// of the bytes into a buffer of its own (copyBytes), which any encode or decode that hands over an
// owned message does; for paths, every path converted to UTF-8 into one buffer with its length,
// then every one widened back into a QString kept in a list (utf8PathsRoundTrip).
#include "core/standard_message_codec.h"
#include "core/standard_method_codec.h"

#include <QStringList>

#include <string>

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
    state.SetLabel("floor=copyBytes/" + std::to_string(state.range(0)));
}
BENCHMARK(encodeAudio)->Arg(1 << 20)->Arg(10 << 20);

void decodeAudio(benchmark::State& state) {
    const QByteArray message = StandardMethodCodec::instance().encodeSuccessEnvelope(audioReply(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(StandardMethodCodec::instance().decodeEnvelope(message));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetLabel("floor=copyBytes/" + std::to_string(state.range(0)));
}
BENCHMARK(decodeAudio)->Arg(1 << 20)->Arg(10 << 20);

void roundTripPaths(benchmark::State& state) {
    const EncodableValue value = paths(int(state.range(0)));
    const auto& codec = StandardMessageCodec::instance();
    for (auto _ : state) benchmark::DoNotOptimize(codec.decodeMessage(codec.encodeMessage(value)));
    state.SetLabel("floor=utf8PathsRoundTrip/" + std::to_string(state.range(0)));
}
BENCHMARK(roundTripPaths)->Arg(32)->Arg(2000);

void copyBytes(benchmark::State& state) {
    const QByteArray bytes(state.range(0), '\x5a');
    for (auto _ : state) {
        QByteArray copy(bytes.constData(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(copyBytes)->Arg(1 << 20)->Arg(10 << 20);

void utf8PathsRoundTrip(benchmark::State& state) {
    QStringList texts;
    for (int i = 0; i < int(state.range(0)); ++i) texts.append(QStringLiteral("/home/ana/Špilje i jame %1.skribbet").arg(i));
    for (auto _ : state) {
        QByteArray out;
        for (const QString& text : texts) {
            const QByteArray utf8 = text.toUtf8();
            out.append(char(utf8.size()));
            out.append(utf8);
        }
        QStringList back;
        back.reserve(texts.size());
        for (qsizetype pos = 0; pos < out.size();) {
            const int n = quint8(out[pos]);
            back.append(QString::fromUtf8(out.constData() + pos + 1, n));
            pos += 1 + n;
        }
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(utf8PathsRoundTrip)->Arg(32)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
