/*
 * Checks the clock and remaining-time texts against one table, as they differ only by the leading
 * "- ".
 */
#include "common/TimeText.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(TimeText, ClockAndRemainingTexts) {
    // Hours wrap after a day (90000 - 86400 = 3600, so 01:00:00); -5 shows as zero.
    struct Case {
        std::int64_t seconds;
        const char* clock;
    } cases[] = {
        {0, "00:00:00"},     {59, "00:00:59"},    {3725, "01:02:05"}, {86399, "23:59:59"},
        {86400, "00:00:00"}, {90000, "01:00:00"}, {-5, "00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatClockTime(c.seconds), c.clock) << c.seconds;
        EXPECT_EQ(formatRemainingTime(c.seconds), std::string("- ") + c.clock) << c.seconds;
    }
}
