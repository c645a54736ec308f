/*
 * Stores a picture as its type and Base64 text, and reads it back only when the two agree.
 */
#include "domain/ai_image_json.h"

#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/media_type.h"

#include <stdexcept>

Json aiImageJson(const QString& mime, const SharedBytes& bytes) {
    Json json = Json::object();
    json["mime"] = jsonUtf8(mime);
    json["base64"] = jsonUtf8(encodeBase64(bytes.bytes()));
    return json;
}

SharedBytes readAiImageJson(const Json& value, const QString& invalid) {
    if (!value.is_object()) throw FormatError(invalid);
    const auto base64 = value.find("base64");
    const auto mime = value.find("mime");
    if (base64 == value.end() || !base64->is_string() || mime == value.end() || !mime->is_string())
        throw FormatError(invalid);
    auto bytes = decodeBase64(jsonString(*base64));
    // Not `invalid` here: AiCardsProject::decode turns this exception into its sentence for a
    // damaged draft.
    if (!bytes) throw std::invalid_argument("image Base64 text is unreadable");
    // Unrecognised bytes have no type, which equals no declared text, not even an empty one.
    if (imageMime(*bytes) != jsonString(*mime)) throw FormatError(invalid);
    return SharedBytes(std::move(*bytes));
}
