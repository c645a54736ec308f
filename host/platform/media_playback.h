#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

// Stand-in for the system media player of one clip: Qt Multimedia on the default output. The
// end and failure notices reach the handlers on the thread that made the player.
class MediaPlayback {
public:
    class Error : public std::runtime_error {
    public:
        Error() : std::runtime_error("playback failed") {}
    };

    static std::unique_ptr<MediaPlayback> create();
    MediaPlayback() = default;
    virtual ~MediaPlayback() = default;
    MediaPlayback(const MediaPlayback&) = delete;
    MediaPlayback& operator=(const MediaPlayback&) = delete;

    void setEndedHandler(std::function<void()> handler) { ended_ = std::move(handler); }
    void setFailedHandler(std::function<void()> handler) { failed_ = std::move(handler); }

    // Raises Error when there is no output device (the backend would play into nothing, or
    // crash) or the file cannot be handed to the player.
    virtual void open(const QString& path) = 0;
    virtual void play() = 0;
    // Stops and lets go of the file; no notice follows.
    virtual void close() = 0;

protected:
    std::function<void()> ended_;
    std::function<void()> failed_;
};
