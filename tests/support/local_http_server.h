#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

// An HTTP server on 127.0.0.1 for tests of network clients, run by the test's event loop. Each
// request is answered by the handler of its path; a handler may answer at once, in pieces or
// never. Paths without a handler get 404.
class LocalHttpServer : public QObject {
public:
    using Handler = std::function<void(QTcpSocket* socket)>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    LocalHttpServer();

    void on(const QString& path, Handler handler) { handlers_.insert(path, std::move(handler)); }
    QUrl url(const QString& path) const;
    quint16 port() const { return server_.serverPort(); }

    // Request heads as received, oldest first, and their bodies (read to their Content-Length
    // before the handler runs).
    const QList<QByteArray>& requests() const { return requests_; }
    const QList<QByteArray>& bodies() const { return bodies_; }
    // The target (path and query) of each request, in order.
    QStringList targets() const;
    // How many requests went to `path` (the query not counted), and the bodies of those that did.
    int requestsTo(const QString& path) const;
    QList<QByteArray> bodiesAt(const QString& path) const;
    // A header of the last request to `path`; empty when it had none.
    QByteArray lastHeader(const QString& path, const QByteArray& name) const;

    // A complete response with "Content-Length" (unless `headers` has one) and "Connection: close".
    static QByteArray response(int status, const QByteArray& body, const Headers& headers = {});
    // Writes the response and closes the connection once it is out.
    static Handler answer(int status, const QByteArray& body, const Headers& headers = {});
    // A 200 head without a length, then `total` bytes in pieces as the socket takes them, then close.
    static Handler stream(qint64 total, const QByteArray& firstBytes = {});

private:
    void serve(QTcpSocket* socket);

    QTcpServer server_;
    QHash<QString, Handler> handlers_;
    QList<QByteArray> requests_;
    QList<QByteArray> bodies_;
};
