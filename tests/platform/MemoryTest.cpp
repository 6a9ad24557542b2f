#include "platform/Memory.h"

#include <gtest/gtest.h>

using namespace velmora::platform;

TEST(Memory, ResidentSizeAndTrimThreshold) {
    EXPECT_GT(residentSetSize(), 0);
    trimMemory();
    const std::int64_t baseline = 10'000'000;
    EXPECT_FALSE(shouldTrim(11'000'000, baseline)); // exactly 1.1 x is not above
    EXPECT_TRUE(shouldTrim(11'000'001, baseline));
    EXPECT_FALSE(shouldTrim(0, baseline));
    // Without the counting allocator linked, the heap counts are not available.
    EXPECT_FALSE(heapStatus().ok);
}
