#pragma once

#include "domain/library_organization.h"
#include "domain/shared_bytes.h"
#include "domain/skrib_document.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

// One picture offered by "Iz sadržaja".
struct ThumbnailChoice {
    SharedBytes image;
    QString mime;
    QString label;
};

namespace category_covers {

inline constexpr qsizetype kMaxChoices = 100;
inline const QString kNoPictures = QStringLiteral("U tom sadržaju još nema slika.");

// The pictures of a scope (a category with everything below it; none: the whole library): covers
// of its categories in stored order, then per deck (in the list's order) its cover and the
// pictures of its cards, question before answer. At most 100; read from memory only.
QList<ThumbnailChoice> thumbnailChoices(const LibraryOrganization& organization, const QList<SkribDocument>& documents,
                                        const std::optional<QString>& scope);

// "Slika iz sadržaja": a grid of the choices; the one clicked, or none.
QFuture<std::optional<ThumbnailChoice>> chooseThumbnail(QWidget* context, const QList<ThumbnailChoice>& choices);

// "Slika s weba": the trimmed address, or none.
QFuture<std::optional<QString>> imageUrlDialog(QWidget* context);

}  // namespace category_covers
