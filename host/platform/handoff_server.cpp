#include "platform/handoff_server.h"

#include "platform/peer_credentials.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace {
// Set on a connection while its frame is being handled: a nested event loop in the handler
// must not start on the next frame of the same connection.
constexpr const char* kBusyProperty = "handoffBusy";
}  // namespace

HandoffServer::HandoffServer(QObject* parent) : QObject(parent) {
    server_.setMaxPendingConnections(8);
    connect(&server_, &QLocalServer::newConnection, this, &HandoffServer::accept);
}

HandoffServer::~HandoffServer() { close(); }

bool HandoffServer::listen(const QString& socketPath) {
    close();
    // No socket options: with them QLocalServer binds elsewhere and renames over the path,
    // which would take over a live socket without a word. The lock makes this removal safe.
    if (QFile::exists(socketPath) || QFileInfo(socketPath).isSymLink()) QFile::remove(socketPath);
    return server_.listen(socketPath);
}

void HandoffServer::close() {
    if (server_.isListening()) server_.close();
    for (QLocalSocket* socket : findChildren<QLocalSocket*>()) {
        socket->abort();
        socket->deleteLater();
    }
}

void HandoffServer::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        // Enough for one open-file frame and the restore frame after it; the rest waits in the kernel.
        socket->setReadBufferSize(2 * handoff::kHeaderBytes + handoff::kMaxPayloadBytes);
        if (!peerIsCurrentUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        QTimer::singleShot(handoff::kTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        serve(socket);
    }
}

void HandoffServer::serve(QLocalSocket* socket) {
    if (socket->property(kBusyProperty).toBool()) return;
    QPointer<QLocalSocket> guard(socket);
    while (guard && socket->state() == QLocalSocket::ConnectedState &&
           socket->bytesAvailable() >= handoff::kHeaderBytes) {
        char head[handoff::kHeaderBytes];
        socket->peek(head, handoff::kHeaderBytes);
        const handoff::Header header = handoff::decodeHeader(head);
        const bool knownKind = header.kind == quint32(handoff::Kind::CopyData) ||
                               (header.kind == quint32(handoff::Kind::Restore) && header.size == 0);
        if (!knownKind || header.size > handoff::kMaxPayloadBytes) {
            // Bounded before reading: refuse and hang up, leaving the payload unread.
            socket->write(handoff::encodeReply(0));
            socket->flush();
            socket->disconnectFromServer();
            return;
        }
        if (socket->bytesAvailable() < handoff::kHeaderBytes + qint64(header.size)) return;
        socket->skip(handoff::kHeaderBytes);
        Message message{handoff::Kind(header.kind), header.tag, socket->read(header.size)};
        socket->setProperty(kBusyProperty, true);
        const qint64 result = handler_ ? handler_(message) : 0;
        if (!guard) return;
        socket->setProperty(kBusyProperty, false);
        socket->write(handoff::encodeReply(result));
        socket->flush();
    }
}
