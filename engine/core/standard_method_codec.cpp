/*
 * Frames method calls and replies as values written one after another into a single buffer through
 * StandardMessageCodec, and reads them back in the same order with one position carried along.
 * Each decoder insists that this position ends exactly at the end of the buffer.
 */
#include "core/standard_method_codec.h"

namespace {
constexpr char kSuccess = 0;
constexpr char kError = 1;

const StandardMessageCodec& values() { return StandardMessageCodec::instance(); }
}  // namespace

const StandardMethodCodec& StandardMethodCodec::instance() {
    static const StandardMethodCodec codec;
    return codec;
}

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call) const {
    QByteArray out;
    values().writeValue(out, EncodableValue(call.method));
    values().writeValue(out, call.arguments);
    return out;
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray& message) const {
    qsizetype pos = 0;
    EncodableValue name = values().readValue(message, pos);
    const QString* method = name.string();
    if (!method) throw CodecError("method name is not a string");
    // The arguments are not optional on the wire: a call without any still carries a null value,
    // and a message that ends after the name throws.
    MethodCall call{*method, values().readValue(message, pos)};
    if (pos != message.size()) throw CodecError("bytes after the method call");
    return call;
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& result) const {
    // The envelope byte counts towards alignment: a double result has its type byte at offset 1, 6
    // bytes of padding and its number at offset 8.
    QByteArray out(1, kSuccess);
    values().writeValue(out, result);
    return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const QString& code, const std::optional<QString>& message,
                                                    const EncodableValue& details) const {
    QByteArray out(1, kError);
    values().writeValue(out, EncodableValue(code));
    // A missing message is written as null, so the details remain the third value.
    values().writeValue(out, message ? EncodableValue(*message) : EncodableValue());
    values().writeValue(out, details);
    return out;
}

StandardMethodCodec::Envelope StandardMethodCodec::decodeEnvelope(const QByteArray& reply) const {
    if (reply.isEmpty()) return NotImplemented{};
    // Skips the envelope byte but keeps offsets relative to the whole reply, as the padding
    // requires.
    qsizetype pos = 1;
    if (reply[0] == kSuccess) {
        EncodableValue result = values().readValue(reply, pos);
        if (pos != reply.size()) throw CodecError("bytes after the reply");
        return result;
    }
    if (reply[0] != kError) throw CodecError("unknown reply envelope");
    const EncodableValue code = values().readValue(reply, pos);
    const EncodableValue message = values().readValue(reply, pos);
    EncodableValue details = values().readValue(reply, pos);
    if (pos != reply.size()) throw CodecError("bytes after the error reply");
    if (!code.string()) throw CodecError("error code is not a string");
    if (!message.isNull() && !message.string()) throw CodecError("error message is neither a string nor null");
    std::optional<QString> text;
    // Null leaves the optional unset, while an empty string stays a message that is present.
    if (message.string()) text = *message.string();
    return ChannelError(*code.string(), std::move(text), std::move(details));
}
