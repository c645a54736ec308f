#include "domain/library_category.h"

#include "domain/format_error.h"
#include "domain/ids.h"
#include "domain/json_read.h"
#include "domain/text.h"

#include <stdexcept>

namespace {

const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

UtcTime timeMember(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) throw std::invalid_argument("category time is not a text");
    const auto time = UtcTime::parseIso(jsonString(*value));
    if (!time) throw FormatError(QStringLiteral("Neispravan zapis vremena."));
    return *time;
}

}  // namespace

LibraryCategory::LibraryCategory(const QString& name, qint64 sortOrder) : LibraryCategory(name, sortOrder, Fields{}) {}

LibraryCategory::LibraryCategory(const QString& name, qint64 sortOrder, Fields fields)
    : id_(fields.id ? std::move(*fields.id) : newId()), name_(text::trim(name)), parentId_(std::move(fields.parentId)),
      sortOrder_(sortOrder), createdAt_(fields.createdAt ? *fields.createdAt : UtcTime::now()),
      updatedAt_(fields.updatedAt ? *fields.updatedAt : UtcTime::now()), thumbnail_(std::move(fields.thumbnail)),
      thumbnailMime_(std::move(fields.thumbnailMime)) {}

LibraryCategory LibraryCategory::copyWith(const Changes& changes) const {
    Fields fields;
    fields.id = id_;
    fields.parentId = changes.clearParent ? std::nullopt : (changes.parentId ? changes.parentId : parentId_);
    fields.createdAt = createdAt_;
    fields.updatedAt = UtcTime::now();
    if (!changes.clearThumbnail) {
        fields.thumbnail = changes.thumbnail ? *changes.thumbnail : thumbnail_;
        fields.thumbnailMime = changes.thumbnailMime ? changes.thumbnailMime : thumbnailMime_;
    }
    return LibraryCategory(changes.name ? *changes.name : name_, changes.sortOrder ? *changes.sortOrder : sortOrder_,
                           std::move(fields));
}

Json LibraryCategory::toJson() const {
    Json json = Json::object();
    json["id"] = jsonUtf8(id_);
    json["name"] = jsonUtf8(name_);
    json["parentId"] = parentId_ ? Json(jsonUtf8(*parentId_)) : Json(nullptr);
    json["sortOrder"] = sortOrder_;
    json["createdAt"] = jsonUtf8(createdAt_.toIso());
    json["updatedAt"] = jsonUtf8(updatedAt_.toIso());
    if (hasCover()) {
        Json cover = Json::object();
        cover["mime"] = jsonUtf8(thumbnailMime_.value_or(QString()));
        cover["base64"] = jsonUtf8(encodeBase64(thumbnail_.bytes()));
        json["thumbnail"] = std::move(cover);
    }
    return json;
}

LibraryCategory LibraryCategory::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("category is not an object");

    Fields fields;
    if (const Json* parent = member(json, "parentId"); parent && !parent->is_null()) {
        if (!parent->is_string()) throw FormatError(QStringLiteral("Neispravna nadređena kategorija."));
        fields.parentId = jsonString(*parent);
    }
    if (const Json* cover = member(json, "thumbnail"); cover && !cover->is_null()) {
        const QString invalid = QStringLiteral("Neispravna naslovna slika kategorije.");
        const Json* base64 = cover->is_object() ? member(*cover, "base64") : nullptr;
        const Json* mime = cover->is_object() ? member(*cover, "mime") : nullptr;
        if (!base64 || !base64->is_string() || !mime || !mime->is_string()) throw FormatError(invalid);
        auto bytes = decodeBase64(jsonString(*base64));
        if (!bytes) throw FormatError(invalid);
        fields.thumbnail = SharedBytes(std::move(*bytes));
        fields.thumbnailMime = jsonString(*mime);
    }
    const Json* id = member(json, "id");
    if (!id || !id->is_string()) throw FormatError(QStringLiteral("Neispravan identifikator."));
    fields.id = validId(jsonString(*id));

    const Json* name = member(json, "name");
    const QString nameText = name && name->is_string() ? jsonString(*name) : QString();
    const Json* order = member(json, "sortOrder");
    const qint64 sortOrder = order ? jsonInteger(*order).value_or(0) : 0;
    fields.createdAt = timeMember(json, "createdAt");
    fields.updatedAt = timeMember(json, "updatedAt");
    return LibraryCategory(nameText, sortOrder, std::move(fields));
}
