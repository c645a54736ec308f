#include "platform/media_transcoder.h"

#include "platform/media_declared_sizes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace media_transcoder {
namespace {

constexpr int kIoBufferSize = 64 * 1024;

void check(int result) {
    if (result < 0) throw MediaError();
}

// A failed step of the libraries that may have been cut short by the wait: then the wait's own
// error is raised, so an ended time or a closing host is not reported as a bad clip.
void check(int result, const StepWait& wait) {
    if (result < 0) {
        wait.check();
        throw MediaError();
    }
}

template <typename T>
T* checked(T* pointer) {
    if (!pointer) throw MediaError();
    return pointer;
}

struct MemoryInput {
    const std::uint8_t* data;
    std::int64_t size;
    const StepWait* wait;
    std::int64_t position = 0;
};

int readInput(void* opaque, std::uint8_t* buffer, int bufferSize) {
    auto* input = static_cast<MemoryInput*>(opaque);
    // Demuxers loop over what they read (probing, index building): each read ends them in time.
    if (input->wait->expired()) return AVERROR_EXIT;
    const std::int64_t left = input->size - input->position;
    if (left <= 0) return AVERROR_EOF;
    const int count = int(std::min<std::int64_t>(left, bufferSize));
    std::memcpy(buffer, input->data + input->position, size_t(count));
    input->position += count;
    return count;
}

// Seeks in [0, size]; anything else (or an overflowing offset) is refused.
std::int64_t seekTo(std::int64_t& position, std::int64_t size, std::int64_t offset, int whence) {
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return size;
    std::int64_t base;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = position; break;
    case SEEK_END: base = size; break;
    default: return AVERROR(EINVAL);
    }
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || (offset < 0 && base + offset < 0))
        return AVERROR(EINVAL);
    position = base + offset;
    return position;
}

std::int64_t seekInput(void* opaque, std::int64_t offset, int whence) {
    auto* input = static_cast<MemoryInput*>(opaque);
    std::int64_t position = input->position;
    const std::int64_t result = seekTo(position, input->size, offset, whence);
    if (result >= 0 && (whence & ~AVSEEK_FORCE) != AVSEEK_SIZE) {
        if (position > input->size) return AVERROR(EINVAL);
        input->position = position;
    }
    return result;
}

struct MemoryOutput {
    std::vector<std::uint8_t> bytes;
    std::int64_t position = 0;
    std::int64_t limit;
    bool overflowed = false;
};

int writeOutput(void* opaque, std::uint8_t* buffer, int bufferSize) {
    auto* output = static_cast<MemoryOutput*>(opaque);
    const std::int64_t end = output->position + bufferSize;
    if (end > output->limit) {
        output->overflowed = true;
        return AVERROR(ENOSPC);
    }
    if (std::int64_t(output->bytes.size()) < end) output->bytes.resize(size_t(end));
    std::memcpy(output->bytes.data() + output->position, buffer, size_t(bufferSize));
    output->position = end;
    return bufferSize;
}

std::int64_t seekOutput(void* opaque, std::int64_t offset, int whence) {
    auto* output = static_cast<MemoryOutput*>(opaque);
    return seekTo(output->position, std::int64_t(output->bytes.size()), offset, whence);
}

int interrupted(void* opaque) { return static_cast<const StepWait*>(opaque)->expired() ? 1 : 0; }

// Nothing the clip names is ever opened: no nested file, playlist or reference.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

struct IoContextDeleter {
    void operator()(AVIOContext* context) const {
        if (!context) return;
        av_freep(&context->buffer);
        avio_context_free(&context);
    }
};
using IoContext = std::unique_ptr<AVIOContext, IoContextDeleter>;

IoContext makeIoContext(bool writable, void* opaque, int (*read)(void*, std::uint8_t*, int),
                        int (*write)(void*, std::uint8_t*, int), std::int64_t (*seek)(void*, std::int64_t, int)) {
    auto* buffer = static_cast<unsigned char*>(checked(av_malloc(kIoBufferSize)));
    AVIOContext* context = avio_alloc_context(buffer, kIoBufferSize, writable ? 1 : 0, opaque, read, write, seek);
    if (!context) {
        av_free(buffer);
        throw MediaError();
    }
    return IoContext(context);
}

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
struct ResamplerDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using Resampler = std::unique_ptr<SwrContext, ResamplerDeleter>;
struct InputFormatDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using InputFormat = std::unique_ptr<AVFormatContext, InputFormatDeleter>;
struct OutputFormatDeleter {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};
using OutputFormat = std::unique_ptr<AVFormatContext, OutputFormatDeleter>;
struct FifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using Fifo = std::unique_ptr<AVAudioFifo, FifoDeleter>;

const char* demuxerName(Container container) {
    switch (container) {
    case Container::Wav: return "wav";
    case Container::Mp3: return "mp3";
    case Container::Mp4: return "mov";
    }
    return nullptr;
}

// An opened clip with its audio stream.
class Input {
public:
    Input(const QByteArray& bytes, Container container, const StepWait& wait)
        : memory_{reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size(), &wait} {
        // Sizes the demuxer would allocate before it reads are checked against the clip first.
        if (!declaredSizesFit(bytes, container)) throw MediaError();
        const AVInputFormat* format = checked(av_find_input_format(demuxerName(container)));
        io_ = makeIoContext(false, &memory_, readInput, nullptr, seekInput);
        AVFormatContext* context = checked(avformat_alloc_context());
        context->pb = io_.get();
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        context->io_open = refuseNestedOpen;
        context->interrupt_callback = AVIOInterruptCB{interrupted, const_cast<StepWait*>(&wait)};
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "none", 0);
        av_dict_set(&options, "format_whitelist", demuxerName(container), 0);
        const int opened = avformat_open_input(&context, nullptr, format, &options);
        av_dict_free(&options);
        check(opened, wait);  // a failed avformat_open_input freed the context
        // Owned from here on, so a clip refused below does not keep its demuxer.
        context_.reset(context);
        check(avformat_find_stream_info(context_.get(), nullptr), wait);
        streamIndex_ = av_find_best_stream(context_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (streamIndex_ < 0) throw MediaError();
    }

    AVFormatContext* context() const { return context_.get(); }
    AVStream* stream() const { return context_->streams[streamIndex_]; }
    int streamIndex() const { return streamIndex_; }

private:
    MemoryInput memory_;
    IoContext io_;  // the demuxer reads through it, so it is released after the demuxer
    InputFormat context_;
    int streamIndex_ = -1;
};

constexpr AVRational kMicroseconds{1, 1'000'000};

std::int64_t startOffsetUs(const AVStream* stream) {
    if (stream->start_time == AV_NOPTS_VALUE || stream->start_time <= 0) return 0;
    return av_rescale_q(stream->start_time, stream->time_base, kMicroseconds);
}

std::uint32_t clampBitrate(std::int64_t bitrate) {
    return std::uint32_t(std::clamp<std::int64_t>(bitrate, 0, std::numeric_limits<std::uint32_t>::max()));
}

// Samples that the decoder drops from the end of this packet: an MP3's encoder padding, which its
// LAME or Info tag states (the delay at the start is the stream's start time).
std::int64_t discardedAtEnd(const AVPacket* packet) {
    size_t size = 0;
    const std::uint8_t* data = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!data || size < 8) return 0;
    return std::int64_t(data[4]) | std::int64_t(data[5]) << 8 | std::int64_t(data[6]) << 16 |
           std::int64_t(data[7]) << 24;
}

// MP3 lengths from a header guess are wrong for variable rates, and a WAV's "fact" chunk may claim
// more than its data holds: every packet is counted instead, less what the decoder drops.
AudioProperties countPackets(Input& input, const StepWait& wait) {
    Packet packet(checked(av_packet_alloc()));
    std::int64_t endTs = 0;
    std::int64_t bytes = 0;
    std::int64_t discarded = 0;  // samples
    const AVStream* stream = input.stream();
    for (;;) {
        wait.check();
        const int read = av_read_frame(input.context(), packet.get());
        if (read == AVERROR_EOF) break;
        check(read, wait);
        if (packet->stream_index == input.streamIndex()) {
            std::int64_t end =
                packet->pts != AV_NOPTS_VALUE ? packet->pts + packet->duration : endTs + packet->duration;
            endTs = std::max(endTs, end);
            bytes += packet->size;
            discarded += discardedAtEnd(packet.get());
        }
        av_packet_unref(packet.get());
    }
    AudioProperties properties;
    const int rate = stream->codecpar->sample_rate;
    const std::int64_t discardedUs = rate > 0 ? av_rescale(discarded, 1'000'000, rate) : 0;
    properties.durationUs = std::max<std::int64_t>(
        0, av_rescale_q(endTs, stream->time_base, kMicroseconds) - startOffsetUs(stream) - discardedUs);
    if (properties.durationUs > 0)
        properties.bitrate = clampBitrate(av_rescale(bytes, 8'000'000, properties.durationUs));
    return properties;
}

// The decoder of the clip's audio stream, ready for its packets.
CodecContext openDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) throw CannotTranscode();
    CodecContext decoder(checked(avcodec_alloc_context3(codec)));
    check(avcodec_parameters_to_context(decoder.get(), stream->codecpar));
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0 || decoder->sample_rate <= 0) throw CannotTranscode();
    return decoder;
}

// Whether some packet of the stream decodes to at least one sample. Damaged packets are skipped
// as the transcode skips them; for a sound clip the first packets answer.
bool decodesToSound(Input& input, const StepWait& wait) {
    CodecContext decoder = openDecoder(input.stream());
    Packet packet(checked(av_packet_alloc()));
    Frame frame(checked(av_frame_alloc()));
    const auto heard = [&] {
        for (;;) {
            wait.check();
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return false;
            check(received);
            const bool samples = frame->nb_samples > 0;
            av_frame_unref(frame.get());
            if (samples) return true;
        }
    };
    for (;;) {
        wait.check();
        const int read = av_read_frame(input.context(), packet.get());
        if (read == AVERROR_EOF) break;
        check(read, wait);
        if (packet->stream_index != input.streamIndex()) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR_INVALIDDATA) check(sent);
        if (heard()) return true;
    }
    check(avcodec_send_packet(decoder.get(), nullptr));
    return heard();
}

// No single allocation of the libraries may be larger than the largest clip the host takes, with
// room for the padding they add: a size read from a damaged header then fails that allocation
// instead of reserving gigabytes that the clip never fills.
constexpr std::size_t kMaxAllocation = 64u << 20;

void setUpLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The host has no console: the libraries' own messages go nowhere.
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(kMaxAllocation);
    });
}

}  // namespace

AudioProperties readProperties(const QByteArray& bytes, Container container, const StepWait& wait) {
    setUpLibraries();
    wait.check();
    Input input(bytes, container, wait);
    wait.check();
    const AVFormatContext* context = input.context();
    const AVStream* stream = input.stream();
    // PCM lasts as long as the samples its "data" chunk holds, whatever a "fact" chunk claims.
    const bool pcm = container == Container::Wav && av_get_exact_bits_per_sample(stream->codecpar->codec_id) > 0;
    AudioProperties properties;
    if (pcm || container == Container::Mp3 || context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) {
        properties = countPackets(input, wait);
    } else if (stream->duration != AV_NOPTS_VALUE || context->duration != AV_NOPTS_VALUE) {
        properties.durationUs = stream->duration != AV_NOPTS_VALUE
                                    ? av_rescale_q(stream->duration, stream->time_base, kMicroseconds)
                                    : context->duration - startOffsetUs(stream);
        // The stream's own rate where it has one: the container's counts its headers too.
        properties.bitrate =
            clampBitrate(stream->codecpar->bit_rate > 0 ? stream->codecpar->bit_rate : context->bit_rate);
    } else {
        properties = countPackets(input, wait);
    }
    // A clip whose packets decode to no sound would be re-encoded into a file without audio.
    Input again(bytes, container, wait);
    if (!decodesToSound(again, wait)) throw MediaError();
    return properties;
}

namespace {

// A channel layout that frees what it holds.
struct ChannelLayout {
    AVChannelLayout value{};
    ChannelLayout() = default;
    ~ChannelLayout() { av_channel_layout_uninit(&value); }
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
};

constexpr AVSampleFormat kEncoderFormat = AV_SAMPLE_FMT_FLTP;

// The AAC encoder's rate loop does not end on NaN, infinities or samples far past full scale: it
// searches for ever inside one frame, where no wait can stop it. It gets only finite samples
// within [-1, 1]; NaN becomes silence.
void keepWithinFullScale(float* samples, int count) {
    for (int i = 0; i < count; ++i) samples[i] = std::isnan(samples[i]) ? 0.0f : std::clamp(samples[i], -1.0f, 1.0f);
}

// Encoder, muxer and resampler of one transcode; samples go in at the rate, layout and sample
// format of the decoded frame they come from.
class Encoder {
public:
    Encoder(EncodeProfile profile, qint64 maxOutputBytes, const StepWait& wait) : wait_(wait) {
        output_.limit = maxOutputBytes;
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) throw CannotTranscode();
        encoder_.reset(checked(avcodec_alloc_context3(codec)));
        encoder_->sample_fmt = kEncoderFormat;
        encoder_->sample_rate = kOutputSampleRate;
        av_channel_layout_default(&encoder_->ch_layout, profile.channels);
        encoder_->bit_rate = profile.bitrate;
        encoder_->time_base = AVRational{1, kOutputSampleRate};

        const AVOutputFormat* format = checked(av_guess_format("ipod", nullptr, nullptr));
        AVFormatContext* muxer = nullptr;
        check(avformat_alloc_output_context2(&muxer, format, nullptr, nullptr));
        muxer_.reset(muxer);
        if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(encoder_.get(), codec, nullptr) < 0) throw CannotTranscode();

        io_ = makeIoContext(true, &output_, nullptr, writeOutput, seekOutput);
        muxer_->pb = io_.get();
        muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
        muxer_->io_open = refuseNestedOpen;
        stream_ = checked(avformat_new_stream(muxer_.get(), nullptr));
        check(avcodec_parameters_from_context(stream_->codecpar, encoder_.get()));
        stream_->time_base = encoder_->time_base;
        checkWrite(avformat_write_header(muxer_.get(), nullptr));
        fifo_.reset(checked(av_audio_fifo_alloc(encoder_->sample_fmt, profile.channels, encoder_->frame_size)));
        frame_.reset(checked(av_frame_alloc()));
        packet_.reset(checked(av_packet_alloc()));
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Makes the resampler take samples shaped as `frame`'s. A clip may change its layout, rate or
    // sample format part way (files joined as bytes): what the old resampler still holds goes out
    // first, then a new one is made for the new input.
    void follow(const AVFrame* frame) {
        const int channels = frame->ch_layout.nb_channels;
        const auto format = AVSampleFormat(frame->format);
        if (channels <= 0 || frame->sample_rate <= 0 || !av_get_sample_fmt_name(format)) throw MediaError();
        ChannelLayout layout;
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || !av_channel_layout_check(&frame->ch_layout))
            av_channel_layout_default(&layout.value, channels);
        else check(av_channel_layout_copy(&layout.value, &frame->ch_layout));
        if (resampler_ && format == inputFormat_ && frame->sample_rate == inputRate_ &&
            av_channel_layout_compare(&layout.value, &inputLayout_.value) == 0)
            return;
        if (resampler_) add(nullptr, 0);
        resampler_.reset();
        SwrContext* resampler = nullptr;
        check(swr_alloc_set_opts2(&resampler, &encoder_->ch_layout, encoder_->sample_fmt, kOutputSampleRate,
                                  &layout.value, format, frame->sample_rate, 0, nullptr));
        resampler_.reset(resampler);
        if (swr_init(resampler_.get()) < 0) throw CannotTranscode();
        av_channel_layout_uninit(&inputLayout_.value);
        check(av_channel_layout_copy(&inputLayout_.value, &layout.value));
        inputFormat_ = format;
        inputRate_ = frame->sample_rate;
    }

    // `count` input samples shaped as the last frame followed, starting at `planes` (null: flush
    // the resampler).
    void add(const std::uint8_t** planes, int count) {
        const int room = swr_get_out_samples(resampler_.get(), count);
        check(room);
        if (room == 0) return;
        std::vector<std::uint8_t*> converted(size_t(encoder_->ch_layout.nb_channels));
        check(av_samples_alloc(converted.data(), nullptr, encoder_->ch_layout.nb_channels, room, encoder_->sample_fmt,
                               0));
        const int produced = swr_convert(resampler_.get(), converted.data(), room, planes, count);
        // Planar floats, the encoder's format: one plane a channel.
        for (std::uint8_t* plane : converted)
            if (plane && produced > 0) keepWithinFullScale(reinterpret_cast<float*>(plane), produced);
        const int stored =
            produced > 0 ? av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted.data()), produced) : 0;
        av_freep(&converted[0]);
        check(produced);
        check(stored);
        while (av_audio_fifo_size(fifo_.get()) >= encoder_->frame_size) encodeFromFifo(encoder_->frame_size);
    }

    QByteArray finish() {
        if (resampler_) add(nullptr, 0);
        if (const int left = av_audio_fifo_size(fifo_.get()); left > 0) encodeFromFifo(left);
        checkWrite(avcodec_send_frame(encoder_.get(), nullptr));
        drainPackets();
        // The muxer leaves out a track without samples: such a file holds no audio to read back.
        if (packets_ == 0) throw MediaError();
        checkWrite(av_write_trailer(muxer_.get()));
        if (output_.overflowed) throw OutputTooLarge();
        return QByteArray(reinterpret_cast<const char*>(output_.bytes.data()), qsizetype(output_.bytes.size()));
    }

private:
    void checkWrite(int result) const {
        if (output_.overflowed) throw OutputTooLarge();
        check(result);
    }

    void encodeFromFifo(int count) {
        wait_.check();
        av_frame_unref(frame_.get());
        frame_->nb_samples = count;
        frame_->format = encoder_->sample_fmt;
        frame_->sample_rate = encoder_->sample_rate;
        check(av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout));
        check(av_frame_get_buffer(frame_.get(), 0));
        if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->data), count) != count) throw MediaError();
        frame_->pts = nextPts_;
        nextPts_ += count;
        checkWrite(avcodec_send_frame(encoder_.get(), frame_.get()));
        drainPackets();
    }

    void drainPackets() {
        for (;;) {
            wait_.check();
            const int received = avcodec_receive_packet(encoder_.get(), packet_.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            check(received);
            av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            checkWrite(av_interleaved_write_frame(muxer_.get(), packet_.get()));
            ++packets_;
        }
    }

    const StepWait& wait_;
    MemoryOutput output_;
    CodecContext encoder_;
    IoContext io_;        // the muxer writes through it, so it is released after the muxer
    OutputFormat muxer_;  // owns `stream_`
    AVStream* stream_ = nullptr;
    Resampler resampler_;
    ChannelLayout inputLayout_;  // what the resampler takes
    AVSampleFormat inputFormat_ = AV_SAMPLE_FMT_NONE;
    int inputRate_ = 0;
    Fifo fifo_;
    Frame frame_;
    Packet packet_;
    std::int64_t nextPts_ = 0;
    std::int64_t packets_ = 0;  // written to the muxer
};

}  // namespace

QByteArray transcode(const QByteArray& bytes, Container container, std::int64_t startMs, std::int64_t endMs,
                     EncodeProfile profile, qint64 maxOutputBytes, const StepWait& wait) {
    setUpLibraries();
    wait.check();
    Input input(bytes, container, wait);
    CodecContext decoder = openDecoder(input.stream());

    // Samples are counted from the first one the decoder gives out: encoder priming and the
    // start offset of MP3 streams are already left out there, so the cut is where it was heard.
    // They are counted at the rate of the frames now coming: when it changes part way, the count
    // so far is carried over into the new rate.
    int rate = 0;
    std::int64_t first = 0;
    std::int64_t last = 0;
    Encoder encoder(profile, maxOutputBytes, wait);
    Packet packet(checked(av_packet_alloc()));
    Frame frame(checked(av_frame_alloc()));
    std::int64_t position = 0;
    bool inputDone = false;

    const auto takeFrames = [&] {
        for (;;) {
            wait.check();
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            check(received);
            if (frame->sample_rate != rate) {
                if (frame->sample_rate <= 0) throw MediaError();
                if (rate > 0) position = av_rescale(position, frame->sample_rate, rate);
                rate = frame->sample_rate;
                first = av_rescale_rnd(startMs, rate, 1000, AV_ROUND_DOWN);
                last = av_rescale_rnd(endMs, rate, 1000, AV_ROUND_DOWN);
            }
            const std::int64_t frameStart = position;
            position += frame->nb_samples;
            const std::int64_t from = std::max(first, frameStart);
            const std::int64_t to = std::min(last, position);
            if (to > from) {
                encoder.follow(frame.get());
                const int offset = int(from - frameStart);
                const int bytesPerSample = av_get_bytes_per_sample(AVSampleFormat(frame->format));
                const int channels = frame->ch_layout.nb_channels;
                const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
                std::vector<const std::uint8_t*> planes(size_t(planar ? channels : 1));
                for (size_t c = 0; c < planes.size(); ++c)
                    planes[c] = frame->extended_data[c] + size_t(offset) * bytesPerSample * (planar ? 1 : channels);
                encoder.add(planes.data(), int(to - from));
            }
            av_frame_unref(frame.get());
            if (position >= last) inputDone = true;
        }
    };

    while (!inputDone) {
        wait.check();
        const int read = av_read_frame(input.context(), packet.get());
        if (read == AVERROR_EOF) break;
        check(read, wait);
        if (packet->stream_index == input.streamIndex()) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            // A damaged packet is skipped as a player would; other failures end the job.
            if (sent < 0 && sent != AVERROR_INVALIDDATA) check(sent);
            takeFrames();
        } else {
            av_packet_unref(packet.get());
        }
    }
    if (!inputDone) {
        check(avcodec_send_packet(decoder.get(), nullptr));
        takeFrames();
    }
    wait.check();
    if (position <= first) throw MediaError();  // nothing of the selection was decoded
    return encoder.finish();
}

}  // namespace media_transcoder
