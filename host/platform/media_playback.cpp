/*
 * Plays one local clip at a time through Qt Multimedia on the default output device. Opening
 * builds an output and a player and wires the player's signals to the ended and failed handlers;
 * playing needs an open first. Closing tears both down, and also runs on reopening and
 * destruction.
 */
#include "platform/media_playback.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace {

class QtPlayback final : public MediaPlayback {
public:
    ~QtPlayback() override { close(); }
    void open(const QString& path) override;
    void play() override;
    void close() override;

private:
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
};

}  // namespace

std::unique_ptr<MediaPlayback> MediaPlayback::create() { return std::make_unique<QtPlayback>(); }

void QtPlayback::open(const QString& path) {
    // Runs before the checks, so a refused path still ends the previous clip.
    close();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !QFileInfo(path).isFile()) throw Error();
    output_ = std::make_unique<QAudioOutput>(device);
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());
    // Handlers are read when a signal fires, so they may be set after open. One bad clip can
    // report both InvalidMedia and an error, calling failed_ twice.
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, player_.get(),
                     [this](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia && ended_) ended_();
                         if (status == QMediaPlayer::InvalidMedia && failed_) failed_();
                     });
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                     [this](QMediaPlayer::Error error, const QString&) {
                         if (error != QMediaPlayer::NoError && failed_) failed_();
                     });
    player_->setSource(QUrl::fromLocalFile(path));
    // Loading may continue after setSource returns; later errors reach only failed_.
    if (player_->error() != QMediaPlayer::NoError) throw Error();
}

void QtPlayback::play() {
    if (!player_) throw Error();
    player_->play();
    if (player_->error() != QMediaPlayer::NoError) throw Error();
}

void QtPlayback::close() {
    if (player_) {
        // Disconnected first, so status changes caused by stop reach no handler.
        QObject::disconnect(player_.get(), nullptr, nullptr, nullptr);
        player_->stop();
    }
    // The player goes before its output, which it still points at.
    player_.reset();
    output_.reset();
}
