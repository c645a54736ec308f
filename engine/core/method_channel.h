#pragma once

#include "core/binary_messenger.h"
#include "core/channel_error.h"
#include "core/encodable_value.h"
#include "core/method_call.h"
#include "core/method_result.h"
#include "core/standard_method_codec.h"

#include <QFuture>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// What a caller hears back from a method call; any of them may be left empty.
struct MethodResultCallbacks {
    std::function<void(const EncodableValue& result)> onSuccess;
    std::function<void(const ChannelError& error)> onError;
    std::function<void()> onNotImplemented;
};

using MethodCallHandler = std::function<void(const MethodCall& call, const MethodResult& result)>;

// A named method channel on one messenger end. The handler it installs is removed when it is
// destroyed (unless another channel object has replaced it meanwhile), and replies that arrive
// after its destruction are dropped. UI thread only.
class MethodChannel {
public:
    MethodChannel(BinaryMessenger* messenger, QString name,
                  const StandardMethodCodec& codec = StandardMethodCodec::instance());
    ~MethodChannel();
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    const QString& name() const { return name_; }
    BinaryMessenger* messenger() const { return messenger_; }

    // Installs the handler of incoming calls, replacing an earlier one; an empty handler removes
    // it. A call that cannot be decoded is answered as not implemented. An exception escaping the
    // handler answers the call (if it is still open) with the error "internal_error".
    void setMethodCallHandler(MethodCallHandler handler);

    // Calls `method` on the other side. Exactly one callback runs when the reply arrives; a reply
    // that cannot be decoded reaches onError as "invalid_reply". With no messenger, or when the
    // other side never answers, none runs.
    void invokeMethod(const QString& method, const EncodableValue& arguments = {},
                      MethodResultCallbacks callbacks = {}) const;

    // The same call as a future: the result, or failed with ChannelError or NotImplementedError.
    // It is cancelled when the call can never be answered (the channel or the link went away).
    QFuture<EncodableValue> invoke(const QString& method, const EncodableValue& arguments = {}) const;

private:
    QPointer<BinaryMessenger> messenger_;
    QString name_;
    const StandardMethodCodec* codec_;
    std::shared_ptr<char> alive_;
};
