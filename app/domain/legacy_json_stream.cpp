#include "domain/legacy_json_stream.h"

#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/sha256.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Text gathered in a small buffer and handed to the hash when it fills; without a hash, only
// its length is counted.
class HashedText {
public:
    explicit HashedText(Sha256Stream* hash) : hash_(hash) {
        if (hash_) buffer_.reserve(kChunk + 64);
    }

    void raw(const char* data, size_t size) {
        length_ += static_cast<qint64>(size);
        if (!hash_) return;
        if (buffer_.size() + size > kChunk) flush();
        if (size > kChunk) {
            hash_->add(data, static_cast<qsizetype>(size));
            return;
        }
        buffer_.append(data, size);
    }
    void raw(std::string_view s) { raw(s.data(), s.size()); }
    void raw(char c) {
        ++length_;
        if (!hash_) return;
        if (buffer_.size() >= kChunk) flush();
        buffer_.push_back(c);
    }
    void integer(long long n) { raw(std::to_string(n)); }

    // A JSON string escaped as the compact dump escapes it: the two-character forms for
    // \b \t \n \f \r " and \, \u00xx for the other control characters, everything else as is.
    void string(const std::string& utf8) {
        raw('"');
        const char* p = utf8.data();
        const char* const end = p + utf8.size();
        const char* run = p;
        for (; p < end; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c != '"' && c != '\\') continue;
            raw(run, static_cast<size_t>(p - run));
            run = p + 1;
            switch (c) {
            case '"': raw("\\\""); break;
            case '\\': raw("\\\\"); break;
            case '\b': raw("\\b"); break;
            case '\t': raw("\\t"); break;
            case '\n': raw("\\n"); break;
            case '\f': raw("\\f"); break;
            case '\r': raw("\\r"); break;
            default: {
                static const char digits[] = "0123456789abcdef";
                const char escape[6] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 15]};
                raw(escape, 6);
            }
            }
        }
        raw(run, static_cast<size_t>(p - run));
        raw('"');
    }
    void string(const QString& s) { string(jsonUtf8(s)); }

    // Base64 of the bytes, in slices of whole three-byte groups so the pieces join up.
    void base64(const QByteArray& bytes) {
        if (!hash_) {
            length_ += 4 * ((bytes.size() + 2) / 3) + 2;
            return;
        }
        raw('"');
        constexpr qsizetype kSlice = 3 * 16 * 1024;
        for (qsizetype at = 0; at < bytes.size(); at += kSlice) {
            const QByteArray encoded = QByteArray::fromRawData(bytes.constData() + at, std::min(kSlice, bytes.size() - at)).toBase64();
            raw(encoded.constData(), static_cast<size_t>(encoded.size()));
        }
        raw('"');
    }

    void flush() {
        if (hash_) hash_->add(buffer_.data(), static_cast<qsizetype>(buffer_.size()));
        buffer_.clear();
    }
    qint64 length() const { return length_; }

private:
    static constexpr size_t kChunk = 64 * 1024;
    Sha256Stream* hash_;
    std::string buffer_;
    qint64 length_ = 0;
};

void medium(HashedText& out, const SharedBytes& bytes, const std::optional<QString>& mime) {
    out.raw("{\"mime\":");
    if (mime)
        out.string(*mime);
    else
        out.raw("null");
    out.raw(",\"base64\":");
    out.base64(bytes.bytes());
    out.raw('}');
}

void side(HashedText& out, const CardSide& side, bool includeMedia) {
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
        if (!std::isfinite(*side.fontSize)) throw FormatError(QStringLiteral("Veličina slova mora biti između 12 i 64."));
        out.raw(",\"fontSize\":");
        out.raw(Json(*side.fontSize).dump());  // the dump's own number form
    }
    if (includeMedia) {
        if (side.image) {
            out.raw(",\"image\":");
            medium(out, side.image, side.mime);
        }
        if (side.audio) {
            out.raw(",\"audio\":");
            medium(out, side.audio, side.audioType);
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

void write(HashedText& out, const SkribDocument& document, bool includeMedia) {
    out.raw("{\"format\":\"skribbet\",\"version\":");
    out.integer(legacyVersion(document));
    const std::pair<const char*, const QString*> fields[] = {
        {",\"id\":", &document.id},           {",\"title\":", &document.title},   {",\"description\":", &document.description},
        {",\"category\":", &document.category}, {",\"author\":", &document.author}, {",\"language\":", &document.language},
    };
    for (const auto& [key, value] : fields) {
        out.raw(key);
        out.string(*value);
    }
    if (includeMedia && document.thumbnail) {
        out.raw(",\"thumbnail\":");
        medium(out, document.thumbnail, document.thumbnailMime);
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
        side(out, card.question, includeMedia);
        out.raw(",\"answer\":");
        side(out, card.answer, includeMedia);
        out.raw('}');
    }
    out.raw("]}");
    out.flush();
}

}  // namespace

QString legacyJsonSha256(const SkribDocument& document, bool includeMedia) {
    Sha256Stream hash;
    HashedText out(&hash);
    write(out, document, includeMedia);
    return hash.hexDigest();
}

qint64 legacyJsonLength(const SkribDocument& document, bool includeMedia) {
    HashedText out(nullptr);
    write(out, document, includeMedia);
    return out.length();
}
