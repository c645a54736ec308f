/*
 * Converts frames and replies to and from fixed little-endian bytes, so both ends agree whatever
 * the machine's byte order.
 */
#include "platform/handoff_frame.h"

#include <QtEndian>

namespace handoff {

QByteArray encodeFrame(Kind kind, quint32 tag, const QByteArray& payload) {
    // Left uninitialized because the three writes at 0, 4 and 8 fill all 12 bytes.
    QByteArray frame(kHeaderBytes, Qt::Uninitialized);
    qToLittleEndian<quint32>(static_cast<quint32>(kind), frame.data());
    qToLittleEndian<quint32>(tag, frame.data() + 4);
    qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), frame.data() + 8);
    frame += payload;
    return frame;
}

// Checks no length: the caller must have 12 bytes ready.
Header decodeHeader(const char* bytes) {
    return {qFromLittleEndian<quint32>(bytes), qFromLittleEndian<quint32>(bytes + 4),
            qFromLittleEndian<quint32>(bytes + 8)};
}

QByteArray encodeReply(qint64 result) {
    QByteArray reply(kReplyBytes, Qt::Uninitialized);
    qToLittleEndian<qint64>(result, reply.data());
    return reply;
}

qint64 decodeReply(const char* bytes) { return qFromLittleEndian<qint64>(bytes); }

QByteArray openFilePayload(const QString& path) {
    // "ab" gives (2 + 1) * 2 = 6 bytes, 61 00 62 00 00 00; an empty path gives just the NUL unit.
    QByteArray payload((path.size() + 1) * 2, Qt::Uninitialized);
    char* out = payload.data();
    for (QChar c : path) {
        qToLittleEndian<quint16>(c.unicode(), out);
        out += 2;
    }
    qToLittleEndian<quint16>(0, out);
    return payload;
}

}  // namespace handoff
