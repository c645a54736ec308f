/*
 * Builds category values, copies them with changes, and converts them to and from JSON.
 * Construction ends in the constructor that takes Fields, so the name is trimmed on every path and
 * missing ids and times are filled in there. The Json overload of fromJson prints and reparses its
 * input, which leaves the reading rules in the JsonValue overload alone.
 */
#include "domain/library_category.h"

#include "domain/format_error.h"
#include "domain/ids.h"
#include "domain/json_read.h"
#include "domain/json_text.h"
#include "domain/text.h"

#include <stdexcept>

namespace {

// An absent member is not a string, so a missing time fails like one of the wrong type. The
// exception type matters to LibraryOrganization::fromJson, which passes FormatError on but
// replaces other exceptions with a general message.
UtcTime timeMember(const JsonValue& object, const char* key) {
    const JsonValue value = object.member(key);
    if (!value.isString()) throw std::invalid_argument("category time is not a text");
    const auto time = UtcTime::parseIso(value.string());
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
    // An empty optional in changes means "keep", so removing the parent needs its own flag, which
    // wins over a parentId given with it.
    fields.parentId = changes.clearParent ? std::nullopt : (changes.parentId ? changes.parentId : parentId_);
    fields.createdAt = createdAt_;
    fields.updatedAt = UtcTime::now();
    // Clearing leaves both cover fields empty. Otherwise each is replaced on its own: a new
    // picture without a new type keeps the old type, and LibraryOrganization::validate refuses a
    // pair that disagrees.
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

LibraryCategory LibraryCategory::fromJson(const JsonValue& json) {
    if (!json.isObject()) throw std::invalid_argument("category is not an object");

    Fields fields;
    if (const JsonValue parent = json.member("parentId"); parent.given()) {
        if (!parent.isString()) throw FormatError(QStringLiteral("Neispravna nadređena kategorija."));
        fields.parentId = parent.string();
    }
    if (const JsonValue cover = json.member("thumbnail"); cover.given()) {
        const QString invalid = QStringLiteral("Neispravna naslovna slika kategorije.");
        // A cover that is not an object yields two absent members here and so fails the check
        // below.
        const JsonValue base64 = cover.member("base64");
        const JsonValue mime = cover.member("mime");
        if (!base64.isString() || !mime.isString()) throw FormatError(invalid);
        const std::string_view encoded = base64.utf8();
        auto bytes = decodeBase64(encoded.data(), static_cast<qsizetype>(encoded.size()));
        if (!bytes) throw FormatError(invalid);
        fields.thumbnail = SharedBytes(std::move(*bytes));
        fields.thumbnailMime = mime.string();
    }
    const JsonValue id = json.member("id");
    if (!id.isString()) throw FormatError(QStringLiteral("Neispravan identifikator."));
    fields.id = validId(id.string());

    const JsonValue name = json.member("name");
    // A name that is not a string becomes empty instead of failing here;
    // LibraryOrganization::validate refuses it later. A sortOrder that is missing, written as 2.0
    // or too large for 64 signed bits becomes 0.
    const QString nameText = name.isString() ? name.string() : QString();
    const qint64 sortOrder = json.member("sortOrder").integer().value_or(0);
    fields.createdAt = timeMember(json, "createdAt");
    fields.updatedAt = timeMember(json, "updatedAt");
    return LibraryCategory(nameText, sortOrder, std::move(fields));
}

LibraryCategory LibraryCategory::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("category is not an object");
    // The parsed text must outlive the call, since the values read from it are only views.
    const JsonText text = JsonText::parse(compactJson(json));
    return fromJson(text.root());
}
