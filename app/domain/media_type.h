#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class SharedBytes;

// Picture type from the leading bytes: "image/png", "image/jpeg", "image/webp" or none.
std::optional<QString> imageMime(const QByteArray& bytes, qint64 maxBytes = 5 * 1024 * 1024);
// Sound type from the leading bytes: "audio/wav", "audio/mpeg", "audio/mp4" or none.
std::optional<QString> audioMime(const QByteArray& bytes, qint64 maxBytes = 10 * 1024 * 1024);
// The same for a buffer, from its leading bytes and its size alone: a stored deck's media are
// not read again to learn their type.
std::optional<QString> imageMime(const SharedBytes& bytes, qint64 maxBytes = 5 * 1024 * 1024);
std::optional<QString> audioMime(const SharedBytes& bytes, qint64 maxBytes = 10 * 1024 * 1024);
