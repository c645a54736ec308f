#pragma once

#include "core/encodable_value.h"
#include "core/method_channel.h"

#include <QEvent>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class BinaryMessenger;
class QTimer;

struct AudioProcessingTiming {
    std::chrono::milliseconds stepLimit{180'000};  // the deadline of each step of a job
    std::chrono::milliseconds overrun{5'000};      // how long a step may run past it before it is given up
    std::chrono::milliseconds closingWait{2'000};  // how long closing waits for a running worker
};

// The host's end of "skribbets/audio_processing": one job at a time on a worker thread, whose
// reply is sent on the main thread when the worker's done message arrives. Closing drops a
// pending call without an answer.
//
// Each step of a job ends by its deadline at the latest, as the media code checks it between
// packets and frames. A step stuck inside one call of the libraries cannot be stopped there: the
// service then lets the worker go (it shares nothing but its own job state), answers the call
// that the step outlived, and does not wait for it when it closes.
class AudioProcessingService {
public:
    // Starts the worker of a job; a test may pass one that fails.
    using WorkerStarter = std::function<std::thread(std::function<void()> body)>;

    using Timing = AudioProcessingTiming;

    AudioProcessingService(BinaryMessenger* messenger, QObject* window, WorkerStarter starter = {}, Timing timing = {});
    ~AudioProcessingService();
    AudioProcessingService(const AudioProcessingService&) = delete;
    AudioProcessingService& operator=(const AudioProcessingService&) = delete;

    // True for the done message (the pending reply is sent), false for every other message.
    bool handleWindowMessage(QEvent* message);

    static constexpr std::int64_t kMaxDurationMs = 21'600'000;
    static constexpr std::int64_t kMinSelectionMs = 100;
    static constexpr std::int64_t kSelectionBitBudget = 83'361'800'000;  // at most 10 MB of AAC

private:
    struct JobState;
    struct Job {
        QByteArray bytes;
        QString mime;
        std::int64_t startMs = 0;
        std::int64_t endMs = 0;
        bool musicProfile = false;
        bool isProcess = false;
    };

    void handleMethodCall(const MethodCall& call, const MethodResult& result);
    static void runAudioProcessing(const Job& job, JobState& state);
    static EncodableMap runJob(const Job& job, JobState& state);
    // The watchdog's look at the running job: gives up a step that is past its deadline.
    void checkOverrun();

    QObject* window_;
    std::unique_ptr<MethodChannel> channel_;
    std::optional<MethodResult> pendingAudioReply_;
    std::shared_ptr<JobState> job_;  // the running job's state (result and error text), shared with its worker
    std::thread audioWorker_;
    WorkerStarter starter_;
    Timing timing_;
    std::unique_ptr<QTimer> watchdog_;
};
