#pragma once

#include "platform/handoff_frame.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include <optional>

// The sending end of the hand-off: a later start connects to the running instance's
// socket and sends it frames. It talks only to a socket file of this user whose listening
// process runs as this user too.
class HandoffClient {
public:
    // One attempt; false when no ready instance listens there (no socket, a stale one left by
    // a crash, or one that is not ours).
    bool connectTo(const QString& socketPath, int timeoutMs);
    // The receiver's result, or none when the send failed or found no answer in time.
    std::optional<qint64> send(handoff::Kind kind, quint32 tag, const QByteArray& payload, QDeadlineTimer deadline);
    void disconnect();

private:
    QLocalSocket socket_;
};
