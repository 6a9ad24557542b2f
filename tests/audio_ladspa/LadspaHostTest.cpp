// The LADSPA host with Debian's plug-ins (ladspa-sdk, swh, tap, cmt).

#include "audio/ladspa/LadspaHost.h"
#include "audio/effects/EffectChain.h"
#include "audio/ladspa/LadspaEffect.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

using namespace audio::ladspa;

namespace {

const std::filesystem::path kDir = "/usr/lib/ladspa";
constexpr std::uint32_t kRate = 44100;

// Every channel gets the same tone. The offset shifts the whole wave, which gives the DC test
// something to remove.
std::vector<float> sine(double hz, double amplitude, std::size_t frames, std::uint32_t channels,
                        double offset = 0) {
    std::vector<float> s(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < channels; ++c)
            s[i * channels + c] =
                float(offset + amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / kRate));
    return s;
}

// The start is counted in frames, not samples, so a caller can leave out the time a filter needs
// to settle.
double peak(const std::vector<float>& s, std::uint32_t channel, std::uint32_t channels,
            std::size_t from = 0) {
    double p = 0;
    for (std::size_t i = from * channels + channel; i < s.size(); i += channels)
        p = std::max(p, double(std::fabs(s[i])));
    return p;
}

// GoogleTest builds a new fixture for each test, so every test has its own Host and no handle or
// control value carries over.
class LadspaHost : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running. Only amp.so is looked for, so the
        // other libraries a test loads have to be installed along with it.
        if (!std::filesystem::exists(kDir / "amp.so"))
            GTEST_SKIP() << "LADSPA plug-ins not installed (scripts/deps.sh)";
    }
    Host host;
};

} // namespace

TEST_F(LadspaHost, AmpMonoWithGainHalfHalvesThePeakOfEachChannel) {
    std::uint32_t h = host.load(kDir / "amp.so");
    ASSERT_NE(h, 0u);
    EXPECT_EQ(host.getModuleCount(h), 2);
    EXPECT_EQ(host.getModuleName(h, 0), "Mono Amplifier");
    EXPECT_EQ(host.getModuleName(h, 1), "Stereo Amplifier");
    EXPECT_EQ(host.getModuleName(h, 2), std::nullopt);
    // Plug-ins are looked up by their unique ID, but start() takes the index within the library
    // that findModule returns.
    int module = host.findModule(h, 1048); // amp_mono
    ASSERT_EQ(module, 0);
    ASSERT_TRUE(host.start(h, module));

    auto controls = host.controls(h);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].name, "Gain");
    EXPECT_EQ(controls[0].minimum, 0.0f);
    // No upper bound is reported as an empty maximum, not as some large number.
    EXPECT_FALSE(controls[0].maximum);
    EXPECT_EQ(controls[0].defaultValue, 1.0f);
    EXPECT_TRUE(controls[0].logarithmic);
    // Controls are set by port number, which need not equal the position in the list.
    ASSERT_TRUE(host.setControl(h, controls[0].port, 0.5f));

    // A mono plug-in on stereo sound: one instance per channel. 3000 frames
    // crosses the host's internal block size.
    auto s = sine(440, 0.8, 3000, 2);
    // The length is in frames, so 3000 stands for 6000 floats here, and the buffer is changed in
    // place: 0.8 at gain 0.5 peaks at 0.4.
    ASSERT_TRUE(host.process(h, s.data(), 3000, 2, kRate));
    EXPECT_NEAR(peak(s, 0, 2), 0.4, 1e-3);
    EXPECT_NEAR(peak(s, 1, 2), 0.4, 1e-3);

    // The same label in another library is another plug-in: keyed by ID.
    std::uint32_t cmt = host.load(kDir / "cmt.so");
    ASSERT_NE(cmt, 0u);
    EXPECT_EQ(host.findModule(cmt, 1048), -1);
    EXPECT_GE(host.findModule(cmt, 1067), 0);
    EXPECT_EQ(host.getModuleInfo(cmt, host.findModule(cmt, 1067))->label, "amp_mono");
}

TEST_F(LadspaHost, StereoModuleTakesChannelsInPairsAndLayoutChangesWork) {
    std::uint32_t h = host.load(kDir / "amp.so");
    ASSERT_TRUE(host.start(h, host.findModule(h, 1049))); // amp_stereo
    ASSERT_TRUE(host.setControl(h, host.controls(h)[0].port, 2.0f));
    auto s = sine(440, 0.25, 512, 2);
    ASSERT_TRUE(host.process(h, s.data(), 512, 2, kRate));
    EXPECT_NEAR(peak(s, 1, 2), 0.5, 1e-3);
    // Three channels at another rate: a second instance for the third.
    auto t = sine(440, 0.25, 512, 3);
    // The same started handle takes the new layout without another start(), and the gain of 2 has
    // to reach the added instance too: 0.25 becomes 0.5 on the third channel.
    ASSERT_TRUE(host.process(h, t.data(), 512, 3, 48000));
    EXPECT_NEAR(peak(t, 2, 3), 0.5, 1e-3);
}

TEST_F(LadspaHost, PlugInsChangeTheSoundAsTheirDescriptionsSay) {
    {
        // swh "DC Offset Remover": a sine riding on 0.3 comes back centred.
        std::uint32_t h = host.load(kDir / "dc_remove_1207.so");
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(host.start(h, 0));
        auto s = sine(440, 0.2, kRate, 1, 0.3);
        ASSERT_TRUE(host.process(h, s.data(), kRate, 1, kRate));
        double mean = 0;
        // Only the second half second is averaged, once the filter has settled. With the offset
        // still in place the mean would be 0.3 and the peak 0.5.
        for (std::size_t i = kRate / 2; i < kRate; ++i)
            mean += s[i];
        EXPECT_NEAR(mean / (kRate / 2), 0.0, 0.01);
        EXPECT_NEAR(peak(s, 0, 1, kRate / 2), 0.2, 0.02);
    }
    {
        // "TAP Equalizer": band 4 (1 kHz) at -12 dB cuts a 1 kHz tone and
        // leaves a 100 Hz one.
        std::uint32_t h = host.load(kDir / "tap_eq.so");
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(host.start(h, 0));
        auto controls = host.controls(h);
        // The port is found by its name, so the test does not depend on the order of the plug-in's
        // controls.
        auto band4 = std::find_if(controls.begin(), controls.end(), [](const ControlPort& c) {
            return c.name == "Band 4 Gain [dB]";
        });
        ASSERT_NE(band4, controls.end());
        ASSERT_TRUE(host.setControl(h, band4->port, -12));
        // Compares the settled peak with the 0.5 put in: about 0.126 left gives -12 dB. Both tones
        // run through the same instance, so the skipped first quarter second also lets the
        // previous tone die away. The check inside is an EXPECT because an ASSERT can't be used in
        // a function that returns a value.
        auto gainAt = [&](double hz) {
            auto s = sine(hz, 0.5, kRate / 2, 2);
            EXPECT_TRUE(host.process(h, s.data(), kRate / 2, 2, kRate));
            return 20 * std::log10(peak(s, 0, 2, kRate / 4) / 0.5);
        };
        EXPECT_NEAR(gainAt(1000), -12.0, 1.0);
        EXPECT_NEAR(gainAt(100), 0.0, 1.0);
    }
    {
        // ladspa-sdk "Simple Low Pass Filter": its cutoff range is scaled by
        // the rate (0 ... 0.5 x rate), and 8 kHz is cut at a 440 Hz cutoff.
        std::uint32_t h = host.load(kDir / "filter.so");
        ASSERT_TRUE(host.start(h, 0));
        auto cutoff = host.controls(h)[0];
        // No sound has been processed yet, so the host has to scale the range by 44100 on its own:
        // 0.5 x 44100 = 22050 Hz.
        EXPECT_EQ(cutoff.maximum, 0.5f * kRate);
        EXPECT_EQ(cutoff.defaultValue, 440.0f);
        auto s = sine(8000, 0.5, kRate / 4, 1);
        ASSERT_TRUE(host.process(h, s.data(), kRate / 4, 1, kRate));
        EXPECT_LT(peak(s, 0, 1, kRate / 8), 0.1);
    }
}

TEST_F(LadspaHost, ControlsAreClampedAndOutputsCannotBeSet) {
    std::uint32_t h = host.load(kDir / "amp.so");
    ASSERT_TRUE(host.start(h, 0));
    unsigned long port = host.controls(h)[0].port;
    // A value out of range is accepted and moved to the nearest bound, so -3 is stored as 0.
    ASSERT_TRUE(host.setControl(h, port, -3));
    EXPECT_EQ(host.controls(h)[0].value, 0.0f);
    // NaN has no nearest bound, so it is refused instead of clamped.
    EXPECT_FALSE(host.setControl(h, port, std::nanf("")));
    EXPECT_FALSE(host.setControl(h, 99, 1));
    EXPECT_FALSE(host.setControl(h, 1, 1)); // an audio port
}

TEST_F(LadspaHost, FilesThatAreNotLadspaGiveZero) {
    const velmora::test::TempDir dir("velmora-ladspa");
    const std::filesystem::path text = dir / "not-elf.so";
    std::ofstream(text) << "not a library";
    // Four ways to fail: a real shared library without the LADSPA entry point, a text file, a
    // missing file and a folder.
    for (const std::filesystem::path& file :
         {std::filesystem::path("/usr/lib/x86_64-linux-gnu/libz.so.1"), text,
          kDir / "no-such-plugin.so", kDir}) {
        EXPECT_EQ(host.load(file), 0u) << file;
        EXPECT_FALSE(host.pluginInfoLoad(file)) << file;
        EXPECT_EQ(host.pluginInfoGetName(), "") << file;
    }
    // Calls on handle 0 or a freed handle do nothing.
    float frame[2] = {0.5f, 0.5f};
    EXPECT_FALSE(host.start(0, 0));
    EXPECT_FALSE(host.process(0, frame, 1, 2, kRate));
    EXPECT_EQ(host.getModuleCount(0), -1);
    std::uint32_t h = host.load(kDir / "amp.so");
    EXPECT_FALSE(host.process(h, frame, 1, 2, kRate)); // not started
    // A module index out of range fails but leaves the handle usable, as the next start() shows.
    EXPECT_FALSE(host.start(h, 5));
    ASSERT_TRUE(host.start(h, 0));
    EXPECT_TRUE(host.freeDSP(h));
    EXPECT_FALSE(host.freeDSP(h));
    EXPECT_FALSE(host.process(h, frame, 1, 2, kRate));
    // The refused calls must leave the caller's samples as they were.
    EXPECT_EQ(frame[0], 0.5f);
}

TEST_F(LadspaHost, DescriptionNameAndVersion) {
    EXPECT_TRUE(host.pluginInfoLoad(kDir / "amp.so"));
    // The name is that of the library's first module, though amp.so holds two. Loading another
    // file replaces it.
    EXPECT_EQ(host.pluginInfoGetName(), "Mono Amplifier");
    EXPECT_TRUE(host.pluginInfoLoad(kDir / "tap_eq.so"));
    EXPECT_EQ(host.pluginInfoGetName(), "TAP Equalizer");
    EXPECT_EQ(Host::getVersion(), kHostVersion);
}

TEST_F(LadspaHost, RunsAsAnEntryOfAChannelsEffectChain) {
    std::uint32_t h = host.load(kDir / "amp.so");
    ASSERT_TRUE(host.start(h, 0));
    ASSERT_TRUE(host.setControl(h, host.controls(h)[0].port, 0.5f));
    // The chain is local, so it is destroyed before the fixture's host, which its entry works
    // through.
    audio::effects::EffectChain chain;
    ASSERT_TRUE(chain.add(7, makeChannelDsp(host, h), 0));
    auto s = sine(440, 0.8, 1000, 2);
    chain.process(s.data(), 1000, 2, kRate);
    EXPECT_NEAR(peak(s, 0, 2), 0.4, 1e-3);
    // Freed while still in the chain: the sound passes unchanged.
    ASSERT_TRUE(host.freeDSP(h));
    auto t = sine(440, 0.8, 1000, 2);
    chain.process(t.data(), 1000, 2, kRate);
    EXPECT_NEAR(peak(t, 0, 2), 0.8, 1e-3);
}
