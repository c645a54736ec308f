/*
 * Reads the clock and converts between microsecond times and ISO 8601 text. QDateTime does the
 * calendar and zone work in milliseconds, so the finer digits are handled apart in both
 * directions. The replaceable clock is one slot shared by the process, and `now` and
 * `ClockOverride` reach it only under `clockMutex`.
 */
#include "domain/utc_time.h"

#include <chrono>
#include <mutex>

namespace {

std::mutex clockMutex;
// Built on first use, so it is ready even for a call made during static initialisation. Callers
// hold `clockMutex`.
std::function<UtcTime()>& clockSlot() {
    static std::function<UtcTime()> clock;
    return clock;
}

// Accepts ASCII digits only, and leaves `out` unchanged on failure.
bool digits(const QString& s, qsizetype at, qsizetype count, int& out) {
    if (at + count > s.size()) return false;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const QChar c = s[i];
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    out = value;
    return true;
}

}  // namespace

UtcTime UtcTime::now() {
    {
        std::lock_guard lock(clockMutex);
        // The replacement runs with the mutex held, so it must not call `now` or create or destroy
        // a `ClockOverride`.
        if (clockSlot()) return clockSlot()();
    }
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return fromMicros(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

QDateTime UtcTime::toDateTime() const { return QDateTime::fromMSecsSinceEpoch(millis(), Qt::UTC); }

QString UtcTime::toIso() const {
    const QDateTime dt = toDateTime();
    // `millis` rounds down, so this is 0 to 999 even before 1970: -1 microsecond is millisecond -1
    // plus 999.
    const qint64 subMicros = micros_ - millis() * 1000;
    QString text = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (subMicros != 0) text += QStringLiteral("%1").arg(subMicros, 3, 10, QLatin1Char('0'));
    text += u'Z';
    return text;
}

std::optional<UtcTime> UtcTime::parseIso(const QString& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    qint64 fractionMicros = 0;
    // The length test comes before the direct indexing, which reads up to index 7.
    if (!digits(text, 0, 4, year) || text.size() < 10 || text[4] != u'-' || !digits(text, 5, 2, month) ||
        text[7] != u'-' || !digits(text, 8, 2, day))
        return std::nullopt;
    qsizetype pos = 10;
    if (pos < text.size() && (text[pos] == u'T' || text[pos] == u't' || text[pos] == u' ')) {
        ++pos;
        if (!digits(text, pos, 2, hour) || pos + 2 >= text.size() || text[pos + 2] != u':' ||
            !digits(text, pos + 3, 2, minute))
            return std::nullopt;
        pos += 5;
        if (pos < text.size() && text[pos] == u':') {
            if (!digits(text, pos + 1, 2, second)) return std::nullopt;
            pos += 3;
            if (pos < text.size() && (text[pos] == u'.' || text[pos] == u',')) {
                ++pos;
                qsizetype count = 0;
                // The first fraction digit is worth 100000 microseconds, so ".25" adds 200000 +
                // 50000. Digits seven to nine are accepted but dropped.
                qint64 scale = 100000;
                while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
                    if (count < 6) fractionMicros += (text[pos].unicode() - u'0') * scale;
                    scale /= 10;
                    ++count;
                    ++pos;
                }
                if (count == 0 || count > 9) return std::nullopt;
            }
        }
    }
    // Stays empty when the text names no zone, which selects local time below.
    std::optional<int> offsetSeconds;
    if (pos < text.size()) {
        const QChar zone = text[pos];
        if (zone == u'Z' || zone == u'z') {
            offsetSeconds = 0;
            ++pos;
        } else if (zone == u'+' || zone == u'-') {
            int oh = 0, om = 0;
            if (!digits(text, pos + 1, 2, oh)) return std::nullopt;
            pos += 3;
            if (pos < text.size() && text[pos] == u':') {
                if (!digits(text, pos + 1, 2, om)) return std::nullopt;
                pos += 3;
            } else if (pos < text.size()) {
                if (!digits(text, pos, 2, om)) return std::nullopt;
                pos += 2;
            }
            if (oh > 23 || om > 59) return std::nullopt;
            // "-05:30" gives -(18000 + 1800) = -19800 seconds.
            offsetSeconds = (zone == u'-' ? -1 : 1) * (oh * 3600 + om * 60);
        }
    }
    // Anything left over, such as a trailing space, refuses the text.
    if (pos != text.size()) return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // The digit checks let through values like month 13 or hour 24; they are refused here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime dt =
        offsetSeconds ? QDateTime(date, time, Qt::OffsetFromUTC, *offsetSeconds) : QDateTime(date, time, Qt::LocalTime);
    if (!dt.isValid()) return std::nullopt;
    return fromMicros(dt.toMSecsSinceEpoch() * 1000 + fractionMicros);
}

// Overrides may nest if they end in reverse order, since each puts back the clock it found.
ClockOverride::ClockOverride(std::function<UtcTime()> clock) {
    std::lock_guard lock(clockMutex);
    previous_ = std::move(clockSlot());
    clockSlot() = std::move(clock);
}

ClockOverride::~ClockOverride() {
    std::lock_guard lock(clockMutex);
    clockSlot() = std::move(previous_);
}
