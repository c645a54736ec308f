/*
 * Checks an AI draft project and turns it into the bytes of its draft file and back. encode
 * validates first and then collects the JSON of the pages and drafts, so a project that breaks a
 * rule yields no bytes. decode runs the other way: it parses, checks format and version, fills a
 * project member by member and ends with the same validate. Failures found on the way in leave
 * decode as a FormatError, either with their own sentence or with the general one for a damaged
 * draft.
 */
#include "domain/ai_cards_project.h"

#include "domain/format_error.h"
#include "domain/ids.h"
#include "domain/json_read.h"
#include "domain/media_type.h"
#include "domain/text.h"

#include <stdexcept>

namespace {

constexpr const char* kFormat = "skribbet-ai-draft";

// A missing key and an explicit null both give nullptr. The result points into `json`, so it is
// valid only as long as that value.
const Json* present(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

// The exception's text never reaches the user: decode replaces it with its general sentence.
const Json& required(const Json& json, const char* key) {
    const Json* value = present(json, key);
    if (!value) throw std::invalid_argument(std::string(key) + " is missing");
    return *value;
}

QString textOf(const Json& value) {
    if (!value.is_string()) throw std::invalid_argument("value is not a text");
    return jsonString(value);
}

bool oneOf(const QString& value, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed)
        if (value == QLatin1String(a)) return true;
    return false;
}

}  // namespace

// A source id that matches no page does not end the search; the label is tried next. validate does
// not require distinct labels, and where several pages share one, the first in list order is
// taken.
const AiSourcePage* AiCardsProject::sourcePageOf(const AiCardDraft& draft) const {
    if (draft.sourceId)
        for (const AiSourcePage& page : sources)
            if (page.id == *draft.sourceId) return &page;
    for (const AiSourcePage& page : sources)
        if (page.label == draft.sourceLabel) return &page;
    return nullptr;
}

void AiCardsProject::validate() const {
    // Sizes here count UTF-16 units: a title of 200 passes, one of 201 does not.
    if (text::isBlank(title) || title.size() > 200) fail(u"Upiši naslov skupa.");
    if (!oneOf(generationMode, {"manual", "connected", "gemini_manual", "gemini_connected"}) ||
        !oneOf(coverage, {"basic", "standard", "detailed"}))
        fail(u"Neispravne postavke nacrta izrade kartica.");
    // Having no count is valid; 5 and 80 are accepted, 4 and 81 refused.
    if (targetCardCount && (*targetCardCount < 5 || *targetCardCount > 80)) fail(u"Odaberi između 5 i 80 kartica.");
    if (sources.size() > 80 || drafts.size() > 2000) fail(u"Nacrt sadrži previše sadržaja.");

    for (const AiSourcePage& page : sources) {
        if (!isValidId(page.id)) fail(u"Neispravan identifikator.");
        if (page.label.isEmpty() || page.label.size() > 200 || page.text.size() > 100000)
            fail(u"Neispravna izvorna stranica.");
        // Unrecognised bytes have no sniffed type, which differs from every declared one, so they
        // fail here too.
        if (!page.image.isNull() && (!page.imageMime || imageMime(page.image.bytes()) != *page.imageMime))
            fail(u"Neispravna slika izvorne stranice.");
        if (page.imageCandidates.size() > 3) fail(u"Neispravan prijedlog slike.");
        // Candidates carry no declared type to compare, so it is enough that their bytes are
        // recognised.
        for (const SharedBytes& candidate : page.imageCandidates)
            if (!imageMime(candidate.bytes())) fail(u"Neispravan prijedlog slike.");
    }
    for (const AiCardDraft& draft : drafts) {
        if (!isValidId(draft.id)) fail(u"Neispravan identifikator.");
        if ((draft.evidence && draft.evidence->size() > 1000) ||
            (draft.importance && !oneOf(*draft.importance, {"core", "important", "detail"})))
            fail(u"Neispravan izvor ili važnost nacrta.");
        // Only the upper limit is checked, so a draft with an empty question or answer passes.
        if (draft.question.size() > 20000 || draft.answer.size() > 20000) fail(u"Tekst nacrta je predugačak.");
    }
}

Json AiCardsProject::toJson() const {
    Json sourceList = Json::array();
    for (const AiSourcePage& page : sources) sourceList.push_back(page.toJson());
    Json draftList = Json::array();
    for (const AiCardDraft& draft : drafts) draftList.push_back(draft.toJson());

    Json json = Json::object();
    json["format"] = kFormat;
    json["version"] = 1;
    json["title"] = jsonUtf8(title);
    json["categoryId"] = categoryId ? Json(jsonUtf8(*categoryId)) : Json(nullptr);
    json["generationMode"] = jsonUtf8(generationMode);
    json["coverage"] = jsonUtf8(coverage);
    // Left out when there is no count, while a missing category is written as null; decode reads
    // both forms as none.
    if (targetCardCount) json["targetCardCount"] = *targetCardCount;
    json["updatedAt"] = jsonUtf8(updatedAt.toIso());
    json["sources"] = std::move(sourceList);
    json["drafts"] = std::move(draftList);
    return json;
}

QByteArray AiCardsProject::encode() const {
    // Must come before toJson, which applies none of these rules itself.
    validate();
    return compactJson(toJson());
}

AiCardsProject AiCardsProject::decode(const QByteArray& utf8) {
    try {
        Json json;
        try {
            json = parseJsonText(utf8);
        } catch (const FormatError&) {
            // Text that is not JSON is a damaged draft, whatever the reader's own sentence.
            throw std::invalid_argument("draft file is not JSON");
        }
        if (!json.is_object()) throw std::invalid_argument("draft file is not an object");
        // Checked before any other member is read, so a file of another version gets its own
        // sentence and not the one for damage. A version that is not an integer gives no number
        // and is refused as well.
        const auto format = json.find("format");
        const auto version = json.find("version");
        if (format == json.end() || *format != kFormat || version == json.end() || jsonInteger(*version) != 1)
            fail(u"Nepodržan nacrt izrade kartica.");

        AiCardsProject project;
        project.title = textOf(required(json, "title"));
        // An optional member that is absent or null keeps the default of the struct: no category,
        // no count, "connected" and "standard".
        if (const Json* category = present(json, "categoryId")) project.categoryId = textOf(*category);
        if (const Json* count = present(json, "targetCardCount")) {
            const auto number = jsonInteger(*count);
            if (!number) throw std::invalid_argument("targetCardCount is not an integer");
            project.targetCardCount = *number;
        }
        // The renaming below has to happen before validate, which does not accept "local". Such a
        // draft is written back as "connected".
        if (const Json* mode = present(json, "generationMode")) project.generationMode = textOf(*mode);
        // The earlier name of the connected mode.
        if (project.generationMode == QLatin1String("local")) project.generationMode = QStringLiteral("connected");
        if (const Json* coverage = present(json, "coverage")) project.coverage = textOf(*coverage);
        // Required although the struct has a default, because otherwise a draft without a time
        // would pass as changed just now.
        const auto updatedAt = UtcTime::parseIso(textOf(required(json, "updatedAt")));
        if (!updatedAt) throw std::invalid_argument("updatedAt is not a time");
        project.updatedAt = *updatedAt;

        const Json& sourceList = required(json, "sources");
        if (!sourceList.is_array()) throw std::invalid_argument("sources is not an array");
        for (const Json& page : sourceList) project.sources.append(AiSourcePage::fromJson(page));
        const Json& draftList = required(json, "drafts");
        if (!draftList.is_array()) throw std::invalid_argument("drafts is not an array");
        for (const Json& draft : draftList) project.drafts.append(AiCardDraft::fromJson(draft));

        // The limits on counts and lengths are applied only here, after everything is read: a file
        // with 81 sources is parsed whole and then refused.
        project.validate();
        return project;
    } catch (const FormatError&) {
        // Stands ahead of the general handler so that a specific sentence, such as the one for a
        // bad title, reaches the caller unchanged.
        throw;
    } catch (const std::exception&) {
        // Takes in the std::invalid_argument of the helpers above and of the fromJson functions;
        // their texts are dropped.
        fail(u"Nacrt izrade kartica je oštećen.");
    }
}
