/*
 * Carries method calls over a BinaryMessenger, in both directions. Incoming bytes are decoded,
 * handed to the handler and answered through a MethodResult; outgoing calls are encoded, and their
 * reply envelope selects one callback. invoke() wraps invokeMethod() in a future. The lambdas left
 * with the messenger hold the codec pointer and no channel pointer, so the codec must outlive
 * them.
 */
#include "core/method_channel.h"

#include <QPromise>

#include <exception>

MethodChannel::MethodChannel(BinaryMessenger* messenger, QString name, const StandardMethodCodec& codec)
    : messenger_(messenger), name_(std::move(name)), codec_(&codec), alive_(std::make_shared<char>()) {}

MethodChannel::~MethodChannel() {
    // Passing this as owner leaves a handler alone that another channel has since installed under
    // the same name.
    if (messenger_) messenger_->clearMessageHandler(name_, this);
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
    if (!messenger_) return;
    if (!handler) {
        messenger_->clearMessageHandler(name_, this);
        return;
    }
    const StandardMethodCodec* codec = codec_;
    messenger_->setMessageHandler(
        name_,
        [codec, handler = std::move(handler)](const QByteArray& message, const BinaryReply& reply) {
            MethodCall call;
            try {
                call = codec->decodeMethodCall(message);
            } catch (const CodecError&) {
                reply.send(QByteArray());
                return;
            }
            const MethodResult result(reply, *codec);
            try {
                handler(call, result);
            } catch (const std::exception& e) {
                // Has no effect when the handler answered before it threw, since the first answer
                // counts.
                result.error(QStringLiteral("internal_error"), QString::fromUtf8(e.what()));
            }
        },
        this);
}

void MethodChannel::invokeMethod(const QString& method, const EncodableValue& arguments,
                                 MethodResultCallbacks callbacks) const {
    if (!messenger_) return;
    const QByteArray message = codec_->encodeMethodCall({method, arguments});
    // Without callbacks no reply callback is registered, so the message travels with reply id 0
    // and nothing stays pending.
    const bool wantsReply = callbacks.onSuccess || callbacks.onError || callbacks.onNotImplemented;
    if (!wantsReply) {
        messenger_->send(name_, message);
        return;
    }
    const StandardMethodCodec* codec = codec_;
    std::weak_ptr<char> alive = alive_;
    messenger_->send(name_, message, [codec, alive, callbacks = std::move(callbacks)](const QByteArray& reply) {
        // alive_ is owned by the channel alone, so the weak pointer expires with it and a late
        // reply runs no callback.
        if (alive.expired()) return;
        StandardMethodCodec::Envelope envelope;
        try {
            envelope = codec->decodeEnvelope(reply);
        } catch (const CodecError&) {
            envelope = ChannelError(QStringLiteral("invalid_reply"), QStringLiteral("Odgovor kanala nije valjan."));
        }
        if (const auto* value = std::get_if<EncodableValue>(&envelope)) {
            if (callbacks.onSuccess) callbacks.onSuccess(*value);
        } else if (const auto* error = std::get_if<ChannelError>(&envelope)) {
            if (callbacks.onError) callbacks.onError(*error);
        } else if (callbacks.onNotImplemented) {
            callbacks.onNotImplemented();
        }
    });
}

QFuture<EncodableValue> MethodChannel::invoke(const QString& method, const EncodableValue& arguments) const {
    // Shared by the three callbacks; when the callbacks are dropped unanswered, the promise's
    // destructor cancels the future.
    auto promise = std::make_shared<QPromise<EncodableValue>>();
    QFuture<EncodableValue> future = promise->future();
    promise->start();
    MethodResultCallbacks callbacks;
    callbacks.onSuccess = [promise](const EncodableValue& value) {
        promise->addResult(value);
        promise->finish();
    };
    callbacks.onError = [promise](const ChannelError& error) {
        promise->setException(std::make_exception_ptr(error));
        promise->finish();
    };
    // Copies the names, because the reply arrives after this function has returned.
    callbacks.onNotImplemented = [promise, channel = name_, method] {
        promise->setException(std::make_exception_ptr(NotImplementedError(channel, method)));
        promise->finish();
    };
    if (!messenger_) {
        // No call goes out here, so the future is cancelled at once and its watchers need not
        // wait.
        promise->future().cancel();
        promise->finish();
        return future;
    }
    // Moving the callbacks leaves the pending reply as the promise's only owner once this function
    // returns. If the messenger has no peer, send drops them immediately and the future is
    // cancelled.
    invokeMethod(method, arguments, std::move(callbacks));
    return future;
}
