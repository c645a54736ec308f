/*
 * Gives out event types that Qt assigns at run time: each function registers its number on the
 * first call and returns the same one afterwards.
 */
#include "platform/window_messages.h"

namespace window_message {

QEvent::Type copyDataType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type restoreType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type mciNotifyType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace window_message
