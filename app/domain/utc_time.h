#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <functional>
#include <optional>

// A point in time held in UTC with microsecond precision (QDateTime keeps only milliseconds).
class UtcTime {
public:
    constexpr UtcTime() = default;

    static constexpr UtcTime fromMicros(qint64 micros) { return UtcTime(micros); }
    static constexpr UtcTime fromMillis(qint64 millis) { return UtcTime(millis * 1000); }

    // The current time from the process clock, which tests may replace (see ClockOverride).
    static UtcTime now();

    constexpr qint64 micros() const { return micros_; }
    // Milliseconds, rounded towards negative infinity.
    constexpr qint64 millis() const { return micros_ >= 0 ? micros_ / 1000 : -((-micros_ + 999) / 1000); }
    QDateTime toDateTime() const;

    // "2025-03-01T08:15:00.000Z"; three more digits when the microseconds are not zero.
    QString toIso() const;

    // ISO 8601 date and time: "YYYY-MM-DD", optionally "T" or " " and "HH:MM", ":SS", a fraction
    // of up to nine digits (kept to microseconds), and "Z" or an offset "+HH:MM", "+HHMM", "+HH".
    // A text without a zone is local time. Nothing else is accepted.
    static std::optional<UtcTime> parseIso(const QString& text);

    constexpr auto operator<=>(const UtcTime&) const = default;

private:
    constexpr explicit UtcTime(qint64 micros) : micros_(micros) {}
    qint64 micros_ = 0;
};

// Replaces the process clock while it lives; for tests.
class ClockOverride {
public:
    explicit ClockOverride(std::function<UtcTime()> clock);
    ~ClockOverride();
    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

private:
    std::function<UtcTime()> previous_;
};
