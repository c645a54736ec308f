#pragma once

#include "domain/library_organization.h"
#include "domain/skrib_document.h"
#include "domain/utc_time.h"

#include <QString>

// The short texts that the deck cards show beside a deck.
namespace deck_labels {

// A deck's file size: bytes up to 1023, else kilobytes with one decimal below 10240 bytes and
// none from there on, ties rounded up, with a point as the decimal separator.
QString size(qint64 bytes);

// The creation day in local time, as 05.03.2026. (with the final point).
QString created(const UtcTime& createdAt);

// The path of the deck's category from its area down, joined by " › "; "Nerazvrstano" for an
// unfiled deck. A parent chain that loops is walked once round.
QString categoryPath(const QString& documentId, const LibraryOrganization& organization);

}  // namespace deck_labels
