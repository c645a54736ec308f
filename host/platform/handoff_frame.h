#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// Wire form of the messages a later start sends to the running main window over the
// private local socket. A frame is a 12-byte header (kind, data tag, payload size; each a
// little-endian 32-bit number) followed by the payload; each frame gets one 8-byte
// little-endian result back. The receiver bounds the size before it reads the payload.
namespace handoff {

// The tag of an open-file hand-off: "SKRB", most significant byte first.
constexpr quint32 kOpenFileCopyDataTag = 0x534B5242;
// Largest payload read at all: 32,767 UTF-16 units of path and the terminating NUL.
constexpr quint32 kMaxPayloadBytes = 65536;
constexpr qsizetype kHeaderBytes = 12;
constexpr qsizetype kReplyBytes = 8;
// Time a sender waits for its answer, and a receiver for a complete frame.
constexpr int kTimeoutMs = 5000;

enum class Kind : quint32 {
    CopyData = 1,  // a tagged block of bytes, answered by the window's handler
    Restore = 2,   // restore the window and bring it to the foreground; no payload
};

struct Header {
    quint32 kind = 0;
    quint32 tag = 0;
    quint32 size = 0;
};

QByteArray encodeFrame(Kind kind, quint32 tag, const QByteArray& payload);
Header decodeHeader(const char* bytes);  // kHeaderBytes bytes
QByteArray encodeReply(qint64 result);
qint64 decodeReply(const char* bytes);  // kReplyBytes bytes

// A path as the open-file payload: its UTF-16 units, little-endian, then one NUL unit.
QByteArray openFilePayload(const QString& path);

}  // namespace handoff
