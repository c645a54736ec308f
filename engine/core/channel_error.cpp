/*
 * Builds the text of both channel exceptions in their constructors, from the members because the
 * parameters are already moved from, so what() only returns a finished string.
 */
#include "core/channel_error.h"

ChannelError::ChannelError(QString code, std::optional<QString> message, EncodableValue details)
    : code_(std::move(code)), message_(std::move(message)), details_(std::move(details)) {
    what_ = code_.toStdString();
    if (message_) what_ += ": " + message_->toStdString();
}

NotImplementedError::NotImplementedError(QString channel, QString method)
    : channel_(std::move(channel)), method_(std::move(method)) {
    what_ = "not implemented: " + channel_.toStdString() + " " + method_.toStdString();
}
