// The meters' hold and the slider readout.

#include "audio/EngineTypes.h"
#include "equalizer/LevelHold.h"
#include "equalizer/SliderReadout.h"

#include <gtest/gtest.h>

using namespace velmora::equalizer;

namespace {

// Packs two levels as the hold expects them: left in the low 16 bits, right in the high 16. Each
// side must lie within 0 to 65535, or the left would spill into the right.
std::uint32_t level(int left, int right) {
    return std::uint32_t(left) | (std::uint32_t(right) << 16);
}

TEST(LevelHold, FullScaleFallsToZeroIn22TicksAndRisesAtOnce) {
    // Each update lowers the held level by 1500 and then takes the new level if that is higher.
    // From 32768, 21 updates leave 1268 and the 22nd stops at 0.
    LevelHold hold;
    hold.update(level(32768, 16000));
    EXPECT_EQ(hold.left(), 32768);
    EXPECT_EQ(hold.right(), 16000);
    int ticks = 0;
    while (hold.left() > 0 && ticks < 100) {
        hold.update(0);
        ++ticks;
    }
    EXPECT_EQ(ticks, 22); // 1.1 s at 50 ms
    EXPECT_EQ(hold.right(), 0);
    hold.update(level(100, 0));
    hold.update(level(0, 2000));
    EXPECT_EQ(hold.left(), 0); // 100 - 1500, not below 0
    EXPECT_EQ(hold.right(), 2000);
    // 2000 falls to 500, so the new 1000 wins; next 1000 falls to 0 and 200 wins.
    hold.update(level(0, 1000)); // a lower level does not pull the held one down faster
    EXPECT_EQ(hold.right(), 1000);
    hold.update(level(0, 200));
    EXPECT_EQ(hold.right(), 200);
}

TEST(LevelHold, AFailedQueryReadsAsSilence) {
    LevelHold hold;
    hold.update(level(10000, 9000));
    hold.update(audio::kBadData); // not 65535 on both sides
    EXPECT_EQ(hold.left(), 8500);
    EXPECT_EQ(hold.right(), 7500);
    LevelHold fresh;
    fresh.update(audio::kBadData);
    EXPECT_EQ(fresh.left(), 0);
    EXPECT_EQ(fresh.right(), 0);
}

TEST(LevelHold, MeterShowsAtMostItsMaximum) {
    EXPECT_EQ(LevelHold::meterValue(65535), 32768);
    EXPECT_EQ(LevelHold::meterValue(32768), 32768);
    EXPECT_EQ(LevelHold::meterValue(5), 5);
}

TEST(SliderReadout, HintValueAndDb) {
    // The sign is turned round because the slider's minimum, -15, is at the top.
    EXPECT_EQ(sliderReadout("31Hz", -15), "31Hz 15 db"); // the top of band 1: value, not dB
    EXPECT_EQ(sliderReadout("16000Hz", 7), "16000Hz -7 db");
    EXPECT_EQ(sliderReadout("Gain", 0), "Gain 0 db");
}

TEST(SliderReadout, TheMiddleCatchesTheThumb) {
    // Only -1, 0 and 1 snap to 0; from 2 outwards the position is kept.
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 2}, {-2, -2}, {15, 15}};
    for (auto [position, caught] : cases)
        EXPECT_EQ(caughtPosition(position), caught) << position;
}

} // namespace
