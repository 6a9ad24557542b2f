// The chain's order, handles and settings.

#include "audio/effects/EffectChain.h"
#include "Signals.h"
#include "audio/effects/Effects.h"

#include <gtest/gtest.h>

#include <string>

using namespace audio::effects;
using namespace fxtest;

namespace {

// Appends its tag to a shared log on each call.
class Tracer final : public Effect {
public:
    // The log is held by reference and must outlive the effect. The test declares the string
    // before the chain, so the chain and its tracers are destroyed first.
    Tracer(std::string& log, char tag) : log_(log), tag_(tag) {}
    EffectType type() const override { return EffectType(0xFFFF); }
    // The samples stay untouched; the string alone records the order of the calls.
    void process(float*, std::size_t, std::uint32_t, std::uint32_t) override { log_ += tag_; }
    void reset() override {}
    bool setParameters(const Parameters&) override { return false; }
    bool getParameters(Parameters&) const override { return false; }

private:
    std::string& log_;
    char tag_;
};

CompressorParameters plusSix() {
    CompressorParameters c;
    c.fGain = 6;
    return c;
}

// Plays a tone of amplitude 0.005 (-46 dB) in blocks of 1024 frames, the last one shorter, and
// compares the second half-second with an untouched copy. Measuring late leaves out the pre-delay
// and the start of the effects.
double chainGainDb(EffectChain& chain) {
    auto s = sine(440, 0.005, 1.0);
    auto ref = s;
    std::size_t frames = s.size() / 2;
    for (std::size_t at = 0; at < frames; at += 1024)
        chain.process(s.data() + at * 2, std::min<std::size_t>(1024, frames - at), 2, kRate);
    return db(rms(s, kRate / 2, kRate) / rms(ref, kRate / 2, kRate));
}

} // namespace

TEST(EffectChain, HigherPriorityRunsFirstAndEqualOnesInTheirOrder) {
    std::string log;
    EffectChain chain;
    ASSERT_TRUE(chain.add(1, std::make_unique<Tracer>(log, 'a'), 0));
    ASSERT_TRUE(chain.add(2, std::make_unique<Tracer>(log, 'b'), 5));
    ASSERT_TRUE(chain.add(3, std::make_unique<Tracer>(log, 'c'), 0));
    ASSERT_TRUE(chain.add(4, std::make_unique<Tracer>(log, 'd'), -2));
    float frame[2] = {};
    chain.process(frame, 1, 2, kRate);
    // Priority 5 runs first, then the two with 0 in the order they were added, then -2.
    EXPECT_EQ(log, "bacd");
    // The refused tracer must not replace the one that owns handle 3: no 'e' shows up in the
    // second log.
    EXPECT_FALSE(chain.add(3, std::make_unique<Tracer>(log, 'e'), 0)); // handle in use
    EXPECT_TRUE(chain.remove(1));
    EXPECT_FALSE(chain.remove(1));
    log.clear();
    chain.process(frame, 1, 2, kRate);
    EXPECT_EQ(log, "bcd");
}

TEST(EffectChain, SameKindTwiceGivesTwoEffects) {
    EffectChain chain;
    ASSERT_TRUE(chain.add(10, EffectType::Compressor, 0));
    ASSERT_TRUE(chain.add(11, EffectType::Compressor, 0));
    EXPECT_FALSE(chain.add(12, EffectType(0x1234), 0)); // no such effect
    ASSERT_TRUE(chain.setParameters(10, plusSix()));
    ASSERT_TRUE(chain.setParameters(11, plusSix()));
    // Gains in series add up in decibels, so two compressors at +6 give 12 only if each handle
    // reaches its own effect.
    EXPECT_NEAR(chainGainDb(chain), 12.0, 0.1);

    ASSERT_TRUE(chain.remove(10));
    EXPECT_NEAR(chainGainDb(chain), 6.0, 0.1);

    // Starts from the defaults, so the 6 read back can only come from the effect.
    Parameters got = CompressorParameters{};
    ASSERT_TRUE(chain.getParameters(11, got));
    EXPECT_EQ(std::get<CompressorParameters>(got).fGain, 6.0f);
    EXPECT_FALSE(chain.getParameters(10, got));              // removed
    EXPECT_FALSE(chain.setParameters(11, DampParameters{})); // wrong kind
}

TEST(EffectChain, TheFourEffectsOfTheEqualizerRunTogether) {
    EffectChain chain;
    ASSERT_TRUE(chain.add(1, EffectType::PeakEq, 0));
    ASSERT_TRUE(chain.add(2, EffectType::Compressor, 0));
    ASSERT_TRUE(chain.add(3, EffectType::Reverb, 0));
    ASSERT_TRUE(chain.add(4, EffectType::Damp, 0));
    // Sets all ten bands to the same centre at 0 dB; the test looks for stable output, not for a
    // particular sound.
    for (int i = 0; i < 10; ++i) {
        PeakEqParameters p;
        p.lBand = i;
        p.fBandwidth = 2.5f;
        p.fCenter = 1000;
        p.fGain = 0;
        ASSERT_TRUE(chain.setParameters(1, p));
    }
    ReverbParameters r;
    r.fReverbMix = -96;
    r.fReverbTime = 1200;
    r.fHighFreqRTRatio = 0.1f;
    ASSERT_TRUE(chain.setParameters(3, r));
    auto s = noise(0.3, kRate);
    // The whole second goes through in a single call, unlike the blocks of `chainGainDb`.
    chain.process(s.data(), kRate, 2, kRate);
    for (float v : s)
        ASSERT_TRUE(std::isfinite(v));
    chain.reset();
}
