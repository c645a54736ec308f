#include "data/failure_sentence.h"

#include "core/channel_error.h"
#include "domain/format_error.h"

QString failureSentence(const std::exception_ptr& failure, const QString& fallback) {
    if (!failure) return fallback;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureSentence(e, fallback);
    } catch (...) {
        // Not an exception type of ours or the library's: nothing in it to show.
        return fallback;
    }
}

QString failureSentence(const std::exception& failure, const QString& fallback) {
    if (const auto* format = dynamic_cast<const FormatError*>(&failure)) return format->message();
    if (const auto* channel = dynamic_cast<const ChannelError*>(&failure)) {
        // The host words its failures for the user; a bare code says nothing to them.
        const QString message = channel->messageText().trimmed();
        if (!message.isEmpty()) return channel->messageText();
    }
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&failure)) {
        if (nested->nested_ptr()) return failureSentence(nested->nested_ptr(), fallback);
    }
    return fallback;
}
