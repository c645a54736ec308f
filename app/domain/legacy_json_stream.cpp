#include "domain/legacy_json_stream.h"

#include "domain/base64.h"
#include "domain/format_error.h"
#include "domain/json_text_writer.h"
#include "domain/sha256.h"

#include <cmath>

namespace {

// Where media go: inline as Base64 (the legacy text), named by file (the manifest: by a caller's
// names, or by their hashes as the writer names them), or nowhere.
struct Form {
    bool inlineMedia = false;
    const std::function<QString(const SharedBytes&)>* fileOf = nullptr;
    bool namedByHash = false;
    bool manifest() const { return fileOf || namedByHash; }
};

// "media/" and the medium's hash, written from the digits the buffer keeps: no string is built
// for each of a deck's thousands of media, and the digits need no escape.
void hashName(JsonTextWriter& out, const SharedBytes& bytes) {
    const QLatin1StringView digits = bytes.sha256HexLatin1();
    if (digits.isEmpty()) {
        out.string(QStringLiteral("media/") + bytes.sha256Hex());
        return;
    }
    out.raw("\"media/");
    out.raw(digits.data(), static_cast<size_t>(digits.size()));
    out.raw('"');
}

void medium(JsonTextWriter& out, const Form& form, const SharedBytes& bytes, const std::optional<QString>& mime) {
    out.raw("{\"mime\":");
    if (form.manifest()) {
        out.string(mime.value_or(QString()));
        out.raw(",\"file\":");
        if (form.fileOf) out.string((*form.fileOf)(bytes));
        else hashName(out, bytes);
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
    if (form.inlineMedia || form.manifest()) {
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
    out.integer(form.manifest() ? 4 : legacyVersion(document));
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
    const bool media = form.inlineMedia || form.manifest();
    // How many cards ahead the media's blocks are fetched: far enough to arrive in time.
    constexpr qsizetype kAhead = 4;
    const qsizetype count = document.cards.size();
    for (qsizetype i = 0; i < count; ++i) {
        const SkribCard& card = document.cards[i];
        if (media && i + kAhead < count) {
            const SkribCard& next = document.cards[i + kAhead];
            for (const CardSide* s : {&next.question, &next.answer}) {
                s->image.prefetch();
                s->audio.prefetch();
            }
        }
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
    if (form.manifest() && document.thumbnail) {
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

bool legacyJsonFits(const SkribDocument& document, qint64 limit) {
    // The media's Base64 alone, summed in one tight pass over the cards, tells of most decks
    // over the limit without counting any text; only a deck whose media leave room is counted.
    qint64 media = 0;
    auto add = [&](const SharedBytes& bytes) {
        if (bytes) media += base64Length(bytes.size());
    };
    add(document.thumbnail);
    for (const SkribCard& card : document.cards) {
        add(card.question.image);
        add(card.question.audio);
        add(card.answer.image);
        add(card.answer.audio);
    }
    if (media > limit) return false;
    return legacyJsonLength(document, true) <= limit;
}

QString skribManifestSha256(const SkribDocument& document) {
    Sha256Stream hash;
    JsonTextWriter out(&hash);
    write(out, document, Form{false, nullptr, true});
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

void writeSkribManifestText(const SkribDocument& document, std::string& text) {
    // Written straight into the room the text already has (the writer keeps it from one manifest
    // to the next); counting the text first would cost more than its growing now and then.
    text.clear();
    JsonTextWriter out(&text);
    write(out, document, Form{false, nullptr, true});
}
