#pragma once

#include "domain/json_value.h"
#include "domain/skrib_document.h"
#include "domain/utc_time.h"

#include <QList>

#include <optional>

// One finished study run of a deck.
class StudyRun {
public:
    StudyRun(UtcTime completedAt, int total, qint64 attempts, QList<int> roundSizes, bool partial);

    UtcTime completedAt() const { return completedAt_; }
    int total() const { return total_; }
    qint64 attempts() const { return attempts_; }
    // Sizes of the run's rounds; the last is 0.
    const QList<int>& roundSizes() const { return roundSizes_; }
    // The run's round record is incomplete.
    bool partial() const { return partial_; }

    // Cards not known in the first round, when the run's record tells it; else none.
    std::optional<int> unknownQuestions() const;

    Json toJson() const;
    // A run from any decoded JSON value, or none when the value is not a valid run. Never raises.
    static std::optional<StudyRun> restore(const JsonValue& value);
    static std::optional<StudyRun> restore(const Json& value);

    bool operator==(const StudyRun&) const = default;

private:
    UtcTime completedAt_;
    int total_ = 0;
    qint64 attempts_ = 0;
    QList<int> roundSizes_;
    bool partial_ = false;
};

// The round-size rule shared with the session: not empty, every size from 0 to `count`,
// every size but the last above 0, and no size larger than the one before it.
bool roundSizesFit(const QList<int>& sizes, qint64 count);
