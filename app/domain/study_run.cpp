/*
 * Holds the outcome of a study run as round sizes and converts it to and from JSON. Writing is
 * unconditional, while reading goes through one chain of checks in the JsonValue form of
 * `restore`; the Json form turns its value into text and joins that chain. `roundSizesFit` judges
 * the shape of the list alone, and `restore` adds the rules that tie it to the total and the
 * attempts. Input that breaks a rule gives nullopt, not an exception.
 */
#include "domain/study_run.h"

#include "domain/json_read.h"
#include "domain/json_text.h"

StudyRun::StudyRun(UtcTime completedAt, int total, qint64 attempts, QList<int> roundSizes, bool partial)
    : completedAt_(completedAt), total_(total), attempts_(attempts), roundSizes_(std::move(roundSizes)),
      partial_(partial) {}

std::optional<int> StudyRun::unknownQuestions() const {
    // The constructor checks nothing, so the length is tested before `first` and `[1]` are read.
    // With total 10, sizes 10, 3, 1, 0 give 3; a partial run gives no number.
    if (partial_ || roundSizes_.size() < 2 || roundSizes_.first() != total_) return std::nullopt;
    return roundSizes_[1];
}

Json StudyRun::toJson() const {
    Json sizes = Json::array();
    for (int size : roundSizes_) sizes.push_back(size);
    Json json = Json::object();
    json["completedAt"] = jsonUtf8(completedAt_.toIso());
    json["total"] = total_;
    json["attempts"] = attempts_;
    json["roundSizes"] = std::move(sizes);
    json["partial"] = partial_;
    return json;
}

// Sizes may repeat but never grow, and zero may stand only last: 10, 10, 3 passes, 10, 0, 0 does
// not. A list that does not end in zero passes here.
bool roundSizesFit(const QList<int>& sizes, qint64 count) {
    if (sizes.isEmpty()) return false;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        if (size < 0 || size > count) return false;
        if (i + 1 < sizes.size() && size == 0) return false;
        if (i > 0 && size > sizes[i - 1]) return false;
    }
    return true;
}

std::optional<StudyRun> StudyRun::restore(const JsonValue& value) {
    try {
        if (!value.isObject()) return std::nullopt;
        const JsonValue totalJson = value.member("total");
        const JsonValue attemptsJson = value.member("attempts");
        const JsonValue partialJson = value.member("partial");
        const JsonValue sizesJson = value.member("roundSizes");
        const JsonValue completedJson = value.member("completedAt");
        if (!totalJson.present() || !attemptsJson.present() || !partialJson.present() || !sizesJson.present() ||
            !completedJson.present())
            return std::nullopt;

        const auto total = totalJson.integer();
        const auto attempts = attemptsJson.integer();
        if (!total || *total < 1 || *total > 2000 || !attempts || *attempts < 1 || !partialJson.isBool())
            return std::nullopt;
        const bool partial = partialJson.boolean();

        if (!sizesJson.isArray()) return std::nullopt;
        QList<int> sizes;
        sizes.reserve(static_cast<qsizetype>(sizesJson.size()));
        for (const JsonValue element : sizesJson) {
            const auto size = element.integer();
            // Checked before the cast, since a larger number could change its value when narrowed
            // to int.
            if (!size || *size < 0 || *size > *total) return std::nullopt;
            sizes.append(static_cast<int>(*size));
        }
        if (!roundSizesFit(sizes, *total) || sizes.size() < 2 || sizes.last() != 0 || sizes.first() <= 0)
            return std::nullopt;
        if (!partial && sizes.first() != *total) return std::nullopt;

        qint64 answered = 0;
        for (qsizetype i = 0; i + 1 < sizes.size(); ++i) answered += sizes[i];
        // The last size is zero and adds nothing. Sizes 10, 3, 1, 0 sum to 14: a full run must
        // have exactly 14 attempts, a partial one 14 or more.
        if (answered > *attempts || (!partial && answered != *attempts)) return std::nullopt;

        if (!completedJson.isString()) return std::nullopt;
        const auto completedAt = UtcTime::parseIso(completedJson.string());
        if (!completedAt) return std::nullopt;
        return StudyRun(*completedAt, static_cast<int>(*total), *attempts, std::move(sizes), partial);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<StudyRun> StudyRun::restore(const Json& value) {
    try {
        const JsonText text = JsonText::parse(compactJson(value));
        return restore(text.root());
    } catch (...) {
        return std::nullopt;
    }
}
