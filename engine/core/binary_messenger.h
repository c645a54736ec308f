#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

class MessengerLink;
class BinaryMessenger;

// The answer to one incoming message. Copies share one answer: the first send counts and later
// ones are ignored. When the last copy goes away unanswered nothing is sent: the caller's reply
// callback is dropped without being called.
class BinaryReply {
public:
    BinaryReply() = default;  // answers nowhere

    // Returns whether this was the answer (false once answered, or when nobody waits any more).
    bool send(const QByteArray& reply) const;
    bool isAnswered() const;

private:
    friend class MessengerLink;
    struct State;
    explicit BinaryReply(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

using BinaryMessageHandler = std::function<void(const QByteArray& message, const BinaryReply& reply)>;
using BinaryReplyCallback = std::function<void(const QByteArray& reply)>;

// One end of the message transport between host and application: named channels with one
// handler each. Made only in pairs by MessengerLink. UI thread only.
//
// Every message and every reply, in both directions, passes one queue of the link in the order
// in which it was sent, and is delivered from the event loop (never inside send). A message to a
// channel without a handler is answered with an empty reply.
//
// Deliberately not a Q_OBJECT: host and application each link their own copy of this code, and
// an object made by one is used by the other, so nothing here may depend on per-copy statics.
class BinaryMessenger : public QObject {
public:
    // Sends a message to the other end's handler of `channel`; `onReply` (optional) receives the
    // reply bytes (empty when unanswered by a handler), at most once.
    void send(const QString& channel, const QByteArray& message, BinaryReplyCallback onReply = {});

    // Installs the handler of `channel`, replacing any earlier one; an empty handler removes it.
    // `owner` tags the handler so that its owner can later remove only its own.
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler, const void* owner = nullptr);
    // Removes the handler of `channel` when `owner` installed it.
    void clearMessageHandler(const QString& channel, const void* owner);
    bool hasMessageHandler(const QString& channel) const;

    // The other end, or null once the link is going away.
    BinaryMessenger* peer() const;

private:
    friend class MessengerLink;
    friend class BinaryReply;
    explicit BinaryMessenger(MessengerLink* link);

    struct Handler {
        BinaryMessageHandler function;
        const void* owner = nullptr;
    };
    MessengerLink* link_;
    QHash<QString, Handler> handlers_;
    std::map<std::uint64_t, BinaryReplyCallback> pendingReplies_;
};

// A connected pair of messenger ends, one for the host and one for the application, with the
// one queue between them. Destroying the link drops everything still queued and every pending
// reply callback.
class MessengerLink : public QObject {
public:
    explicit MessengerLink(QObject* parent = nullptr);
    ~MessengerLink() override;

    BinaryMessenger* hostSide() const { return host_; }
    BinaryMessenger* appSide() const { return app_; }

    // Delivers everything queued now, including what those deliveries queue, in order. For tests
    // and fake hosts; the event loop does the same on its own.
    void deliverPending();
    bool hasPending() const { return !queue_.empty(); }

private:
    friend class BinaryMessenger;
    friend class BinaryReply;

    struct Delivery {
        BinaryMessenger* target;
        bool isReply;
        QString channel;
        QByteArray bytes;
        std::uint64_t replyId;  // 0: nobody waits
    };

    void enqueue(Delivery delivery);
    void deliverOne();
    void deliver(Delivery& delivery);
    void dropPendingReply(BinaryMessenger* origin, std::uint64_t id);

    BinaryMessenger* host_;
    BinaryMessenger* app_;
    std::deque<Delivery> queue_;
    std::uint64_t nextReplyId_ = 1;
};
