/*
 * Turns a card draft into a finished card and converts it to and from JSON. The draft either holds
 * a picture of its own or points by number at one of the source page, and the picture is looked up
 * only when it is asked for. The same page must therefore be passed when resolving, or the number
 * picks a different picture.
 */
#include "domain/ai_card_draft.h"

#include "domain/ai_image_json.h"
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/media_type.h"
#include "domain/text.h"

#include <stdexcept>

namespace {

// Treats a missing key and an explicit null alike. The pointer refers into `json` and is valid
// only while that object lives unchanged.
const Json* present(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> optionalString(const Json& json, const char* key) {
    const Json* value = present(json, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw std::invalid_argument(std::string(key) + " is not a text");
    return jsonString(*value);
}

}  // namespace

// The draft's own picture wins over the choice. Otherwise 0 takes the page image and 1 upwards the
// candidates, so choice 2 reads index 1. A negative choice, one past the last candidate or an
// empty picture gives no result.
std::optional<AiCardDraft::Picture> AiCardDraft::resolvedImage(const AiSourcePage* sourcePage) const {
    if (!image.isNull()) return Picture{image, mime};
    if (!sourcePage || imageChoice < 0) return std::nullopt;
    SharedBytes bytes;
    if (imageChoice == 0) {
        bytes = sourcePage->image;
    } else if (imageChoice <= sourcePage->imageCandidates.size()) {
        bytes = sourcePage->imageCandidates[imageChoice - 1];
    }
    if (bytes.isNull()) return std::nullopt;
    return Picture{bytes, imageMime(bytes.bytes())};
}

// An empty result can mean either no picture or a picture whose type is not known.
std::optional<QString> AiCardDraft::resolvedImageMime(const AiSourcePage* sourcePage) const {
    const auto picture = resolvedImage(sourcePage);
    return picture ? picture->mime : std::nullopt;
}

SkribCard AiCardDraft::toCard(const AiSourcePage* sourcePage) const {
    SkribCard card;
    card.question.text = text::trim(question);
    if (const auto picture = resolvedImage(sourcePage)) {
        card.question.image = picture->bytes;  // immutable bytes: sharing is as good as a copy
        card.question.mime = picture->mime;
    }
    card.answer.text = text::trim(answer);
    return card;
}

Json AiCardDraft::toJson() const {
    Json json = Json::object();
    json["id"] = jsonUtf8(id);
    json["question"] = jsonUtf8(question);
    json["answer"] = jsonUtf8(answer);
    json["sourceLabel"] = jsonUtf8(sourceLabel);
    json["approved"] = approved;
    // Unset optional fields are left out instead of written as null; fromJson reads both forms as
    // unset.
    if (sourceId) json["sourceId"] = jsonUtf8(*sourceId);
    json["imageChoice"] = imageChoice;
    if (evidence) json["evidence"] = jsonUtf8(*evidence);
    if (importance) json["importance"] = jsonUtf8(*importance);
    if (!image.isNull()) json["image"] = aiImageJson(mime.value_or(QString()), image);
    return json;
}

// Throws on the first field that does not fit, so a partly filled draft is never returned. Absent
// optional fields keep the defaults of the draft.
AiCardDraft AiCardDraft::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("draft is not an object");
    AiCardDraft draft;
    if (const Json* picture = present(json, "image")) {
        draft.image = readAiImageJson(*picture, QStringLiteral("Neispravna slika nacrta."));
        draft.mime = jsonString(picture->at("mime"));
    }
    const auto id = json.find("id");
    if (id == json.end() || !id->is_string()) throw FormatError(QStringLiteral("Neispravan identifikator."));
    draft.id = validId(jsonString(*id));
    draft.question = requiredString(json, "question");
    draft.answer = requiredString(json, "answer");
    draft.sourceLabel = requiredString(json, "sourceLabel");
    if (const Json* approved = present(json, "approved")) {
        if (!approved->is_boolean()) throw std::invalid_argument("approved is not a boolean");
        draft.approved = approved->get<bool>();
    }
    draft.sourceId = optionalString(json, "sourceId");
    if (const Json* choice = present(json, "imageChoice")) {
        const auto number = jsonInteger(*choice);
        if (!number) throw std::invalid_argument("imageChoice is not an integer");
        // The range is not checked here, since the page is not known yet; resolvedImage copes with
        // a number that fits no picture.
        draft.imageChoice = *number;
    }
    draft.evidence = optionalString(json, "evidence");
    draft.importance = optionalString(json, "importance");
    return draft;
}
