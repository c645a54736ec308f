#pragma once

#include <QFuture>
#include <QStringList>

class BroadcastEvent;

// The paths handed over at one time, in the order the host received them. `messages` is always
// empty here.
struct FileActivationBatch {
    QStringList files;
    QStringList messages;
};

// How the home screen receives files opened while the application runs.
class FileActivationSource {
public:
    virtual ~FileActivationSource() = default;
    // Starts receiving the host's announcements: one event per announcement of queued paths.
    virtual BroadcastEvent& startReceivingOpenEvents() = 0;
    virtual QFuture<FileActivationBatch> takePendingFiles() = 0;
};
