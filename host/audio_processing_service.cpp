#include "audio_processing_service.h"

#include "channels/audio_processing.h"
#include "platform/media_transcoder.h"
#include "platform/native_module.h"
#include "platform/window_messages.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

using Clock = std::chrono::steady_clock;

QString genericFailure() { return QStringLiteral("Zvučni zapis nije moguće obraditi. Provjeri datoteku."); }
QString abortedText() { return QStringLiteral("Obrada zvuka je prekinuta ili traje predugo."); }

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
                                              const mt::StepWait& wait) {
    const mt::AudioProperties properties = media().readProperties(bytes, container, wait);
    const std::int64_t lengthMs = properties.durationUs / 1000;
    if (lengthMs < 1 || lengthMs > AudioProcessingService::kMaxDurationMs)
        throw JobError(QStringLiteral("Trajanje zvučnog zapisa nije valjano."));
    return {lengthMs, std::int64_t(properties.bitrate)};
}

}  // namespace

// What one job's worker shares with the service. The worker holds its share until it ends, so a
// worker that the service has let go of still writes only into live memory.
struct AudioProcessingService::JobState {
    QObject* window;
    std::chrono::milliseconds stepLimit;
    // The cancel flag of every step: raised when the service closes or gives the job up.
    std::atomic_bool cancel{false};
    // The deadline of the step that runs (steady clock), for the watchdog.
    std::atomic<Clock::rep> stepDeadline{0};
    // Written by the worker; read on the main thread only after the done message and the join.
    std::optional<EncodableMap> result;
    QString errorText;
    std::mutex mutex;  // guards the two flags below, so no done message follows a give-up
    std::condition_variable ended;
    bool finished = false;
    bool abandoned = false;

    mt::StepWait startStep() {
        mt::StepWait wait(&cancel, stepLimit);
        stepDeadline = wait.deadline().time_since_epoch().count();
        return wait;
    }
};

AudioProcessingService::AudioProcessingService(BinaryMessenger* messenger, QObject* window, WorkerStarter starter,
                                               Timing timing)
    : window_(window), channel_(std::make_unique<MethodChannel>(messenger, ap::kName)),
      starter_(starter ? std::move(starter) : [](std::function<void()> body) { return std::thread(std::move(body)); }),
      timing_(timing), watchdog_(std::make_unique<QTimer>()) {
    channel_->setMethodCallHandler(
        [this](const MethodCall& call, const MethodResult& result) { handleMethodCall(call, result); });
    watchdog_->setInterval(std::clamp<std::chrono::milliseconds>(timing_.overrun / 4, std::chrono::milliseconds(10),
                                                                 std::chrono::milliseconds(1000)));
    QObject::connect(watchdog_.get(), &QTimer::timeout, [this] { checkOverrun(); });
}

AudioProcessingService::~AudioProcessingService() {
    watchdog_.reset();
    channel_->setMethodCallHandler({});
    if (audioWorker_.joinable() && !job_) audioWorker_.join();
    if (audioWorker_.joinable()) {
        // Every step of a running job sees the flag and ends; no done message follows.
        job_->cancel = true;
        std::unique_lock lock(job_->mutex);
        if (job_->ended.wait_for(lock, timing_.closingWait, [this] { return job_->finished; })) {
            lock.unlock();
            audioWorker_.join();
        } else {
            // Stuck inside the libraries: the host does not wait for it to close.
            job_->abandoned = true;
            lock.unlock();
            audioWorker_.detach();
        }
    }
    // A pending call is dropped without an answer: its reply object goes away unanswered.
    pendingAudioReply_.reset();
    job_.reset();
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
    auto state = std::make_shared<JobState>();
    state->window = window_;
    state->stepLimit = timing_.stepLimit;
    state->stepDeadline = (Clock::now() + timing_.stepLimit).time_since_epoch().count();
    try {
        audioWorker_ = starter_([state, job = std::move(job)] { runAudioProcessing(job, *state); });
    } catch (const std::system_error&) {
        // No worker: the call is answered now and the service is free again.
        const MethodResult reply = *pendingAudioReply_;
        pendingAudioReply_.reset();
        reply.error(ap::kFailed, genericFailure());
        return;
    }
    job_ = std::move(state);
    watchdog_->start();
}

void AudioProcessingService::runAudioProcessing(const Job& job, JobState& state) {
    try {
        state.result = runJob(job, state);
    } catch (const JobError& error) {
        state.errorText = error.message;
    } catch (const mt::WaitAborted&) {
        state.errorText = abortedText();
    } catch (const mt::CannotTranscode&) {
        state.errorText = QStringLiteral("Ovaj zvučni zapis nije moguće obraditi. Pokušaj s drugim formatom.");
    } catch (const mt::OutputTooLarge&) {
        state.errorText = QStringLiteral("Obrađeni zapis veći je od 10 MB. Izreži kraći dio.");
    } catch (...) {
        state.errorText = genericFailure();
    }
    const std::lock_guard lock(state.mutex);
    state.finished = true;
    state.ended.notify_all();
    if (!state.cancel && !state.abandoned)
        QCoreApplication::postEvent(state.window, new AppMessageEvent(window_message::kAudioProcessingDoneMessage));
}

void AudioProcessingService::checkOverrun() {
    if (!job_) {
        watchdog_->stop();
        return;
    }
    const Clock::time_point deadline{Clock::duration(job_->stepDeadline.load())};
    if (Clock::now() <= deadline + timing_.overrun) return;
    {
        const std::lock_guard lock(job_->mutex);
        if (job_->finished) return;  // its done message is on its way
        job_->cancel = true;
        job_->abandoned = true;
    }
    // The step is stuck inside one call of the libraries: the call it outlived is answered, and
    // the worker ends on its own, if ever, without a done message.
    watchdog_->stop();
    if (audioWorker_.joinable()) audioWorker_.detach();
    job_.reset();
    const MethodResult reply = *pendingAudioReply_;
    pendingAudioReply_.reset();
    reply.error(ap::kFailed, abortedText());
}

EncodableMap AudioProcessingService::runJob(const Job& job, JobState& state) {
    // The clip stays in memory: the libraries read it there, so no temporary file is needed.
    const mt::Container container = containerOf(job.mime);
    auto [lengthMs, bitrate] = inspect(job.bytes, container, state.startStep());
    EncodableMap reply;
    if (job.isProcess) {
        if (job.startMs < 0 || job.endMs > lengthMs || job.endMs - job.startMs < kMinSelectionMs)
            throw JobError(QStringLiteral("Odaberi barem 0,1 sekundu zvuka unutar snimke."));
        const mt::EncodeProfile profile =
            job.musicProfile ? mt::EncodeProfile{2, 192'000} : mt::EncodeProfile{1, 96'000};
        if ((job.endMs - job.startMs) * profile.bitrate >= kSelectionBitBudget)
            throw JobError(QStringLiteral("Odabrani zvuk je predug. Izreži kraći dio snimke."));
        // The writer stops a little past the limit, so a result that is too large is told apart.
        const QByteArray clip = media().transcode(job.bytes, container, job.startMs, job.endMs, profile,
                                                  ap::kMaxResultBytes + 1, state.startStep());
        if (clip.size() < 12 || clip.size() > ap::kMaxResultBytes)
            throw JobError(QStringLiteral("Obrađeni zapis veći je od 10 MB. Izreži kraći dio."));
        std::tie(lengthMs, bitrate) = inspect(clip, mt::Container::Mp4, state.startStep());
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
    watchdog_->stop();
    const std::shared_ptr<JobState> job = std::move(job_);
    if (!pendingAudioReply_ || !job) return true;
    const MethodResult reply = *pendingAudioReply_;
    pendingAudioReply_.reset();
    if (job->result) reply.success(EncodableValue(std::move(*job->result)));
    else reply.error(ap::kFailed, job->errorText);
    return true;
}
