#pragma once

#include <QString>
#include <QtGlobal>

// A file that media buffers refer to by range instead of holding their bytes: a stored deck's
// pictures and clips are read from it again whenever they are wanted. Reads are positional, so
// any thread may read at any time.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Exactly `size` bytes from `offset` into `out`; false when the file no longer holds them.
    virtual bool read(qint64 offset, qint64 size, char* out) const = 0;
    // The sentence shown when the file gave other bytes than were checked when it was read: it
    // was changed, cut short or damaged under the program.
    virtual QString damagedNotice() const = 0;
    // Told whenever a read failed or gave other bytes, before the failure is reported.
    virtual void markDamaged() const = 0;
};
