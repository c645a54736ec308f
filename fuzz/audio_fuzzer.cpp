// Outside bytes into the host's audio inspection and, when that accepts them, a re-encoding of a
// short selection, as the audio-processing service does with a clip from the application.
//
// The first byte chooses: bits 0-1 the container (WAV, MP3, MPEG-4; 3 is MPEG-4 too), bit 2 the
// music profile, bit 3 a selection at the clip's end instead of its start. The rest is the clip.
#include "platform/media_transcoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace mt = media_transcoder;

namespace {

// What the service passes on: the clip's own limits and the longest selection kept short, so one
// input costs milliseconds.
constexpr std::int64_t kMaxDurationMs = 21'600'000;
constexpr std::int64_t kSelectionMs = 1500;
constexpr qint64 kMaxResultBytes = 10'485'760;

mt::Container containerOf(std::uint8_t options) {
    switch (options & 3) {
    case 0: return mt::Container::Wav;
    case 1: return mt::Container::Mp3;
    default: return mt::Container::Mp4;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 + 12) return 0;  // the channel refuses shorter clips
    const std::uint8_t options = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const mt::Container container = containerOf(options);
    // Each step has a deadline of its own, as in the service, so a slow machine does not fail the
    // read-back for the time the first steps took.
    static const std::atomic_bool never{false};
    const auto step = [] { return mt::StepWait(&never, std::chrono::seconds(30)); };
    std::optional<QByteArray> m4a;
    std::int64_t selection = 0;
    try {
        const mt::AudioProperties properties = mt::readProperties(bytes, container, step());
        const std::int64_t lengthMs = properties.durationUs / 1000;
        if (lengthMs < 100 || lengthMs > kMaxDurationMs) return 0;
        selection = std::min(lengthMs, kSelectionMs);
        const std::int64_t start = (options & 8) ? lengthMs - selection : 0;
        const mt::EncodeProfile profile = (options & 4) ? mt::EncodeProfile{2, 192'000} : mt::EncodeProfile{1, 96'000};
        m4a = mt::transcode(bytes, container, start, start + selection, profile, kMaxResultBytes + 1, step());
    } catch (const mt::MediaError&) {
    } catch (const mt::CannotTranscode&) {
    } catch (const mt::OutputTooLarge&) {
    } catch (const mt::WaitAborted&) {
    }
    if (!m4a) return 0;
    // What the host made, it reads again for its reply: that must work (an exception escapes and
    // is reported), and the new clip is never longer than the selection.
    const mt::AudioProperties result = mt::readProperties(*m4a, mt::Container::Mp4, step());
    if (result.durationUs / 1000 > selection + 100) __builtin_trap();
    return 0;
}
