/*
 * Sends frames over one blocking connection: connectTo must succeed first, then each send writes a
 * frame and waits for its reply.
 */
#include "platform/handoff_client.h"

#include "platform/peer_credentials.h"

bool HandoffClient::connectTo(const QString& socketPath, int timeoutMs) {
    disconnect();
    if (!socketFileIsOurs(socketPath)) return false;
    socket_.connectToServer(socketPath);
    if (!socket_.waitForConnected(timeoutMs)) {
        socket_.abort();
        return false;
    }
    // Checked after connecting, since only a connected descriptor has a peer to ask about; nothing
    // has been sent yet.
    if (!peerIsCurrentUser(socket_.socketDescriptor())) {
        socket_.abort();
        return false;
    }
    return true;
}

std::optional<qint64> HandoffClient::send(handoff::Kind kind, quint32 tag, const QByteArray& payload,
                                          QDeadlineTimer deadline) {
    if (socket_.state() != QLocalSocket::ConnectedState) return std::nullopt;
    socket_.write(handoff::encodeFrame(kind, tag, payload));
    // The waits do the socket's work without an event loop, and both loops share one deadline.
    while (socket_.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket_.waitForBytesWritten(int(deadline.remainingTime()))) return std::nullopt;
    }
    // The reply may come in pieces. No result does not prove the frame went unhandled: the answer
    // may just be late.
    while (socket_.bytesAvailable() < handoff::kReplyBytes) {
        if (deadline.hasExpired() || !socket_.waitForReadyRead(int(deadline.remainingTime()))) return std::nullopt;
    }
    const QByteArray reply = socket_.read(handoff::kReplyBytes);
    return handoff::decodeReply(reply.constData());
}

void HandoffClient::disconnect() {
    if (socket_.state() != QLocalSocket::UnconnectedState) socket_.abort();
}
