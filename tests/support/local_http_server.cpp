/*
 * Accepts connections on the loopback address, collects one request from each and passes its
 * socket to the handler registered for the target, or answers 404. Heads and bodies are kept in
 * two parallel lists, which the query methods search afterwards. Handlers made by answer and
 * stream write the response and close the connection.
 */
#include "support/local_http_server.h"

#include <memory>

LocalHttpServer::LocalHttpServer() {
    // Port 0 lets the system choose a free port, which url() then reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            // Shared by successive readyRead signals, because a request may arrive in several
            // pieces.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // One request per connection is all the tests need.
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                // Waits for the blank line that ends the head; once served, further data on the
                // connection is ignored.
                if (end < 0 || socket->property("served").toBool()) return;
                const QByteArray head = buffer->left(end);
                qint64 length = 0;
                for (const QByteArray& line : head.split('\n'))
                    if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
                // The body is not complete yet, so a later readyRead tries again. Without a
                // Content-Length the length is 0 and the request is served at once.
                if (buffer->size() - (end + 4) < length) return;
                socket->setProperty("served", true);
                // Both lists grow together, so one index finds a request's head and body. This
                // must precede serve, which reads the last head.
                requests_ << head;
                bodies_ << buffer->mid(end + 4, length);
                serve(socket);
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl LocalHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void LocalHttpServer::serve(QTcpSocket* socket) {
    const QByteArray line = requests_.last().left(requests_.last().indexOf("\r\n"));
    const QList<QByteArray> parts = line.split(' ');
    const QString path = parts.size() > 1 ? QString::fromLatin1(parts[1]) : QString();
    // The whole target is looked up, query included: a handler for "/a" does not answer "/a?b=1",
    // although requestsTo("/a") counts that request.
    const auto it = handlers_.constFind(path);
    if (it == handlers_.constEnd()) return answer(404, "not here")(socket);
    (*it)(socket);
}

QByteArray LocalHttpServer::response(int status, const QByteArray& body, const Headers& headers) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : headers) {
        out += name + ": " + value + "\r\n";
        hasLength = hasLength || name.toLower() == "content-length";
    }
    // A Content-Length among the given headers is kept as it is, even if it differs from the
    // body's size.
    if (!hasLength) out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n" + body;
    return out;
}

LocalHttpServer::Handler LocalHttpServer::answer(int status, const QByteArray& body, const Headers& headers) {
    return [=](QTcpSocket* socket) {
        socket->write(response(status, body, headers));
        socket->disconnectFromHost();
    };
}

LocalHttpServer::Handler LocalHttpServer::stream(qint64 total, const QByteArray& firstBytes) {
    return [=](QTcpSocket* socket) {
        // No length is announced, so the closing of the connection marks the end of the body.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
        auto sent = std::make_shared<qint64>(0);
        const auto more = [socket, sent, total, firstBytes] {
            if (*sent >= total || socket->state() != QAbstractSocket::ConnectedState) return;
            // Holds back while over 256 KiB wait to be sent, so a large total is not built up in
            // memory; bytesWritten calls this again.
            if (socket->bytesToWrite() > 256 * 1024) return;
            // A total of 600 KiB goes out as pieces of 256, 256 and 88 KiB.
            QByteArray piece(qMin<qint64>(256 * 1024, total - *sent), 'x');
            if (*sent == 0) piece.replace(0, firstBytes.size(), firstBytes);
            *sent += piece.size();
            socket->write(piece);
            if (*sent >= total) socket->disconnectFromHost();
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    };
}

namespace {

QString targetOfHead(const QByteArray& head) {
    // "GET /a?b=1 HTTP/1.1" yields "/a?b=1"; a line without a space yields an empty string.
    const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
    return parts.size() > 1 ? QString::fromLatin1(parts[1]) : QString();
}

QString pathOfHead(const QByteArray& head) { return targetOfHead(head).section(u'?', 0, 0); }

}  // namespace

QStringList LocalHttpServer::targets() const {
    QStringList out;
    for (const QByteArray& head : requests_) out << targetOfHead(head);
    return out;
}

int LocalHttpServer::requestsTo(const QString& path) const {
    int count = 0;
    for (const QByteArray& head : requests_) count += pathOfHead(head) == path;
    return count;
}

QList<QByteArray> LocalHttpServer::bodiesAt(const QString& path) const {
    QList<QByteArray> out;
    for (qsizetype i = 0; i < requests_.size(); ++i)
        if (pathOfHead(requests_[i]) == path) out.append(bodies_[i]);
    return out;
}

QByteArray LocalHttpServer::lastHeader(const QString& path, const QByteArray& name) const {
    for (qsizetype i = requests_.size() - 1; i >= 0; --i) {
        if (pathOfHead(requests_[i]) != path) continue;
        for (const QByteArray& line : requests_[i].split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) return line.mid(colon + 1).trimmed();
        }
        // Only the newest request to the path counts: if it lacks the header, older ones are not
        // searched.
        return {};
    }
    return {};
}
