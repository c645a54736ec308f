// Re-encoding a 60 s clip for speech and for music, against its floor run right after each
// re-encoding, so both see the same load of the machine: the same samples converted, encoded
// to AAC at the same rate and bit rate and muxed into an M4A file in memory with FFmpeg's
// libraries called directly, which is the least any re-encoding has to do (counters
// "ratio_to_floor" and "floor_ms").
#include "platform/media_transcoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QCoreApplication>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

namespace mt = media_transcoder;

constexpr int kRate = 44'100;
constexpr int kSeconds = 60;
// RIFF and WAVE take 12 bytes, the fmt chunk 24 and the data chunk's head 8. clip() writes exactly
// this layout and floorEncode skips it without parsing, so the two must change together.
constexpr int kWavHeader = 44;

// 60 s of a slow sweep from 220 to 880 Hz on the left and 330 Hz on the right, 44,100 Hz stereo
// 16 bit, at half the full scale, as a WAV file.
const QByteArray& clip() {
    // Built on the first call and kept for the whole process, so both sides of each comparison
    // read the same bytes.
    static const QByteArray bytes = [] {
        const qint64 frames = qint64(kRate) * kSeconds;
        // Two channels of two bytes each: 2,646,000 frames make 10,584,000 bytes.
        const qint64 dataBytes = frames * 2 * 2;
        QByteArray out(kWavHeader + dataBytes, Qt::Uninitialized);
        char* h = out.data();
        const auto le32 = [](char* at, quint32 v) { qToLittleEndian(v, at); };
        const auto le16 = [](char* at, quint16 v) { qToLittleEndian(v, at); };
        std::memcpy(h, "RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
        le32(h + 4, quint32(36 + dataBytes));
        std::memcpy(h + 8, "WAVEfmt ", 8);
        le32(h + 16, 16);
        le16(h + 20, 1);  // PCM
        le16(h + 22, 2);
        le32(h + 24, kRate);
        // Bytes per second, 44,100 * 4 = 176,400; the next field is the 4 bytes of one stereo
        // frame.
        le32(h + 28, kRate * 4);
        le16(h + 32, 4);
        le16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        le32(h + 40, quint32(dataBytes));
        auto* samples = reinterpret_cast<qint16*>(out.data() + kWavHeader);
        double phase = 0;
        for (qint64 i = 0; i < frames; ++i) {
            const double t = double(i) / kRate;
            // The phase is summed step by step because the frequency moves: each step adds the
            // current frequency's share, 550 Hz at 30 s. Multiplying the current frequency by t
            // instead would sweep faster than intended.
            phase += 2 * std::numbers::pi * (220.0 + 660.0 * t / kSeconds) / kRate;
            samples[2 * i] = qToLittleEndian(qint16(std::lround(16383 * std::sin(phase))));
            samples[2 * i + 1] = qToLittleEndian(qint16(std::lround(16383 * std::sin(2 * std::numbers::pi * 330 * t))));
        }
        return out;
    }();
    return bytes;
}

// ---- the floor: convert, encode and mux with FFmpeg's libraries directly

void check(int result) {
    // FFmpeg reports errors as negative numbers; zero and positive results pass. The exception
    // unwinds through FloorContexts, which frees what was made so far, and is caught in reencode.
    if (result < 0) throw std::runtime_error("FFmpeg call failed");
}

template <typename T>
T* checked(T* pointer) {
    if (!pointer) throw std::runtime_error("FFmpeg allocation failed");
    return pointer;
}

// The muxer's output: a file in memory it may seek in (it writes the sizes back at the end).
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    // The next read or write position; a seek may put it past the end of bytes.
    std::int64_t at = 0;
};

int writeMemory(void* opaque, std::uint8_t* buffer, int size) {
    auto* file = static_cast<MemoryFile*>(opaque);
    // Grows only when the write passes the end: 50 bytes at position 100 of a 120-byte file make
    // it 150. A write inside the file overwrites in place, and a gap left by a seek is filled with
    // zeros.
    if (std::int64_t(file->bytes.size()) < file->at + size) file->bytes.resize(size_t(file->at + size));
    std::memcpy(file->bytes.data() + file->at, buffer, size_t(size));
    file->at += size;
    return size;
}

std::int64_t seekMemory(void* opaque, std::int64_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(opaque);
    const auto size = std::int64_t(file->bytes.size());
    // AVSEEK_FORCE is a flag that may be added to whence, so it is removed before the comparisons
    // below.
    whence &= ~AVSEEK_FORCE;
    // A question about the size, not a move: the position stays where it is.
    if (whence == AVSEEK_SIZE) return size;
    const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->at : size;
    if (base + offset < 0) return AVERROR(EINVAL);
    file->at = base + offset;
    return file->at;
}

// Everything one floor run allocates, freed in the right order.
struct FloorContexts {
    // All start as null, which the freeing calls accept, so the destructor works however far
    // floorEncode got.
    AVCodecContext* encoder = nullptr;
    AVFormatContext* muxer = nullptr;
    AVIOContext* io = nullptr;
    SwrContext* converter = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~FloorContexts() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        swr_free(&converter);
        avformat_free_context(muxer);
        // Freeing the AVIOContext does not free its buffer. It is freed through the context
        // because FFmpeg may have replaced the one passed in.
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
        avcodec_free_context(&encoder);
    }
};

// The clip's samples as AAC in an M4A file, at `profile`'s channels and bit rate.
std::size_t floorEncode(const QByteArray& wav, mt::EncodeProfile profile) {
    const auto* pcm = reinterpret_cast<const std::uint8_t*>(wav.constData() + kWavHeader);
    const int frames = int((wav.size() - kWavHeader) / 4);
    FloorContexts c;
    MemoryFile file;
    const AVCodec* codec = checked(avcodec_find_encoder(AV_CODEC_ID_AAC));
    c.encoder = checked(avcodec_alloc_context3(codec));
    // FFmpeg's own AAC encoder takes planar float samples, hence the conversion from the clip's
    // interleaved 16 bit.
    c.encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c.encoder->sample_rate = kRate;
    av_channel_layout_default(&c.encoder->ch_layout, profile.channels);
    c.encoder->bit_rate = profile.bitrate;
    c.encoder->time_base = AVRational{1, kRate};
    check(avformat_alloc_output_context2(&c.muxer, checked(av_guess_format("ipod", nullptr, nullptr)), nullptr, nullptr));
    // The container keeps the codec's setup in its header rather than in the packets. The flag has
    // to be set before the encoder is opened.
    if (c.muxer->oformat->flags & AVFMT_GLOBALHEADER) c.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c.encoder, codec, nullptr));
    auto* buffer = static_cast<unsigned char*>(checked(av_malloc(64 * 1024)));
    c.io = avio_alloc_context(buffer, 64 * 1024, 1, &file, nullptr, writeMemory, seekMemory);
    if (!c.io) {
        // No context owns the buffer yet, so the destructor would miss it.
        av_free(buffer);
        throw std::runtime_error("FFmpeg allocation failed");
    }
    c.muxer->pb = c.io;
    c.muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVStream* stream = checked(avformat_new_stream(c.muxer, nullptr));
    // Copied after avcodec_open2, so that the setup data the encoder produced reaches the muxer.
    check(avcodec_parameters_from_context(stream->codecpar, c.encoder));
    // Only a wish: avformat_write_header may choose another time base, which is why drain rescales
    // each packet's times.
    stream->time_base = c.encoder->time_base;
    check(avformat_write_header(c.muxer, nullptr));

    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, 2);
    // With a mono profile this step also mixes the two channels into one.
    check(swr_alloc_set_opts2(&c.converter, &c.encoder->ch_layout, AV_SAMPLE_FMT_FLTP, kRate, &stereo, AV_SAMPLE_FMT_S16,
                              kRate, 0, nullptr));
    check(swr_init(c.converter));
    c.frame = checked(av_frame_alloc());
    c.packet = checked(av_packet_alloc());

    const auto drain = [&] {
        for (;;) {
            const int received = avcodec_receive_packet(c.encoder, c.packet);
            // Both are normal ends: the encoder wants another frame, or it has been flushed and is
            // empty.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            check(received);
            av_packet_rescale_ts(c.packet, c.encoder->time_base, stream->time_base);
            c.packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, ready for the
            // next round.
            check(av_interleaved_write_frame(c.muxer, c.packet));
        }
    };
    // Same rate in and out: the converter keeps no samples back, so each frame is converted whole.
    for (int at = 0; at < frames; at += c.encoder->frame_size) {
        // The last frame may be shorter: at 1,024 samples a frame, 2,583 full ones leave 1,008.
        const int count = std::min(c.encoder->frame_size, frames - at);
        // The encoder may still hold the previous samples, so the frame lets go of them and gets a
        // new buffer. This also clears its fields, which are set again each time.
        av_frame_unref(c.frame);
        c.frame->nb_samples = count;
        c.frame->format = AV_SAMPLE_FMT_FLTP;
        c.frame->sample_rate = kRate;
        check(av_channel_layout_copy(&c.frame->ch_layout, &c.encoder->ch_layout));
        check(av_frame_get_buffer(c.frame, 0));
        const std::uint8_t* in[] = {pcm + std::size_t(at) * 4};
        if (swr_convert(c.converter, c.frame->data, count, in, count) != count)
            throw std::runtime_error("the converter kept samples back");
        // The encoder's time base is one sample, so the sample index is the timestamp.
        c.frame->pts = at;
        check(avcodec_send_frame(c.encoder, c.frame));
        drain();
    }
    // A null frame starts the flush; the packets still inside must be written before the trailer.
    check(avcodec_send_frame(c.encoder, nullptr));
    drain();
    check(av_write_trailer(c.muxer));
    return file.bytes.size();
}

// ---- benchmarks

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Needs at least one value; for an even count it takes the upper of the middle two, index 2 of
    // 4.
    return v[v.size() / 2];
}

template <typename Run>
double secondsOf(Run run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void reencode(benchmark::State& state, mt::EncodeProfile profile) {
    const mt::StepWait wait(nullptr, std::chrono::minutes(10));
    qint64 size = 0;
    std::size_t floorSize = 0;
    std::vector<double> times, floors;
    try {
        // Outside the timed loop, so first-use costs fall on no measured floor.
        floorEncode(clip(), profile);  // warm
        for (auto _ : state) {
            const double t = secondsOf([&] {
                const QByteArray m4a = mt::transcode(clip(), mt::Container::Wav, 0, kSeconds * 1000, profile, 64 << 20, wait);
                size = m4a.size();
                benchmark::DoNotOptimize(m4a.constData());
            });
            const double f = secondsOf([&] { floorSize = floorEncode(clip(), profile); });
            // Only the transcoder's time counts towards the benchmark's result and its minimum
            // time; the floor's goes into the counters alone.
            state.SetIterationTime(t);
            times.push_back(t);
            floors.push_back(f);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        // Returning here keeps median away from empty lists.
        return;
    }
    state.counters["output_bytes"] = double(size);
    state.counters["floor_output_bytes"] = double(floorSize);
    state.counters["floor_ms"] = median(floors) * 1000;
    state.counters["ratio_to_floor"] = median(times) / median(floors);
}

// One channel at 96 kbit/s; music keeps two at 192 kbit/s.
void speech(benchmark::State& state) { reencode(state, {1, 96'000}); }
void music(benchmark::State& state) { reencode(state, {2, 192'000}); }

BENCHMARK(speech)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(music)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// Prints each benchmark's time over its floor's, both medians of the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto floor = run.counters.find("floor_ms");
            const auto ratio = run.counters.find("ratio_to_floor");
            // Skips aggregate rows of repeated runs, and runs that ended in an error before their
            // counters were set.
            if (run.run_type != Run::RT_Iteration || floor == run.counters.end() || ratio == run.counters.end()) continue;
            std::printf("%s: %.3f s per clip, floor %.3f s, ratio %.2f\n", run.run_name.function_name.c_str(),
                        run.GetAdjustedRealTime() / 1000.0, floor->second.value / 1000.0, ratio->second.value);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    // Made before any benchmark runs, so that synthesizing the clip is in no measurement.
    clip();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
