#include "domain/card_reply_patterns.h"

#include <array>

namespace card_reply_patterns {

namespace {

bool isAsciiWordChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// `word` (lower-case ASCII) stands at `at`, letter case ignored.
bool wordAt(const QString& s, qsizetype at, QStringView word) {
    if (at + word.size() > s.size()) return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (asciiLower(s[at + i].unicode()) != word[i].unicode()) return false;
    return true;
}

bool boundaryAt(const QString& s, qsizetype at) {
    const bool before = at > 0 && isAsciiWordChar(s[at - 1].unicode());
    const bool after = at < s.size() && isAsciiWordChar(s[at].unicode());
    return before != after;
}

}  // namespace

bool isPatternSpace(char16_t c) {
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

std::optional<QString> fencedContent(const QString& text) {
    const QStringView fence = u"```";
    const qsizetype n = text.size();
    if (!text.startsWith(fence) || !text.endsWith(fence)) return std::nullopt;

    // (?:json)? is greedy: with the word present its branch is tried first, and it always
    // succeeds then (the closing fence cannot overlap letters), so no other branch is needed.
    qsizetype start = 3;
    if (wordAt(text, 3, u"json")) start = 7;
    // \s* takes the whole run, so \n? finds no line feed left (a line feed is white space). The
    // rest matches when the closing fence begins at or after this point; backing off \s* cannot
    // help, as the run never reaches into the fence (a backquote is no white space).
    qsizetype begin = start;
    while (begin < n && isPatternSpace(text[begin].unicode())) ++begin;
    if (begin > n - 3) return std::nullopt;
    // The lazy group stops at the first place where \n?```$ matches: before a line feed that
    // precedes the closing fence, else right before the fence.
    qsizetype end = n - 3;
    if (end - 1 >= begin && text[end - 1] == u'\n') --end;
    return text.mid(begin, end - begin);
}

bool hasFillInForm(const QString& question) {
    static constexpr std::array<QStringView, 3> kWords{u"dopuni", u"nadopuni", u"popuni"};
    const qsizetype n = question.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = question[i].unicode();
        if (c == u'\u2026') return true;
        if (c == u'_' && i + 1 < n && question[i + 1] == u'_') return true;
        if (c == u'.' && i + 2 < n && question[i + 1] == u'.' && question[i + 2] == u'.') return true;
        if (!boundaryAt(question, i)) continue;
        for (QStringView word : kWords)
            if (wordAt(question, i, word) && boundaryAt(question, i + word.size())) return true;
    }
    return false;
}

}  // namespace card_reply_patterns
