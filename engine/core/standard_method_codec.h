#pragma once

#include "core/channel_error.h"
#include "core/codec_error.h"
#include "core/method_call.h"
#include "core/standard_message_codec.h"

#include <QByteArray>

#include <variant>

// The standard method codec, on top of the message codec:
//   method call        the name as a string value, then the arguments value
//   success envelope   byte 0, then the result value
//   error envelope     byte 1, then the code (string), the message (string or null), the details
// Values follow each other in one buffer (alignment counts from the first byte). An empty reply
// is not an envelope: it means that the other side did not implement the call.
class StandardMethodCodec {
public:
    struct NotImplemented {};
    // What a reply says: success with a value, an error, or not implemented.
    using Envelope = std::variant<EncodableValue, ChannelError, NotImplemented>;

    static const StandardMethodCodec& instance();

    QByteArray encodeMethodCall(const MethodCall& call) const;
    MethodCall decodeMethodCall(const QByteArray& message) const;  // throws CodecError

    QByteArray encodeSuccessEnvelope(const EncodableValue& result = {}) const;
    QByteArray encodeErrorEnvelope(const QString& code, const std::optional<QString>& message = std::nullopt,
                                   const EncodableValue& details = {}) const;
    // An empty reply gives NotImplemented; anything malformed throws CodecError.
    Envelope decodeEnvelope(const QByteArray& reply) const;
};
