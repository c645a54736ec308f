/*
 * Hands a clip file to the platform's playback object and turns its end and failure callbacks into
 * queued events. The player and its callbacks share one State: the mutex guards its queue and
 * generation, and each callback holds it weakly. A notice is first put in the queue and then
 * announced by a posted message, whose receiver empties the queue through takeEvents.
 */
#include "native_audio_player.h"

#include "platform/media_playback.h"
#include "platform/native_module.h"
#include "platform/window_messages.h"

#include <QCoreApplication>

NativeAudioPlayer::NativeAudioPlayer(QObject* window) : playerState_(std::make_shared<State>()) {
    playerState_->ownerWindow = window;
}

NativeAudioPlayer::~NativeAudioPlayer() {
    {
        std::lock_guard lock(playerState_->stateMutex);
        playerState_->disposed = true;
    }
    stop();
}

void NativeAudioPlayer::play(const QString& path, const QByteArray& playbackId) {
    stop();
    std::uint64_t generation;
    {
        std::lock_guard lock(playerState_->stateMutex);
        generation = playerState_->generation;
    }
    const PlayerEventHandler handler{playerState_, generation, playbackId};
    const NativeModule* module = NativeModule::get();
    if (!module) {
        handler.notify(AudioPlayerEvent::Failed);
        return;
    }
    mediaPlayer_ = module->createPlayback();
    mediaPlayer_->setEndedHandler([handler] { handler.notify(AudioPlayerEvent::Ended); });
    mediaPlayer_->setFailedHandler([handler] { handler.notify(AudioPlayerEvent::Failed); });
    mediaPlayer_->open(path);
    mediaPlayer_->play();
}

void NativeAudioPlayer::stop() {
    {
        std::lock_guard lock(playerState_->stateMutex);
        ++playerState_->generation;
        playerState_->events.clear();
    }
    // Closed outside the lock, because a callback arriving meanwhile takes the same mutex in
    // notify.
    if (mediaPlayer_) {
        mediaPlayer_->close();
        mediaPlayer_.reset();
    }
}

std::vector<AudioPlayerEvent> NativeAudioPlayer::takeEvents() {
    std::lock_guard lock(playerState_->stateMutex);
    return std::exchange(playerState_->events, {});
}

void NativeAudioPlayer::PlayerEventHandler::notify(int kind) const {
    const std::shared_ptr<State> state = weakState.lock();
    if (!state) return;
    std::lock_guard lock(state->stateMutex);
    // The first clip runs as generation 1 and the next play raises it to 2, so a late notice of
    // the first is dropped here. Posting under the lock keeps ownerWindow untouched once the
    // destructor has set disposed.
    if (state->disposed || state->generation != handlerGeneration) return;
    state->events.push_back({playbackId, kind});
    QCoreApplication::postEvent(state->ownerWindow, new AppMessageEvent(window_message::kAudioPlayerEventMessage));
}
