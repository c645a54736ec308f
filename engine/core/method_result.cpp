/*
 * Turns the outcome of a call into reply bytes. An answered call is turned away before encoding,
 * which spares the work; notImplemented() needs no such test, because BinaryReply::send refuses a
 * second answer itself.
 */
#include "core/method_result.h"

bool MethodResult::success(const EncodableValue& result) const {
    if (reply_.isAnswered()) return false;
    return reply_.send(codec_->encodeSuccessEnvelope(result));
}

bool MethodResult::error(const QString& code, const std::optional<QString>& message,
                         const EncodableValue& details) const {
    if (reply_.isAnswered()) return false;
    return reply_.send(codec_->encodeErrorEnvelope(code, message, details));
}

bool MethodResult::error(const ChannelError& e) const { return error(e.code(), e.message(), e.details()); }

bool MethodResult::notImplemented() const { return reply_.send(QByteArray()); }
