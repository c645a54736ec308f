#pragma once

#include "platform/handoff_frame.h"

#include <QByteArray>
#include <QLocalServer>
#include <QObject>

#include <functional>

class QLocalSocket;

// The receiving end of the hand-off: listens on the private socket and passes each
// complete frame, on the main thread and synchronously, to the handler, whose result goes
// back to the sender. A peer of another user is dropped at once; a frame larger than the
// limit is answered 0 without reading it; a connection that has not delivered its frames
// within the time-out is dropped.
class HandoffServer : public QObject {
    Q_OBJECT
public:
    struct Message {
        handoff::Kind kind;
        quint32 tag;
        QByteArray data;
    };
    using Handler = std::function<qint64(const Message&)>;

    explicit HandoffServer(QObject* parent = nullptr);
    ~HandoffServer() override;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // The caller must hold the single-instance lock: a socket file left at the path is
    // then stale (its owner is gone) and is removed before listening.
    bool listen(const QString& socketPath);
    // Stops listening and removes the socket file; open connections are dropped.
    void close();
    bool isListening() const { return server_.isListening(); }

private:
    void accept();
    void serve(QLocalSocket* socket);

    QLocalServer server_;
    Handler handler_;
};
