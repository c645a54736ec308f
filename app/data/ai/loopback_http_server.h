#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// One request as it reached the server: the method, the path and the query exactly as sent
// (still percent-encoded), and the whole request target.
struct LoopbackRequest {
    QByteArray method;
    QByteArray path;
    QByteArray query;   // without "?"; empty when there was none
    QByteArray target;  // path and query as received
    QByteArray host;    // the Host header as received (host and port the request addressed)
};

struct LoopbackResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// A small HTTP server on 127.0.0.1 with a port the system chooses, for the redirect of a browser
// sign-in. Every request gets the handler's answer and the connection is then closed. UI thread.
class LoopbackHttpServer : public QObject {
public:
    using Handler = std::function<LoopbackResponse(const LoopbackRequest&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    // False when no port could be bound.
    bool listen();
    quint16 port() const { return server_.serverPort(); }
    bool isListening() const { return server_.isListening(); }
    void serve(Handler handler) { handler_ = std::move(handler); }
    // Stops listening and drops every open connection at once.
    void closeNow();

private:
    void accept();
    void read(QTcpSocket* socket);

    QTcpServer server_;
    Handler handler_;
    QList<QTcpSocket*> sockets_;
};
