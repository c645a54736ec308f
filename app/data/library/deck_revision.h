#pragma once

#include "domain/skrib_document.h"

#include <QFuture>
#include <QString>

// A deck's revision (skribDocumentRevision), which reads and hashes every medium. A deck with
// more than a few megabytes of media is hashed on the thread pool, so that no screen waits on it;
// a smaller one at once, and the future is finished on return (with the failure, if any).
QFuture<QString> deckRevision(const SkribDocument& deck);

// Whether deckRevision hashes `deck` on the pool. Its future may then be finished by the time the
// caller looks, but a caller that must not wait for the hash decides by this, not by the timing.
bool revisionOnPool(const SkribDocument& deck);

// The media bytes above which deckRevision hashes on the pool: about 10 ms of hashing.
inline constexpr qint64 kRevisionOnPoolBytes = 4 * kMiB;
