#pragma once

#include "data/ports/observable_id.h"
#include "domain/shared_bytes.h"

#include <QFuture>
#include <QString>

// Playback of card audio for the whole application: at most one clip plays, and `active` names
// the control whose clip plays or is being started; `error` the one whose last playback failed.
// Only this class writes them. Events of the host for another id than the active one are
// dropped. UI thread only.
class CardAudio {
public:
    CardAudio() = delete;

    // Never fails: a failure marks the id in `error` while it is still the active one.
    static QFuture<void> play(const QString& id, const SharedBytes& bytes, const QString& mime);
    // Does nothing unless `id` is active; every failure of the host is swallowed.
    static QFuture<void> stop(const QString& id);
    // Stops whatever plays (before recording, trimming or moving on).
    static QFuture<void> stopActive();
    // Installs the handler of the host's "completed" and "error" calls once.
    static void initialize();

    static ObservableId& active();
    static ObservableId& error();

    // The next control's id: "audio-" and a counter value, unique while the application runs.
    static QString nextId();
};
