// The equalizer's effects on a real engine: which effects are on the channel
// after each switch, with which settings, and what they do to the sound (a
// 1 kHz + 8 kHz two-tone played on an output the test pulls, so what is
// heard is exact on every run).

#include "equalizer/EqualizerEffects.h"

#include "audio/Fixtures.h"
#include "audio/output/NullOutput.h"
#include "equalizer/EqualizerTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace audio;
using namespace audio::test;
using namespace velmora::equalizer;
using velmora::equalizer::test::countEffects;
using velmora::equalizer::test::db;
using velmora::equalizer::test::EffectCounts;
namespace fx = audio::effects;

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr double kToneAmplitude = 0.02; // each tone -34 dBFS: below the compressor's threshold

template <class T>
T settingsOf(Engine& engine, Handle fx, T start = {}) {
    fx::Parameters p = start;
    EXPECT_TRUE(engine.fxGetParameters(fx, p));
    return std::get<T>(p);
}

class EqualizerOnEngine : public ::testing::Test {
protected:
    void SetUp() override {
        auto null = std::make_unique<NullOutput>(512);
        output = null.get();
        ASSERT_TRUE(engine.initWithOutput(std::move(null), kRate));
        wav = dir.file("two-tone.wav");
        const auto low = sine(1000, kToneAmplitude, kRate),
                   high = sine(8000, kToneAmplitude, kRate);
        writeWav(wav, kRate, 2, kRate * 2,
                 [&](std::uint64_t f, unsigned c) { return low(f, c) + high(f, c); });
    }

    Handle open() {
        const Handle h = engine.streamCreateFile(wav, 0, 0, ChannelFlags::None);
        EXPECT_NE(h, 0u);
        return h;
    }

    // The tones' amplitudes in 0.1 s of what is heard, 0.3 s after the start
    // (the effects have settled by then).
    std::pair<double, double> heardTones(Handle channel) {
        EXPECT_TRUE(engine.channelPlay(channel, true));
        output->pull(kRate * 3 / 10);
        const std::vector<float> heard = output->pull(kRate / 10);
        engine.channelStop(channel);
        return {velmora::equalizer::test::toneAmplitude(heard, 1000, kRate),
                velmora::equalizer::test::toneAmplitude(heard, 8000, kRate)};
    }

    TempDir dir;
    Engine engine;
    NullOutput* output = nullptr;
    std::string wav;
};

TEST_F(EqualizerOnEngine, OnOffAndAutoLeaveOneSetOfEffects) {
    EqualizerEffects effects(engine);
    const Handle ch = open();
    SliderPositions sliders;
    effects.apply(ch, false, sliders);
    EXPECT_EQ(countEffects(engine), (EffectCounts{0, 0, 0, 0}));
    effects.apply(ch, true, sliders);
    EXPECT_EQ(countEffects(engine), (EffectCounts{1, 1, 1, 0}));
    // Applying again on the same channel replaces the set instead of stacking one.
    effects.apply(ch, true, sliders);
    EXPECT_EQ(countEffects(engine), (EffectCounts{1, 1, 1, 0}));

    effects.setAutoGain(ch, true);
    effects.setAutoGain(ch, false);
    EXPECT_EQ(countEffects(engine).damp, 0);
    effects.setAutoGain(ch, true);
    EXPECT_EQ(countEffects(engine), (EffectCounts{1, 1, 1, 1}));
    effects.setAutoGain(ch, true);
    EXPECT_EQ(countEffects(engine).damp, 1);

    // Off removes the three and keeps the automatic gain.
    effects.apply(ch, false, sliders);
    EXPECT_EQ(countEffects(engine), (EffectCounts{0, 0, 0, 1}));
    // Later slider moves with the effects off change nothing and fail quietly.
    sliders.bands[0] = -15;
    effects.writeBands(ch, sliders);
    effects.writeReverb(3);
    EXPECT_EQ(countEffects(engine), (EffectCounts{0, 0, 0, 1}));

    // A new channel: the old handles are stale and nothing reaches the old channel.
    const Handle next = open();
    effects.apply(next, true, sliders);
    effects.setAutoGain(next, true);
    EXPECT_EQ(countEffects(engine), (EffectCounts{1, 1, 1, 2}));
}

TEST_F(EqualizerOnEngine, SettingsFollowTheSliders) {
    EqualizerEffects effects(engine);
    const Handle ch = open();
    SliderPositions sliders;
    sliders.bands = {-15, -2, 3, 0, 0, 0, 0, 0, 0, 15};
    sliders.gain = -12;
    sliders.reverb = 10;
    effects.apply(ch, true, sliders); // the channel has not started

    fx::PeakEqParameters band0;
    band0.lBand = 0;
    band0 = settingsOf(engine, effects.equalizerHandle(), band0);
    EXPECT_EQ(band0.fGain, 5.0f); // the top of band 1: +5 dB at 30 Hz
    EXPECT_EQ(band0.fCenter, 30.0f);
    EXPECT_EQ(band0.fBandwidth, 2.5f);
    EXPECT_EQ(band0.lChannel, fx::BFX_CHANALL);
    const float wantGain[] = {5, 0, -1, 0, 0, 0, 0, 0, 0, -5};
    for (int b = 0; b < kBandCount; ++b) {
        fx::PeakEqParameters p;
        p.lBand = b;
        EXPECT_EQ(settingsOf(engine, effects.equalizerHandle(), p).fGain, wantGain[b]) << b;
    }
    // The user's gain is written when the effects are added, before the channel plays.
    const auto comp = settingsOf<fx::CompressorParameters>(engine, effects.compressorHandle());
    EXPECT_EQ(comp.fGain, 6.0f);
    EXPECT_EQ(comp.fAttack, 10.0f);
    EXPECT_EQ(comp.fRelease, 200.0f);
    EXPECT_EQ(comp.fThreshold, -20.0f);
    EXPECT_EQ(comp.fRatio, 3.0f);
    EXPECT_EQ(comp.fPredelay, 4.0f);
    const auto reverb = settingsOf<fx::ReverbParameters>(engine, effects.reverbHandle());
    EXPECT_FLOAT_EQ(reverb.fReverbMix, -12.0f);
    EXPECT_EQ(reverb.fReverbTime, 1200.0f);
    EXPECT_FLOAT_EQ(reverb.fHighFreqRTRatio, 0.1f);
    EXPECT_EQ(reverb.fInGain, 0.0f);

    // A later gain move reaches the compressor only while the channel plays
    // or is paused.
    sliders.gain = 4;
    effects.writeBands(ch, sliders);
    EXPECT_EQ(settingsOf<fx::CompressorParameters>(engine, effects.compressorHandle()).fGain, 6.0f);
    ASSERT_TRUE(engine.channelPlay(ch, false));
    effects.writeBands(ch, sliders);
    EXPECT_EQ(settingsOf<fx::CompressorParameters>(engine, effects.compressorHandle()).fGain,
              -2.0f);
    ASSERT_TRUE(engine.channelPause(ch));
    sliders.gain = -7;
    effects.writeBands(ch, sliders);
    EXPECT_EQ(settingsOf<fx::CompressorParameters>(engine, effects.compressorHandle()).fGain, 3.0f);
    effects.writeReverb(20);
    EXPECT_FLOAT_EQ(settingsOf<fx::ReverbParameters>(engine, effects.reverbHandle()).fReverbMix,
                    -96.0f);

    // The automatic gain waits half a second of the channel's bytes.
    effects.setAutoGain(ch, true);
    const auto damp = settingsOf<fx::DampParameters>(engine, effects.autoGainHandle());
    EXPECT_EQ(damp.fDelay, float(kRate * 4 / 2));
    EXPECT_EQ(damp.fTarget, 30000.0f);
    EXPECT_EQ(damp.fQuiet, 800.0f);
    EXPECT_FLOAT_EQ(damp.fRate, 0.02f);
    EXPECT_EQ(damp.fGain, 1.0f);
    EXPECT_EQ(damp.lChannel, 0);
}

TEST_F(EqualizerOnEngine, Band6MovesThe1kHzToneAndLeaves8kHzAlone) {
    EqualizerEffects effects(engine);
    const Handle ch = open();
    SliderPositions flat;
    effects.apply(ch, true, flat);
    const auto [flatLow, flatHigh] = heardTones(ch);
    EXPECT_NEAR(db(flatLow / kToneAmplitude), 0.0, 0.3);
    EXPECT_NEAR(db(flatHigh / kToneAmplitude), 0.0, 0.3);

    struct Case {
        int position;
        double lowDb;
    };
    for (const Case c : {Case{-15, 5.0}, Case{15, -5.0}}) {
        SCOPED_TRACE(c.position);
        SliderPositions s;
        s.bands[5] = c.position; // band 6: 1000 Hz
        effects.apply(ch, true, s);
        const auto [low, high] = heardTones(ch);
        EXPECT_NEAR(db(low / flatLow), c.lowDb, 0.5);
        EXPECT_NEAR(db(high / flatHigh), 0.0, 0.5);
    }
    // Off: the sound as it is in the file.
    effects.apply(ch, false, flat);
    const auto [offLow, offHigh] = heardTones(ch);
    EXPECT_NEAR(offLow, kToneAmplitude, 1e-3);
    EXPECT_NEAR(offHigh, kToneAmplitude, 1e-3);
}

TEST_F(EqualizerOnEngine, AStoredGainIsHeardOnANewChannelWithNoSliderMoved) {
    EqualizerEffects effects(engine);
    SliderPositions sliders;
    sliders.gain = -12; // +6 dB
    const Handle ch = open();
    effects.apply(ch, true, sliders); // as for every new channel: before it plays
    const auto [low, high] = heardTones(ch);
    EXPECT_NEAR(db(low / kToneAmplitude), 6.0, 0.3);
    EXPECT_NEAR(db(high / kToneAmplitude), 6.0, 0.3);
}

} // namespace
