// The equalizer sliders' mappings onto the effect settings, and the chain
// they set up measured end to end.

#include "audio/effects/EqualizerSettings.h"
#include "Signals.h"
#include "audio/effects/EffectChain.h"

#include <gtest/gtest.h>

using namespace audio::effects;
using namespace fxtest;

TEST(EqualizerSettings, SliderPositionsGiveTheSettings) {
    const std::pair<int, int> bands[] = {{-15, 5}, {-2, 0}, {-1, 0}, {0, 0},  {2, 0},
                                         {-3, 1},  {-5, 1}, {3, -1}, {15, -5}};
    for (auto [position, db] : bands)
        EXPECT_EQ(bandGainDb(position), db) << position;
    const std::pair<int, int> gains[] = {{-12, 6}, {-1, 0}, {1, 0}, {3, -1}, {12, -6}};
    for (auto [position, db] : gains)
        EXPECT_EQ(outputGainDb(position), db) << position;
    EXPECT_EQ(reverbMixDb(20), -96.0f);
    EXPECT_EQ(reverbMixDb(10), -12.0f);
    EXPECT_EQ(reverbMixDb(0), 0.0f);

    auto band = equalizerBand(0, -15);
    EXPECT_EQ(band.fCenter, 30.0f);
    EXPECT_EQ(band.fBandwidth, 2.5f);
    EXPECT_EQ(band.fGain, 5.0f);
    EXPECT_EQ(band.lChannel, -1);
    EXPECT_EQ(equalizerBand(9, 0).fCenter, 16000.0f);
    EXPECT_EQ(outputGain(-12).fGain, 6.0f);
    EXPECT_EQ(equalizerReverb(10).fReverbMix, -12.0f);
    EXPECT_EQ(autoGain(176400).fDelay, 88200.0f);
    EXPECT_EQ(autoGain(88201).fDelay, 44100.0f); // a half rounds to even
}

TEST(EqualizerSettings, TheWindowsChainAtItsDefaultsLeavesTheSoundAlone) {
    // All sliders at 0 and the reverb at 20: flat bands, no reverb, and the
    // compressor's 0 dB gain on a quiet signal.
    EffectChain chain;
    ASSERT_TRUE(chain.add(1, EffectType::PeakEq, 0));
    ASSERT_TRUE(chain.add(2, EffectType::Compressor, 0));
    ASSERT_TRUE(chain.add(3, EffectType::Reverb, 0));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(chain.setParameters(1, equalizerBand(i, 0)));
    ASSERT_TRUE(chain.setParameters(2, outputGain(0)));
    ASSERT_TRUE(chain.setParameters(3, equalizerReverb(20)));
    auto s = sine(1000, 0.05, 1.0);
    auto ref = s;
    chain.process(s.data(), s.size() / 2, 2, kRate);
    for (std::size_t i = kRate / 10; i < s.size() / 2; ++i)
        ASSERT_NEAR(s[2 * i], ref[2 * i - 2 * 176], 1e-6) << i; // the 4 ms pre-delay
}
