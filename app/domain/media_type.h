#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Picture type from the leading bytes: "image/png", "image/jpeg", "image/webp" or none.
std::optional<QString> imageMime(const QByteArray& bytes, qint64 maxBytes = 5 * 1024 * 1024);
// Sound type from the leading bytes: "audio/wav", "audio/mpeg", "audio/mp4" or none.
std::optional<QString> audioMime(const QByteArray& bytes, qint64 maxBytes = 10 * 1024 * 1024);
