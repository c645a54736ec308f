#pragma once

#include <QString>

#include <optional>

// The few pattern tests of the card reply check, written by hand: the reply patterns follow
// ECMAScript rules without the Unicode flag (a word boundary on ASCII word characters only, a
// white-space class of its own, letter case ignored for ASCII letters only), which neither
// std::regex nor PCRE reproduces.
namespace card_reply_patterns {

// The white-space class of the patterns: the trim set without U+0085.
bool isPatternSpace(char16_t c);

// For a text that begins with three backquotes: the content of a fence matching
// ^```(?:json)?\s*\n?([\s\S]*?)\n?```$ (letter case ignored), untrimmed; none when it does not match.
std::optional<QString> fencedContent(const QString& text);

// Whether a question matches \b(?:dopuni|nadopuni|popuni)\b|_{2,}|\.{3}|… with letter case ignored.
bool hasFillInForm(const QString& question);

}  // namespace card_reply_patterns
