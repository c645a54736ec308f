#include "domain/json_text.h"

#include "domain/format_error.h"
#include "domain/json_read.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of the escape "\uXXXX" at `p` (which points at the backslash), or -1.
int escapedUnit(const char* p, const char* end) {
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return -1;
    int unit = 0;
    for (int i = 2; i < 6; ++i) {
        const int h = hexValue(p[i]);
        if (h < 0) return -1;
        unit = unit * 16 + h;
    }
    return unit;
}

// The parser refuses escaped unpaired surrogates; older files may hold them (the earlier
// writer escaped them), so each one is rewritten as \ufffd, which has the same length in
// the text and in the decoded string.
std::string withoutUnpairedSurrogateEscapes(const char* data, qsizetype size) {
    std::string out;
    const char* const end = data + size;
    const char* copied = data;
    const char* p = data;
    while ((p = static_cast<const char*>(std::memchr(p, '\\', static_cast<size_t>(end - p)))) != nullptr) {
        const int unit = escapedUnit(p, end);
        if (unit < 0xD800 || unit > 0xDFFF) {
            p += 2;  // any other escape, "\\" included, is two characters at least
            if (p >= end) break;
            continue;
        }
        if (unit <= 0xDBFF) {
            const int next = escapedUnit(p + 6, end);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                p += 12;
                continue;
            }
        }
        if (out.empty()) out.reserve(static_cast<size_t>(size));
        out.append(copied, p);
        out.append("\\ufffd");
        p += 6;
        copied = p;
    }
    if (copied == data) return {};
    out.append(copied, end);
    return out;
}

[[noreturn]] void syntaxError(const char* data, qsizetype size) {
    // The UTF-8 sentence wins when the text is not UTF-8 at all.
    if (!simdjson::validate_utf8(data, static_cast<size_t>(size)))
        throw FormatError(QStringLiteral("Neispravan UTF-8 zapis."));
    throw FormatError(QStringLiteral("Neispravan JSON zapis."));
}

// The index of the quote closing the string whose opening quote is at `open`, or `size`.
qsizetype closingQuote(const char* data, qsizetype size, qsizetype open) {
    qsizetype at = open + 1;
    for (;;) {
        const void* found = std::memchr(data + at, '"', static_cast<size_t>(size - at));
        if (!found) return size;
        const qsizetype quote = static_cast<const char*>(found) - data;
        qsizetype backslashes = 0;
        while (quote - backslashes > open + 1 && data[quote - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return quote;
        at = quote + 1;
    }
}

// The parser refuses integers beyond the 64-bit ranges, which JSON allows and which earlier
// readers took as floating-point numbers; each such integer gets ".0", so it reads as the same
// floating-point value (or is refused as out of range, as before). Strings are left as they are.
std::string withWideIntegersAsFloats(const char* data, qsizetype size) {
    std::string out;
    out.reserve(static_cast<size_t>(size) + 64);
    qsizetype i = 0;
    while (i < size) {
        const char c = data[i];
        if (c == '"') {
            const qsizetype close = std::min(size - 1, closingQuote(data, size, i));
            out.append(data + i, static_cast<size_t>(close - i + 1));
            i = close + 1;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            out.push_back(c);
            ++i;
            continue;
        }
        qsizetype end = i + (c == '-' ? 1 : 0);
        const qsizetype digits = end;
        while (end < size && data[end] >= '0' && data[end] <= '9') ++end;
        out.append(data + i, static_cast<size_t>(end - i));
        const bool integer = end == size || (data[end] != '.' && data[end] != 'e' && data[end] != 'E');
        const std::string_view magnitude(data + digits, static_cast<size_t>(end - digits));
        const std::string_view limit =
            c == '-' ? std::string_view("9223372036854775808") : std::string_view("18446744073709551615");
        if (integer && (magnitude.size() > limit.size() || (magnitude.size() == limit.size() && magnitude > limit)))
            out.append(".0");
        i = end;
    }
    return out;
}

// A parser of texts up to this size is kept for the next text read on its thread: a new one
// takes fresh memory, whose first touch costs more than the parse itself. (The parser holds
// some fifteen bytes for each byte of capacity, of which only what a text used is resident.)
constexpr size_t kKeptCapacity = 2 * 1024 * 1024;
thread_local std::unique_ptr<simdjson::dom::parser> t_spareParser;

// The parser's own depth limit is kJsonMaxDepth: a text it takes nests no deeper than that (it
// leaves an empty innermost array or object uncounted, so it may take one level fewer).
std::unique_ptr<simdjson::dom::parser> parserFor(size_t capacity) {
    std::unique_ptr<simdjson::dom::parser> parser = std::move(t_spareParser);
    // A parser made with a deeper limit (for a text the scan let through) is not reused.
    if (parser && parser->capacity() >= capacity && parser->max_depth() == kJsonMaxDepth) return parser;
    parser = std::make_unique<simdjson::dom::parser>(capacity);
    if (parser->allocate(capacity, kJsonMaxDepth) != simdjson::SUCCESS) throw std::bad_alloc();
    return parser;
}

size_t capacityFor(size_t length) { return (length + 63) / 64 * 64 + 64; }  // the parser's smallest unit and more

}  // namespace

JsonText::~JsonText() {
    if (parser_ && parser_->capacity() <= kKeptCapacity) t_spareParser = std::move(parser_);
}

JsonText JsonText::parse(const char* data, qsizetype size) {
    // The system never writes a byte-order mark and refuses it.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
        throw FormatError(QStringLiteral("Neispravan JSON zapis."));
    // Texts of ordinary size are read at once: one the parser takes nests no deeper than the limit
    // and holds no escaped unpaired surrogate (the parser refuses those), so the scan below would
    // find nothing in it. Whatever the parser refuses is read the careful way, with its own errors.
    // A larger text is scanned first, so deep nesting is refused before the parser takes room.
    if (size <= kJsonUnwatchedBytes) {
        JsonText result;
        result.parser_ = parserFor(capacityFor(static_cast<size_t>(size)));
        if (result.parser_->parse(data, static_cast<size_t>(size)).get(result.root_) == simdjson::SUCCESS)
            return result;
    }
    JsonNestingScan scan;
    scan.feed(data, size);
    return parseScanned(data, size, scan.sawUnicodeEscape());
}

JsonText JsonText::parse(const QByteArray& utf8, const JsonNestingScan& scanned) {
    if (utf8.startsWith("\xEF\xBB\xBF")) throw FormatError(QStringLiteral("Neispravan JSON zapis."));
    return parseScanned(utf8.constData(), utf8.size(), scanned.sawUnicodeEscape());
}

JsonText JsonText::parseScanned(const char* data, qsizetype size, bool unicodeEscapes) {
    // Only a \u escape can be an unpaired surrogate.
    const std::string rewritten = unicodeEscapes ? withoutUnpairedSurrogateEscapes(data, size) : std::string();
    const char* text = rewritten.empty() ? data : rewritten.data();
    const size_t length = rewritten.empty() ? static_cast<size_t>(size) : rewritten.size();
    // The parser checks the UTF-8 of the whole text and the escapes of every string; its
    // capacity is this text's. The scan above sets the nesting limit.
    JsonText result;
    result.parser_ = parserFor(capacityFor(length));
    simdjson::error_code error = result.parser_->parse(text, length).get(result.root_);
    if (error == simdjson::DEPTH_ERROR) {
        // The scan has let the text through, so it nests no deeper than the limit: the parser
        // counted one level more than the scan, which it does for some shapes.
        result.parser_ = std::make_unique<simdjson::dom::parser>(capacityFor(length));
        if (result.parser_->allocate(capacityFor(length), kJsonMaxDepth + 1) != simdjson::SUCCESS)
            throw std::bad_alloc();
        error = result.parser_->parse(text, length).get(result.root_);
    }
    if (error == simdjson::NUMBER_ERROR) {
        const std::string widened = withWideIntegersAsFloats(text, static_cast<qsizetype>(length));
        if (widened.size() != length) {
            auto wider = std::make_unique<simdjson::dom::parser>(widened.size() + 64);
            if (wider->allocate(widened.size() + 64, kJsonMaxDepth + 1) != simdjson::SUCCESS) throw std::bad_alloc();
            error = wider->parse(widened).get(result.root_);
            if (error == simdjson::SUCCESS) {
                result.parser_ = std::move(wider);
                return result;
            }
        }
    }
    if (error != simdjson::SUCCESS) syntaxError(data, size);
    return result;
}
