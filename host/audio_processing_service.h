#pragma once

#include "core/encodable_value.h"
#include "core/method_channel.h"

#include <QEvent>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class BinaryMessenger;

// The host's end of "skribbets/audio_processing": one job at a time on a worker thread, whose
// reply is sent on the main thread when the worker's done message arrives. Closing drops a
// pending call without an answer.
class AudioProcessingService {
public:
    // Starts the worker of a job; a test may pass one that fails.
    using WorkerStarter = std::function<std::thread(std::function<void()> body)>;

    AudioProcessingService(BinaryMessenger* messenger, QObject* window, WorkerStarter starter = {});
    ~AudioProcessingService();
    AudioProcessingService(const AudioProcessingService&) = delete;
    AudioProcessingService& operator=(const AudioProcessingService&) = delete;

    // True for the done message (the pending reply is sent), false for every other message.
    bool handleWindowMessage(QEvent* message);

    static constexpr std::int64_t kMaxDurationMs = 21'600'000;
    static constexpr std::int64_t kMinSelectionMs = 100;
    static constexpr std::int64_t kSelectionBitBudget = 83'361'800'000;  // at most 10 MB of AAC

private:
    struct Job {
        QByteArray bytes;
        QString mime;
        std::int64_t startMs = 0;
        std::int64_t endMs = 0;
        bool musicProfile = false;
        bool isProcess = false;
    };

    void handleMethodCall(const MethodCall& call, const MethodResult& result);
    void runAudioProcessing(const Job& job);
    EncodableMap runJob(const Job& job);

    QObject* window_;
    std::unique_ptr<MethodChannel> channel_;
    std::optional<MethodResult> pendingAudioReply_;
    std::optional<EncodableMap> audioResult_;
    QString audioErrorText_;
    std::thread audioWorker_;
    std::atomic_bool closing_{false};
    WorkerStarter starter_;
};
