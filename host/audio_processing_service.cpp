#include "audio_processing_service.h"

#include "channels/audio_processing.h"
#include "platform/media_transcoder.h"
#include "platform/native_module.h"
#include "platform/window_messages.h"

#include <QCoreApplication>

#include <chrono>
#include <system_error>

namespace ap = channels::audio_processing;
namespace mt = media_transcoder;

namespace {

// A failure of the job with the sentence the application shows.
class JobError {
public:
    explicit JobError(QString message) : message(std::move(message)) {}
    QString message;
};

constexpr std::chrono::seconds kWaitLimit{180};

QString genericFailure() { return QStringLiteral("Zvučni zapis nije moguće obraditi. Provjeri datoteku."); }

std::optional<std::int64_t> integerArgument(const EncodableValue& arguments, const QString& key) {
    const EncodableValue* value = arguments.member(key);
    if (!value) return std::nullopt;
    return value->toInteger();  // int32 widened, int64 as it is, nothing else
}

const QString* stringArgument(const EncodableValue& arguments, const QString& key) {
    const EncodableValue* value = arguments.member(key);
    return value ? value->string() : nullptr;
}

mt::Container containerOf(const QString& mime) {
    if (mime == ap::kMimeWav) return mt::Container::Wav;
    if (mime == ap::kMimeMpeg) return mt::Container::Mp3;
    return mt::Container::Mp4;
}

// The module that reads and writes audio; without it every job fails as one that cannot be read.
const NativeModule& media() {
    const NativeModule* module = NativeModule::get();
    if (!module) throw mt::MediaError();
    return *module;
}

// Length in whole milliseconds and bit rate, or the job's error for an impossible length.
std::pair<std::int64_t, std::int64_t> inspect(const QByteArray& bytes, mt::Container container,
                                              const std::atomic_bool& closing) {
    const mt::AudioProperties properties = media().readProperties(bytes, container, mt::StepWait(&closing, kWaitLimit));
    const std::int64_t lengthMs = properties.durationUs / 1000;
    if (lengthMs < 1 || lengthMs > AudioProcessingService::kMaxDurationMs)
        throw JobError(QStringLiteral("Trajanje zvučnog zapisa nije valjano."));
    return {lengthMs, std::int64_t(properties.bitrate)};
}

}  // namespace

AudioProcessingService::AudioProcessingService(BinaryMessenger* messenger, QObject* window, WorkerStarter starter)
    : window_(window),
      channel_(std::make_unique<MethodChannel>(messenger, ap::kName)),
      starter_(starter ? std::move(starter) : [](std::function<void()> body) { return std::thread(std::move(body)); }) {
    channel_->setMethodCallHandler(
        [this](const MethodCall& call, const MethodResult& result) { handleMethodCall(call, result); });
}

AudioProcessingService::~AudioProcessingService() {
    closing_ = true;  // every step of a running job sees it and ends; no done message follows
    channel_->setMethodCallHandler({});
    if (audioWorker_.joinable()) audioWorker_.join();
    // A pending call is dropped without an answer: its reply object goes away unanswered.
    pendingAudioReply_.reset();
    audioResult_.reset();
}

void AudioProcessingService::handleMethodCall(const MethodCall& call, const MethodResult& result) {
    const bool isProcess = call.method == ap::kProcess;
    if (!isProcess && call.method != ap::kInspect) {
        result.notImplemented();
        return;
    }
    if (pendingAudioReply_) {
        result.error(ap::kBusy, QStringLiteral("Obrada zvuka već je u tijeku."));
        return;
    }
    const EncodableValue& arguments = call.arguments;
    const EncodableValue* bytes = arguments.member(ap::kBytes);
    const QString* mime = stringArgument(arguments, ap::kMime);
    if (!arguments.isMap() || !bytes || !bytes->bytes() || !mime || bytes->bytes()->size() < ap::kMinInputBytes ||
        bytes->bytes()->size() > ap::kMaxInputBytes ||
        (*mime != ap::kMimeWav && *mime != ap::kMimeMpeg && *mime != ap::kMimeMp4)) {
        result.error(ap::kInvalidAudio, QStringLiteral("Neispravan ili prevelik zvučni zapis."));
        return;
    }
    Job job;
    job.bytes = *bytes->bytes();
    job.mime = *mime;
    job.isProcess = isProcess;
    if (isProcess) {
        const std::optional<std::int64_t> start = integerArgument(arguments, ap::kStartMs);
        const std::optional<std::int64_t> end = integerArgument(arguments, ap::kEndMs);
        if (!start || !end) {
            result.error(ap::kInvalidRange, QStringLiteral("Neispravan raspon zvučnog zapisa."));
            return;
        }
        const QString* profile = stringArgument(arguments, ap::kProfile);
        if (!profile || (*profile != ap::kSpeech && *profile != ap::kMusic)) {
            result.error(ap::kInvalidProfile, QStringLiteral("Neispravan način obrade zvuka."));
            return;
        }
        job.startMs = *start;
        job.endMs = *end;
        job.musicProfile = *profile == ap::kMusic;
    }

    if (audioWorker_.joinable()) audioWorker_.join();  // ended: its done message came first
    pendingAudioReply_ = result;
    audioResult_.reset();
    audioErrorText_.clear();
    try {
        audioWorker_ = starter_([this, job = std::move(job)] { runAudioProcessing(job); });
    } catch (const std::system_error&) {
        // No worker: the call is answered now and the service is free again.
        const MethodResult reply = *pendingAudioReply_;
        pendingAudioReply_.reset();
        reply.error(ap::kFailed, genericFailure());
    }
}

void AudioProcessingService::runAudioProcessing(const Job& job) {
    try {
        audioResult_ = runJob(job);
    } catch (const JobError& error) {
        audioErrorText_ = error.message;
    } catch (const mt::WaitAborted&) {
        audioErrorText_ = QStringLiteral("Obrada zvuka je prekinuta ili traje predugo.");
    } catch (const mt::CannotTranscode&) {
        audioErrorText_ = QStringLiteral("Ovaj zvučni zapis nije moguće obraditi. Pokušaj s drugim formatom.");
    } catch (const mt::OutputTooLarge&) {
        audioErrorText_ = QStringLiteral("Obrađeni zapis veći je od 10 MB. Izreži kraći dio.");
    } catch (...) {
        audioErrorText_ = genericFailure();
    }
    if (!closing_) QCoreApplication::postEvent(window_, new AppMessageEvent(window_message::kAudioProcessingDoneMessage));
}

EncodableMap AudioProcessingService::runJob(const Job& job) {
    // The clip stays in memory: the libraries read it there, so no temporary file is needed.
    const mt::Container container = containerOf(job.mime);
    auto [lengthMs, bitrate] = inspect(job.bytes, container, closing_);
    EncodableMap reply;
    if (job.isProcess) {
        if (job.startMs < 0 || job.endMs > lengthMs || job.endMs - job.startMs < kMinSelectionMs)
            throw JobError(QStringLiteral("Odaberi barem 0,1 sekundu zvuka unutar snimke."));
        const mt::EncodeProfile profile = job.musicProfile ? mt::EncodeProfile{2, 192'000} : mt::EncodeProfile{1, 96'000};
        if ((job.endMs - job.startMs) * profile.bitrate >= kSelectionBitBudget)
            throw JobError(QStringLiteral("Odabrani zvuk je predug. Izreži kraći dio snimke."));
        // The writer stops a little past the limit, so a result that is too large is told apart.
        const QByteArray clip = media().transcode(job.bytes, container, job.startMs, job.endMs, profile,
                                                  ap::kMaxResultBytes + 1, mt::StepWait(&closing_, kWaitLimit));
        if (clip.size() < 12 || clip.size() > ap::kMaxResultBytes)
            throw JobError(QStringLiteral("Obrađeni zapis veći je od 10 MB. Izreži kraći dio."));
        std::tie(lengthMs, bitrate) = inspect(clip, mt::Container::Mp4, closing_);
        reply.emplace(EncodableValue(ap::kBytes), EncodableValue(clip));
        reply.emplace(EncodableValue(ap::kMime), EncodableValue(ap::kMimeMp4));
    }
    reply.emplace(EncodableValue(ap::kDurationMs), EncodableValue(static_cast<long long>(lengthMs)));
    reply.emplace(EncodableValue(ap::kBitrate), EncodableValue(static_cast<long long>(bitrate)));
    return reply;
}

bool AudioProcessingService::handleWindowMessage(QEvent* message) {
    if (message->type() != window_message::kAudioProcessingDoneMessage) return false;
    if (audioWorker_.joinable()) audioWorker_.join();
    if (!pendingAudioReply_) return true;
    const MethodResult reply = *pendingAudioReply_;
    if (audioResult_)
        reply.success(EncodableValue(std::move(*audioResult_)));
    else
        reply.error(ap::kFailed, audioErrorText_);
    pendingAudioReply_.reset();
    audioResult_.reset();
    return true;
}
