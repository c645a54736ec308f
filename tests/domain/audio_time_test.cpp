/*
 * Checks that audioTime drops the unfinished second instead of rounding, so 999 ms gives "0:00"
 * and 61,999 ms gives "1:01", and that minutes keep counting past 59.
 */
#include "domain/audio_time.h"

#include <gtest/gtest.h>

namespace {

TEST(AudioTime, MinutesAndTwoDigitSeconds) {
    struct Case {
        qint64 ms;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0:00"},        {999, "0:00"},      {1000, "0:01"},        {5000, "0:05"},
        {59'999, "0:59"},   {60'000, "1:00"},   {61'999, "1:01"},      {300'000, "5:00"},
        {3'723'000, "62:03"},  // minutes are not folded into hours
        {21'600'000, "360:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(audioTime(c.ms), QString::fromUtf8(c.expected)) << c.ms;
}

}  // namespace
