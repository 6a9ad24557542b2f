// Measures each effect on generated signals.

#include "audio/effects/Effects.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace audio::effects;
using namespace fxtest;

namespace {

constexpr double kBandCentres[10] = {30, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// The equalizer as the player sets it up: ten bands of 2.5 octaves, Q 0.
std::unique_ptr<PeakEq> tenBandEq(const double (&gains)[10]) {
    // Taking a reference to an array of exactly ten gains makes a list of another length a compile
    // error.
    auto eq = std::make_unique<PeakEq>();
    for (int i = 0; i < 10; ++i) {
        PeakEqParameters p;
        p.lBand = i;
        // A bandwidth other than 0 sets the width of the band; `fQ` counts only when the bandwidth
        // is 0, as in the channel mask test.
        p.fBandwidth = 2.5f;
        p.fQ = 0;
        p.fCenter = float(kBandCentres[i]);
        p.fGain = float(gains[i]);
        p.lChannel = BFX_CHANALL;
        EXPECT_TRUE(eq->setParameters(p));
    }
    return eq;
}

// Gain in dB the effect gives a steady sine, measured over the last second
// of a three-second run.
double sineGainDb(Effect& fx, double hz, double amplitude = 0.1) {
    // `run` changes the samples in place, so a copy is kept as the reference. The first two
    // seconds give filters and gain changes time to settle.
    auto s = sine(hz, amplitude, 3.0);
    auto ref = s;
    run(fx, s);
    std::size_t from = 2 * kRate, to = 3 * kRate;
    return db(rms(s, from, to) / rms(ref, from, to));
}

} // namespace

TEST(PeakEq, BandOneAtPlusFiveDecibelsShowsAtThirtyHertzOnly) {
    const double gains[10] = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Each measurement builds a new equalizer, so no filter state from one tone reaches the next.
    EXPECT_NEAR(sineGainDb(*tenBandEq(gains), 30), 5.0, 0.5);
    EXPECT_LT(std::fabs(sineGainDb(*tenBandEq(gains), 1000)), 0.5);
}

TEST(PeakEq, EveryBandCentreGetsItsGain) {
    // Neighbouring bands of 2.5 octaves overlap, so only one band is raised
    // at a time and its own centre measured.
    for (int band = 1; band < 10; ++band) {
        double gains[10] = {};
        gains[band] = -5;
        EXPECT_NEAR(sineGainDb(*tenBandEq(gains), kBandCentres[band]), -5.0, 0.5) << band;
    }
}

TEST(PeakEq, ChannelMaskAndQualityFactor) {
    PeakEq eq;
    PeakEqParameters p;
    p.lBand = 0;
    p.fBandwidth = 0; // use Q
    p.fQ = 2;
    p.fCenter = 1000;
    p.fGain = 12;
    // The value is a bit mask, not a channel index: bit 0 selects the first channel. The second
    // one must then stay within 0.01 dB of its input.
    p.lChannel = 1; // first channel only
    ASSERT_TRUE(eq.setParameters(p));
    auto s = sine(1000, 0.1, 1.0);
    auto ref = s;
    run(eq, s);
    EXPECT_NEAR(db(rms(s, kRate / 2, kRate, 0) / rms(ref, kRate / 2, kRate, 0)), 12.0, 0.3);
    EXPECT_NEAR(db(rms(s, kRate / 2, kRate, 1) / rms(ref, kRate / 2, kRate, 1)), 0.0, 0.01);

    PeakEqParameters got;
    // `lBand` is an input here: it tells `getParameters` which band to fill in.
    got.lBand = 0;
    Parameters params = got;
    ASSERT_TRUE(eq.getParameters(params));
    EXPECT_EQ(std::get<PeakEqParameters>(params).fQ, 2.0f);
    EXPECT_EQ(std::get<PeakEqParameters>(params).lChannel, 1);
}

TEST(Effects, SettingsOfAnotherTypeOrOutOfRangeAreRefused) {
    PeakEq eq;
    PeakEqParameters band;
    band.lBand = 3;
    Parameters unknownBand = band;
    EXPECT_FALSE(eq.getParameters(unknownBand)); // never set
    band.fGain = 20;
    EXPECT_FALSE(eq.setParameters(band));
    // Back to a valid gain, so that the negative band index alone causes the next refusal.
    band.fGain = 3;
    band.lBand = -1;
    EXPECT_FALSE(eq.setParameters(band));
    EXPECT_FALSE(eq.setParameters(ReverbParameters{}));

    Compressor comp;
    CompressorParameters c;
    c.fRatio = 0.5f;
    EXPECT_FALSE(comp.setParameters(c));
    Parameters out = CompressorParameters{};
    ASSERT_TRUE(comp.getParameters(out));
    // A refused set leaves the earlier values in force instead of applying part of the new ones.
    EXPECT_EQ(std::get<CompressorParameters>(out).fRatio, 3.0f); // the default stays

    Reverb rev;
    ReverbParameters r;
    // The mix is in dB and its upper limit is 0.
    r.fReverbMix = 1;
    EXPECT_FALSE(rev.setParameters(r));
    Damp damp;
    DampParameters d;
    d.fRate = 2;
    EXPECT_FALSE(damp.setParameters(d));
    EXPECT_FALSE(damp.setParameters(CompressorParameters{}));
}

TEST(Compressor, OutputGainRaisesAQuietSignalBySixDecibels) {
    Compressor comp;
    CompressorParameters c; // attack 10, release 200, threshold -20, ratio 3, pre-delay 4
    c.fGain = 6;
    ASSERT_TRUE(comp.setParameters(c));
    EXPECT_NEAR(sineGainDb(comp, 440, 0.01), 6.0, 0.05); // -40 dB: below the threshold
}

TEST(Compressor, LoudSignalIsCompressedByTheRatio) {
    Compressor comp; // defaults: threshold -20 dB, ratio 3
    // At full scale the expected peak is -20 + 6.67 = -13.3 dB. It is read in the second half of
    // the run, after the attack has passed.
    auto s = sine(440, 1.0, 2.0);
    run(comp, s);
    // A full-scale peak is 20 dB over the threshold: 20 / 3 dB remain.
    EXPECT_NEAR(db(peak(s, kRate, 2 * kRate)), -20.0 + 20.0 / 3.0, 1.0);
}

TEST(Compressor, PreDelayDelaysTheSound) {
    Compressor comp;
    std::vector<float> s(2 * 4096, 0.0f);
    s[0] = s[1] = 0.001f; // far below the threshold
    run(comp, s);
    // 4 ms as a whole number of frames: 176.4 rounds to 176 at 44100 Hz.
    const std::size_t expected = std::size_t(std::lround(0.004 * kRate));
    // Exact equality holds because the default gain is 0 dB and the click is under the threshold:
    // the sound is moved, not scaled.
    EXPECT_EQ(s[expected * 2], 0.001f);
    EXPECT_EQ(s[0], 0.0f);
}

TEST(Reverb, MixOfMinus96LeavesTheSoundUnchangedAndATurnedUpMixRings) {
    Reverb rev;
    ReverbParameters r;
    r.fInGain = 0;
    r.fReverbMix = -96;
    r.fReverbTime = 1200;
    r.fHighFreqRTRatio = 0.1f;
    ASSERT_TRUE(rev.setParameters(r));
    auto s = noise(0.5, kRate);
    auto ref = s;
    run(rev, s);
    // Compares bytes, so at -96 the reverb must pass the signal through without even a rounding
    // difference.
    EXPECT_EQ(0, std::memcmp(s.data(), ref.data(), s.size() * sizeof(float)));

    // Turned up afterwards, the same reverb rings after a burst as a new one
    // set up with that mix does.
    r.fReverbMix = 0;
    ASSERT_TRUE(rev.setParameters(r));
    Reverb fresh;
    ASSERT_TRUE(fresh.setParameters(r));
    std::vector<float> tail(std::size_t(kRate) * 2, 0.0f);
    const auto burst = noise(0.5, kRate / 100);
    std::copy(burst.begin(), burst.end(), tail.begin());
    auto expected = tail;
    // This reverb has already had a second of noise at the -96 mix, while `fresh` has had none.
    // Were that noise to ring on after the mix is raised, its level from 0.2 to 0.5 s would be too
    // high.
    run(rev, tail);
    run(fresh, expected);
    EXPECT_NEAR(db(rms(tail, kRate / 5, kRate / 2) / rms(expected, kRate / 5, kRate / 2)), 0.0,
                0.5);
}

TEST(Reverb, MixOfZeroAddsATailOfAboutTheReverbTime) {
    for (float time : {500.0f, 1200.0f, 2500.0f}) {
        Reverb rev;
        ReverbParameters r;
        r.fReverbMix = 0;
        r.fReverbTime = time;
        // A ratio close to 1 lets the treble decay about as slowly as the rest, so the level of
        // the whole band follows `fReverbTime`.
        r.fHighFreqRTRatio = 0.999f;
        ASSERT_TRUE(rev.setParameters(r));
        // 10 ms of noise, then silence.
        std::vector<float> s(std::size_t(4 * kRate) * 2, 0.0f);
        auto burst = noise(0.5, kRate / 100);
        std::copy(burst.begin(), burst.end(), s.begin());
        run(rev, s);
        // Decay of the energy in 50 ms windows: fit from -5 dB to -35 dB of
        // the first window after the burst, extrapolated to 60 dB.
        const std::size_t win = kRate / 20;
        std::vector<double> levels;
        // `at` counts frames and starts at 20 ms, after the 10 ms burst, so the first window
        // already holds only the tail.
        for (std::size_t at = kRate / 50; at + win <= s.size() / 2; at += win)
            levels.push_back(db(rms(s, at, at + win)));
        ASSERT_GT(levels.size(), 4u);
        const double start = levels[0];
        // -1 means not reached. If the level never falls by 35 dB, `t35` stays at -1 and the
        // assertion below the loop fails.
        double t5 = -1, t35 = -1;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            double t = double(i) * 0.05;
            if (t5 < 0 && levels[i] <= start - 5) t5 = t;
            if (t35 < 0 && levels[i] <= start - 35) t35 = t;
        }
        ASSERT_GT(t35, t5) << time;
        // The two times are 30 dB apart, so doubling gives the time for 60 dB: 0.6 s between them
        // means 1.2 s. Steps of 50 ms make this a coarse figure, hence the 25 % tolerance.
        const double rt60 = (t35 - t5) * 2.0;
        EXPECT_NEAR(rt60 * 1000.0, time, time * 0.25) << time;
    }
}

TEST(Reverb, HighFrequencyRatioShortensTheTrebleTail) {
    // Returns the level from 0.25 to 0.5 s after the tone stops, when only the reverb is left.
    // Each call uses a new reverb, so the tails do not mix.
    auto tailAt = [](double hz, float ratio) {
        Reverb rev;
        ReverbParameters r;
        r.fReverbTime = 1200;
        r.fHighFreqRTRatio = ratio;
        EXPECT_TRUE(rev.setParameters(r));
        auto s = sine(hz, 0.5, 1.5);
        std::fill(s.begin() + std::ptrdiff_t(kRate) * 2, s.end(), 0.0f); // 1 s on, then off
        run(rev, s);
        return rms(s, kRate + kRate / 4, kRate + kRate / 2);
    };
    // With the low ratio the 8 kHz tail must be at least 20 dB weaker, while the 100 Hz tail may
    // differ by no more than 3 dB.
    EXPECT_LT(tailAt(8000, 0.1f), tailAt(8000, 0.999f) * 0.1);
    EXPECT_NEAR(db(tailAt(100, 0.1f) / tailAt(100, 0.999f)), 0.0, 3.0);
}

TEST(Damp, BringsAQuietSignalUpTowardsItsTarget) {
    Damp damp;
    DampParameters d; // the player's settings for half a second of 16-bit stereo
    d.fTarget = 30000;
    d.fQuiet = 800;
    d.fRate = 0.02f;
    d.fGain = 1;
    // The delay is half of a second's bytes: the rate times 2 channels times 2 bytes, halved, or
    // 88200 at 44100 Hz.
    d.fDelay = float(kRate * 2 * 2 / 2);
    d.lChannel = 0;
    ASSERT_TRUE(damp.setParameters(d));
    // Amplitude 0.05 is about 1638 of 32768, above the quiet level of 800, so the gain may rise.
    auto s = sine(440, 0.05, 5.0);
    run(damp, s);
    const double target = 30000.0 / 32768.0;
    const double endPeak = peak(s, 4 * kRate, 5 * kRate);
    EXPECT_GT(endPeak, 0.85 * target);
    EXPECT_LE(endPeak, target * 1.01);
    // The first 50 ms must stay under half the target; a gain applied at once would fail here.
    EXPECT_LT(peak(s, 0, kRate / 20), 0.5 * target); // it rises gradually
}

TEST(Damp, LoudSoundComesDownAndQuietNoiseIsNotRaised) {
    {
        Damp damp;
        auto s = sine(440, 1.0, 1.0);
        run(damp, s);
        // The first 100 ms are left out to give the gain time to fall.
        EXPECT_LE(peak(s, kRate / 10, kRate), 30000.0 / 32768.0 * 1.01);
    }
    {
        Damp damp; // quiet level 800 of 32768 is about 0.024
        auto s = sine(440, 0.01, 2.0);
        auto ref = s;
        run(damp, s);
        // About 328 on the 16-bit scale is under the quiet level, so the samples must come out
        // exactly equal, not merely close.
        EXPECT_EQ(s, ref);
    }
}

namespace {

// `make` builds an effect with its starting settings, and `change` alters it once in the middle of
// the sound.
struct Change {
    const char* name;
    std::function<std::unique_ptr<Effect>()> make;
    std::function<void(Effect&)> change;
};

} // namespace

// Each change made while a sine plays: the largest step between two samples
// stays within what a sine of the output's largest amplitude makes.
TEST(Effects, ChangesWhilePlayingDoNotClick) {
    auto eqBand = [](float centre, float gain) {
        PeakEqParameters p;
        p.lBand = 0;
        p.fBandwidth = 2.5f;
        p.fCenter = centre;
        p.fGain = gain;
        return p;
    };
    std::vector<Change> changes = {
        {"eq gain",
         [&] {
             auto e = std::make_unique<PeakEq>();
             e->setParameters(eqBand(440, 0));
             return std::unique_ptr<Effect>(std::move(e));
         },
         [&](Effect& e) { e.setParameters(eqBand(440, 15)); }},
        {"eq centre",
         [&] {
             auto e = std::make_unique<PeakEq>();
             e->setParameters(eqBand(440, 12));
             return std::unique_ptr<Effect>(std::move(e));
         },
         [&](Effect& e) { e.setParameters(eqBand(3000, 12)); }},
        {"compressor gain", [] { return std::unique_ptr<Effect>(std::make_unique<Compressor>()); },
         [](Effect& e) {
             CompressorParameters c;
             c.fGain = 12;
             e.setParameters(c);
         }},
        {"compressor threshold and pre-delay",
         [] { return std::unique_ptr<Effect>(std::make_unique<Compressor>()); },
         [](Effect& e) {
             CompressorParameters c;
             // The tone peaks at -12 dB, 48 dB over this threshold, and a ratio of 100 leaves
             // about 0.5 dB of that. The level therefore drops by more than 47 dB while the
             // pre-delay goes from its default to 0, two chances for a jump.
             c.fThreshold = -60;
             c.fRatio = 100;
             c.fPredelay = 0;
             e.setParameters(c);
         }},
        {"reverb mix",
         [] {
             auto e = std::make_unique<Reverb>();
             ReverbParameters r;
             r.fReverbMix = -96;
             e->setParameters(r);
             return std::unique_ptr<Effect>(std::move(e));
         },
         [](Effect& e) {
             ReverbParameters r;
             r.fReverbMix = 0;
             r.fReverbTime = 3000;
             e.setParameters(r);
         }},
        {"damp gain", [] { return std::unique_ptr<Effect>(std::make_unique<Damp>()); },
         [](Effect& e) {
             DampParameters d;
             d.fGain = 0.2f;
             e.setParameters(d);
         }},
    };
    const double hz = 220;
    for (const Change& c : changes) {
        auto fx = c.make();
        auto s = sine(hz, 0.25, 1.0);
        const std::size_t frames = s.size() / 2, block = 512;
        for (std::size_t at = 0; at < frames; at += block) {
            // The change falls between two blocks, at frame 10240, when the effect already holds
            // signal and the tone is in progress.
            if (at == 20 * block) c.change(*fx);
            fx->process(s.data() + at * 2, std::min(block, frames - at), 2, kRate);
        }
        // The peak covers the whole run, so a change that makes the sound louder also raises the
        // step allowed. The steps are measured on the first channel.
        double maxAbs = peak(s, 0, frames), maxStep = 0;
        for (std::size_t i = 1; i < frames; ++i)
            maxStep = std::max(maxStep, double(std::fabs(s[i * 2] - s[(i - 1) * 2])));
        // A sine of amplitude A moves by at most about A times `w` per sample. At 44100 Hz `w` is
        // about 0.031, so an amplitude of 0.25 allows steps of 0.012 with the factor of 1.5; a
        // sudden cut from a crest to silence would be a step of 0.25.
        const double w = 2 * std::numbers::pi * hz / kRate;
        EXPECT_LT(maxStep, 1.5 * w * maxAbs) << c.name;
    }
}
