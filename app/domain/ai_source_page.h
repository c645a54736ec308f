#pragma once

#include "domain/ids.h"
#include "domain/shared_bytes.h"
#include "domain/skrib_document.h"

#include <QList>
#include <QString>

#include <optional>

// One source page of an AI draft: a photo or PDF page that was read, a part of an Office file, or
// pasted text.
struct AiSourcePage {
    QString id = newId();
    QString label = {};
    QString text = {};
    SharedBytes image = {};  // the whole page, or none
    std::optional<QString> imageMime = std::nullopt;
    QList<SharedBytes> imageCandidates = {};  // suggested crops; their types are sniffed when needed

    Json toJson() const;
    // FormatError "Neispravna slika izvorne stranice.", "Neispravan prijedlog slike." or
    // "Neispravan identifikator."; other malformed values raise std::invalid_argument.
    static AiSourcePage fromJson(const Json& json);

    bool operator==(const AiSourcePage&) const = default;
};
