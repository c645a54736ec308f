#pragma once

#include "domain/library_category.h"
#include "domain/skrib_document.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Small media and decks for tests. Media carry the leading bytes that the sniffers look for,
// then filler that depends on `seed`, so equal arguments give equal bytes.
namespace samples {

QByteArray png(qsizetype size = 24, int seed = 0);
QByteArray jpeg(qsizetype size = 24, int seed = 0);
QByteArray webp(qsizetype size = 24, int seed = 0);
QByteArray wav(qsizetype size = 24, int seed = 0);
QByteArray mp3(qsizetype size = 24, int seed = 0);
QByteArray m4a(qsizetype size = 24, int seed = 0);

UtcTime time(const char* iso);

CardSide textSide(const QString& text);
CardSide imageSide(const QByteArray& png, const QString& text = QString());
SkribCard card(const QString& id, const QString& question, const QString& answer);

// A valid deck of `cards` text cards with fixed ids and times.
SkribDocument deck(int cards = 2);

// A category of the library's tree, made and changed at 2025-01-01T00:00:00Z.
LibraryCategory category(const QString& id, const QString& name, const std::optional<QString>& parent,
                         qint64 sortOrder = 0);

}  // namespace samples
