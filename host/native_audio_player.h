#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class MediaPlayback;

struct AudioPlayerEvent {
    enum Kind { Ended = 0, Failed = 1 };
    QByteArray playbackId;  // UTF-8
    int kind = Ended;
};

// Plays one clip at a time and queues its end and failure notices for the main thread, which
// collects them after the posted player message. A stop raises the generation, so no notice of a
// stopped or replaced clip is ever taken, and notices that outlive the player find nothing.
class NativeAudioPlayer {
public:
    explicit NativeAudioPlayer(QObject* window);
    ~NativeAudioPlayer();
    NativeAudioPlayer(const NativeAudioPlayer&) = delete;
    NativeAudioPlayer& operator=(const NativeAudioPlayer&) = delete;

    // Stops whatever plays and starts the file; raises when the player refuses it.
    void play(const QString& path, const QByteArray& playbackId);
    void stop();
    std::vector<AudioPlayerEvent> takeEvents();

    struct State {
        QObject* ownerWindow;
        std::mutex stateMutex;
        bool disposed = false;
        std::uint64_t generation = 0;
        std::vector<AudioPlayerEvent> events;
    };
    // What each registered notice holds; `notify` is its entry.
    struct PlayerEventHandler {
        std::weak_ptr<State> weakState;
        std::uint64_t handlerGeneration;
        QByteArray playbackId;
        void notify(int kind) const;
    };

private:
    std::shared_ptr<State> playerState_;
    std::unique_ptr<MediaPlayback> mediaPlayer_;
};
