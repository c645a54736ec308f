/*
 * Keeps the host messenger in a QPointer, so hostMessenger() gives null before one is set and
 * after it is destroyed.
 */
#include "data/ports/host_messenger.h"

#include "core/binary_messenger.h"

#include <QPointer>

namespace {
QPointer<BinaryMessenger>& current() {
    static QPointer<BinaryMessenger> messenger;
    return messenger;
}
}  // namespace

BinaryMessenger* hostMessenger() { return current().data(); }

void setHostMessenger(BinaryMessenger* messenger) { current() = messenger; }
