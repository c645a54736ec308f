#include "data/ai/loopback_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A browser's request head is far smaller; anything larger is not a callback.
constexpr qsizetype kMaxHead = 16 * 1024;
// A connection that sends no complete head in this time is dropped.
constexpr int kHeadTimeoutMs = 10'000;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    default: return "Status";
    }
}

QByteArray encodeResponse(const LoopbackResponse& response) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += response.body;
    return out;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

LoopbackHttpServer::~LoopbackHttpServer() { closeNow(); }

bool LoopbackHttpServer::listen() { return server_.listen(QHostAddress(QHostAddress::LocalHost), 0); }

void LoopbackHttpServer::closeNow() {
    server_.close();
    const QList<QTcpSocket*> sockets = std::exchange(sockets_, {});
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void LoopbackHttpServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        sockets_.append(socket);
        socket->setProperty("head", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            sockets_.removeOne(socket);
            socket->deleteLater();
        });
        QTimer::singleShot(kHeadTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void LoopbackHttpServer::read(QTcpSocket* socket) {
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    // The limit holds for the head however it arrived, also when its end came in the same read.
    if ((end < 0 ? head.size() : end + 4) > kMaxHead) {
        socket->abort();
        return;
    }
    if (end < 0) {
        socket->setProperty("head", head);
        return;
    }
    socket->setProperty("answered", true);
    const QByteArray line = head.left(head.indexOf("\r\n"));
    const QList<QByteArray> parts = line.split(' ');
    // A malformed request line reaches the handler with nothing in it, which it turns away.
    LoopbackRequest request;
    if (parts.size() == 3 && parts[2].startsWith("HTTP/")) {
        request.method = parts[0];
        request.target = parts[1];
        const qsizetype question = request.target.indexOf('?');
        request.path = question < 0 ? request.target : request.target.left(question);
        request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
        for (const QByteArray& field : head.left(end).split('\n').mid(1)) {
            const qsizetype colon = field.indexOf(':');
            if (colon > 0 && field.left(colon).trimmed().toLower() == "host")
                request.host = field.mid(colon + 1).trimmed();
        }
    }
    const LoopbackResponse response = handler_ ? handler_(request) : LoopbackResponse{404, {}, {}};
    socket->write(encodeResponse(response));
    // Handed to the system at once: the sign-in may close the server right after this answer,
    // and the browser must still get its page.
    socket->flush();
    socket->disconnectFromHost();
}
