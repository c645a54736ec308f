/*
 * Converts a source page to JSON and back, with its pictures going through aiImageJson and
 * readAiImageJson. Pictures are optional in both directions, while id, label and text must be
 * present when reading.
 */
#include "domain/ai_source_page.h"

#include "domain/ai_image_json.h"
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/media_type.h"

#include <stdexcept>

Json AiSourcePage::toJson() const {
    Json json = Json::object();
    json["id"] = jsonUtf8(id);
    json["label"] = jsonUtf8(label);
    json["text"] = jsonUtf8(text);
    // A picture without a type is written with an empty one, which readAiImageJson would refuse;
    // AiCardsProject::encode rules this out by validating first.
    if (!image.isNull()) json["image"] = aiImageJson(imageMime.value_or(QString()), image);
    if (!imageCandidates.isEmpty()) {
        Json candidates = Json::array();
        // The leading :: is needed because the member imageMime hides the function of that name.
        for (const SharedBytes& candidate : imageCandidates)
            candidates.push_back(aiImageJson(::imageMime(candidate.bytes()).value_or(QString()), candidate));
        json["imageCandidates"] = std::move(candidates);
    }
    return json;
}

AiSourcePage AiSourcePage::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("source page is not an object");
    AiSourcePage page;
    if (const auto it = json.find("image"); it != json.end() && !it->is_null()) {
        page.image = readAiImageJson(*it, QStringLiteral("Neispravna slika izvorne stranice."));
        // readAiImageJson has already established that "mime" exists, is a text and matches the
        // bytes.
        page.imageMime = jsonString(it->at("mime"));
    }
    // Missing, null and an empty array all give no candidates. Their number is limited in
    // AiCardsProject::validate, not here.
    if (const auto it = json.find("imageCandidates"); it != json.end() && !it->is_null()) {
        const QString invalid = QStringLiteral("Neispravan prijedlog slike.");
        if (!it->is_array()) throw FormatError(invalid);
        for (const Json& candidate : *it) page.imageCandidates.append(readAiImageJson(candidate, invalid));
    }
    const auto id = json.find("id");
    if (id == json.end() || !id->is_string()) throw FormatError(QStringLiteral("Neispravan identifikator."));
    page.id = validId(jsonString(*id));
    page.label = requiredString(json, "label");
    page.text = requiredString(json, "text");
    return page;
}
