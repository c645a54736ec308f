#include "domain/legacy_json_stream.h"

#include "domain/format_error.h"
#include "domain/json_text_writer.h"
#include "domain/sha256.h"

#include <cmath>

namespace {

// Where media go: inline as Base64 (the legacy text), named by file (the manifest), or nowhere.
struct Form {
    bool inlineMedia = false;
    const std::function<QString(const SharedBytes&)>* fileOf = nullptr;
};

void medium(JsonTextWriter& out, const Form& form, const SharedBytes& bytes, const std::optional<QString>& mime) {
    out.raw("{\"mime\":");
    if (form.fileOf) {
        out.string(mime.value_or(QString()));
        out.raw(",\"file\":");
        out.string((*form.fileOf)(bytes));
    } else {
        if (mime) out.string(*mime);
        else out.raw("null");
        out.raw(",\"base64\":");
        out.base64(bytes);
    }
    out.raw('}');
}

void side(JsonTextWriter& out, const CardSide& side, const Form& form) {
    out.raw("{\"text\":");
    out.string(side.text);
    if (!side.boldRanges.isEmpty()) {
        out.raw(",\"boldRanges\":[");
        bool first = true;
        for (const BoldRange& range : side.boldRanges) {
            out.raw(first ? "{\"start\":" : ",{\"start\":");
            first = false;
            out.integer(range.start);
            out.raw(",\"end\":");
            out.integer(range.end);
            out.raw('}');
        }
        out.raw(']');
    }
    if (side.fontSize) {
        if (!std::isfinite(*side.fontSize))
            throw FormatError(QStringLiteral("Veličina slova mora biti između 12 i 64."));
        out.raw(",\"fontSize\":");
        out.number(*side.fontSize);
    }
    if (form.inlineMedia || form.fileOf) {
        if (side.image) {
            out.raw(",\"image\":");
            medium(out, form, side.image, side.mime);
        }
        if (side.audio) {
            out.raw(",\"audio\":");
            medium(out, form, side.audio, side.audioType);
        }
    }
    out.raw('}');
}

int legacyVersion(const SkribDocument& document) {
    if (document.thumbnail) return 3;
    for (const SkribCard& card : document.cards)
        if (card.question.audio || card.answer.audio) return 2;
    return 1;
}

void write(JsonTextWriter& out, const SkribDocument& document, const Form& form) {
    out.raw("{\"format\":\"skribbet\",\"version\":");
    out.integer(form.fileOf ? 4 : legacyVersion(document));
    const std::pair<const char*, const QString*> fields[] = {
        {",\"id\":", &document.id},
        {",\"title\":", &document.title},
        {",\"description\":", &document.description},
        {",\"category\":", &document.category},
        {",\"author\":", &document.author},
        {",\"language\":", &document.language},
    };
    for (const auto& [key, value] : fields) {
        out.raw(key);
        out.string(*value);
    }
    if (form.inlineMedia && document.thumbnail) {
        out.raw(",\"thumbnail\":");
        medium(out, form, document.thumbnail, document.thumbnailMime);
    }
    out.raw(",\"createdAt\":");
    out.string(document.createdAt.toIso());
    out.raw(",\"updatedAt\":");
    out.string(document.updatedAt.toIso());
    out.raw(",\"cards\":[");
    bool first = true;
    for (const SkribCard& card : document.cards) {
        out.raw(first ? "{\"id\":" : ",{\"id\":");
        first = false;
        out.string(card.id);
        out.raw(",\"question\":");
        side(out, card.question, form);
        out.raw(",\"answer\":");
        side(out, card.answer, form);
        out.raw('}');
    }
    out.raw(']');
    // The manifest's cover was added to the value after the legacy members, so it comes last.
    if (form.fileOf && document.thumbnail) {
        out.raw(",\"thumbnail\":");
        medium(out, form, document.thumbnail, document.thumbnailMime);
    }
    out.raw('}');
    out.flush();
}

}  // namespace

QString legacyJsonSha256(const SkribDocument& document, bool includeMedia) {
    Sha256Stream hash;
    JsonTextWriter out(&hash);
    write(out, document, Form{includeMedia, nullptr});
    return hash.hexDigest();
}

qint64 legacyJsonLength(const SkribDocument& document, bool includeMedia) {
    JsonTextWriter out;
    write(out, document, Form{includeMedia, nullptr});
    return out.length();
}

std::string legacyJsonText(const SkribDocument& document, bool includeMedia) {
    std::string text;
    // Counting first is cheap (no text is converted), and the text then never moves as it grows.
    text.reserve(static_cast<size_t>(legacyJsonLength(document, includeMedia)));
    JsonTextWriter out(&text);
    write(out, document, Form{includeMedia, nullptr});
    return text;
}

QString skribManifestSha256(const SkribDocument& document) {
    const std::function<QString(const SharedBytes&)> fileOf = [](const SharedBytes& bytes) {
        return QStringLiteral("media/") + bytes.sha256Hex();
    };
    Sha256Stream hash;
    JsonTextWriter out(&hash);
    write(out, document, Form{false, &fileOf});
    return hash.hexDigest();
}

qint64 skribManifestLength(const SkribDocument& document) {
    // Every media name has the same length, so a stand-in counts as well as the real one and
    // nothing is hashed.
    const QString sameLength = QStringLiteral("media/") + QString(64, u'0');
    const std::function<QString(const SharedBytes&)> placeholder = [&](const SharedBytes&) { return sameLength; };
    JsonTextWriter counter;
    write(counter, document, Form{false, &placeholder});
    return counter.length();
}

void writeSkribManifestText(const SkribDocument& document, const std::function<QString(const SharedBytes&)>& fileOf,
                            std::string& text) {
    // Written straight into the room the text already has (the writer keeps it from one manifest
    // to the next); counting the text first would cost more than its growing now and then.
    text.clear();
    JsonTextWriter out(&text);
    write(out, document, Form{false, &fileOf});
}
