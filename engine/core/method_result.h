#pragma once

#include "core/binary_messenger.h"
#include "core/encodable_value.h"
#include "core/standard_method_codec.h"

#include <QString>

#include <optional>

// The answer to one method call: success, error or not implemented, given once. Copies share
// the answer (a result can be kept while a worker runs); the first answer counts, later ones
// return false. When the last copy goes away unanswered, the caller gets no reply at all.
class MethodResult {
public:
    MethodResult() = default;  // answers nowhere
    explicit MethodResult(BinaryReply reply, const StandardMethodCodec& codec = StandardMethodCodec::instance())
        : reply_(std::move(reply)), codec_(&codec) {}

    bool success(const EncodableValue& result = {}) const;
    bool error(const QString& code, const std::optional<QString>& message = std::nullopt,
               const EncodableValue& details = {}) const;
    bool error(const ChannelError& error) const;
    bool notImplemented() const;
    bool isAnswered() const { return reply_.isAnswered(); }

private:
    BinaryReply reply_;
    const StandardMethodCodec* codec_ = &StandardMethodCodec::instance();
};
