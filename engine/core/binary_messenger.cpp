#include "core/binary_messenger.h"

#include <QDebug>
#include <QMetaObject>

#include <exception>

struct BinaryReply::State {
    QPointer<MessengerLink> link;
    BinaryMessenger* origin = nullptr;  // the end that waits for the reply
    std::uint64_t id = 0;
    bool answered = false;

    ~State() {
        // Unanswered and gone: the caller hears nothing, and its callback is released.
        if (!answered && id && link) link->dropPendingReply(origin, id);
    }
};

bool BinaryReply::send(const QByteArray& reply) const {
    if (!state_ || state_->answered) return false;
    state_->answered = true;
    if (!state_->id || !state_->link) return false;
    state_->link->enqueue({state_->origin, true, QString(), reply, state_->id});
    return true;
}

bool BinaryReply::isAnswered() const { return state_ && state_->answered; }

BinaryMessenger::BinaryMessenger(MessengerLink* link) : QObject(link), link_(link) {}

void BinaryMessenger::send(const QString& channel, const QByteArray& message, BinaryReplyCallback onReply) {
    BinaryMessenger* target = peer();
    if (!target) return;
    std::uint64_t id = 0;
    if (onReply) {
        id = link_->nextReplyId_++;
        pendingReplies_.emplace(id, std::move(onReply));
    }
    link_->enqueue({target, false, channel, message, id});
}

void BinaryMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler, const void* owner) {
    if (!handler) {
        handlers_.remove(channel);
        return;
    }
    handlers_.insert(channel, Handler{std::move(handler), owner});
}

void BinaryMessenger::clearMessageHandler(const QString& channel, const void* owner) {
    const auto it = handlers_.find(channel);
    if (it != handlers_.end() && it->owner == owner) handlers_.erase(it);
}

bool BinaryMessenger::hasMessageHandler(const QString& channel) const { return handlers_.contains(channel); }

BinaryMessenger* BinaryMessenger::peer() const {
    if (!link_) return nullptr;
    return this == link_->host_ ? link_->app_ : link_->host_;
}

MessengerLink::MessengerLink(QObject* parent) : QObject(parent) {
    host_ = new BinaryMessenger(this);
    app_ = new BinaryMessenger(this);
}

MessengerLink::~MessengerLink() {
    queue_.clear();
    // Callbacks may own reply states of the other end; take them out before they run their
    // destructors, which look at this link.
    auto hostPending = std::move(host_->pendingReplies_);
    auto appPending = std::move(app_->pendingReplies_);
    host_->link_ = nullptr;
    app_->link_ = nullptr;
    hostPending.clear();
    appPending.clear();
}

void MessengerLink::enqueue(Delivery delivery) {
    queue_.push_back(std::move(delivery));
    // One posted event per delivery keeps them interleaved with the other events in send order.
    QMetaObject::invokeMethod(
        this, [this] { deliverOne(); }, Qt::QueuedConnection);
}

void MessengerLink::deliverPending() {
    while (!queue_.empty()) deliverOne();
}

void MessengerLink::deliverOne() {
    if (queue_.empty()) return;  // already delivered by deliverPending
    Delivery delivery = std::move(queue_.front());
    queue_.pop_front();
    try {
        deliver(delivery);
    } catch (const std::exception& e) {
        // Nothing may escape into the event loop; the sender's side reports its own failures.
        qWarning("Channel %s: %s", qPrintable(delivery.channel), e.what());
    }
}

void MessengerLink::deliver(Delivery& delivery) {
    BinaryMessenger* target = delivery.target;
    if (delivery.isReply) {
        const auto it = target->pendingReplies_.find(delivery.replyId);
        if (it == target->pendingReplies_.end()) return;
        BinaryReplyCallback callback = std::move(it->second);
        target->pendingReplies_.erase(it);
        callback(delivery.bytes);
        return;
    }
    auto state = std::make_shared<BinaryReply::State>();
    state->link = this;
    state->origin = target == host_ ? app_ : host_;
    state->id = delivery.replyId;
    BinaryReply reply(std::move(state));
    const auto it = target->handlers_.constFind(delivery.channel);
    if (it == target->handlers_.constEnd()) {
        reply.send(QByteArray());
        return;
    }
    // A copy: the handler may replace or remove itself.
    const BinaryMessageHandler handler = it->function;
    handler(delivery.bytes, reply);
}

void MessengerLink::dropPendingReply(BinaryMessenger* origin, std::uint64_t id) {
    if (origin) origin->pendingReplies_.erase(id);
}
