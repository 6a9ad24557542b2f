// A LADSPA plug-in set on a decoding channel with channelSetDSP changes the
// channel's sound; once freed or removed the sound passes unchanged.

#include "RecordFixture.h"
#include "audio/encode/WavWriter.h"
#include "audio/ladspa/LadspaHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace enc = audio::encode;

float peakOf(audio::Engine& engine, audio::Handle channel, std::size_t frames) {
    std::vector<float> block(frames * 2);
    const std::uint32_t n =
        engine.channelGetData(channel, block.data(), std::uint32_t(block.size() * 4));
    if (n == audio::kBadData) return -1.0f;
    float peak = 0.0f;
    for (std::size_t i = 0; i < n / 4; ++i)
        peak = std::max(peak, std::fabs(block[i]));
    return peak;
}

TEST(Dsp, AmplifierPlugInDoublesTheChannelsSound) {
    const std::filesystem::path amp = "/usr/lib/ladspa/amp.so";
    if (!std::filesystem::exists(amp)) GTEST_SKIP() << "swh-plugins' amp.so is not installed";
    enctest::TempDir dir;
    const std::vector<float> tone = enctest::music(1.0, 0.2);
    enc::WaveFormat f;
    f.tag = enc::WAVE_FORMAT_IEEE_FLOAT;
    f.bits = 32;
    const std::string path = (dir.path / "tone.wav").string();
    ASSERT_TRUE(enc::writeWavFile(path, f, enc::SampleType::Float32, tone.data(), tone.size() * 4));

    audio::ladspa::Host host;
    audio::Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    const audio::Handle channel =
        engine.streamCreateFile(path, 0, 0, audio::STREAM_DECODE | audio::SAMPLE_FLOAT);
    ASSERT_NE(channel, 0u);
    const float before = peakOf(engine, channel, 8192);
    ASSERT_GT(before, 0.05f);

    const std::uint32_t plugin = host.load(amp);
    ASSERT_NE(plugin, 0u);
    ASSERT_TRUE(host.start(plugin, host.findModule(plugin, 1049))); // amp_stereo
    ASSERT_TRUE(host.setControl(plugin, host.controls(plugin)[0].port, 2.0f));
    EXPECT_EQ(engine.channelSetDSP(host, plugin, 0, 0), 0u);
    const audio::Handle dsp = engine.channelSetDSP(host, plugin, channel, 1);
    ASSERT_NE(dsp, 0u);
    ASSERT_TRUE(engine.channelSetPosition(channel, 0));
    EXPECT_NEAR(peakOf(engine, channel, 8192), 2.0f * before, 0.01f);

    ASSERT_TRUE(engine.channelRemoveFX(channel, dsp));
    ASSERT_TRUE(engine.channelSetPosition(channel, 0));
    EXPECT_NEAR(peakOf(engine, channel, 8192), before, 0.001f);

    // A plug-in freed while still in the chain leaves the sound unchanged.
    ASSERT_NE(engine.channelSetDSP(host, plugin, channel, 1), 0u);
    host.freeDSP(plugin);
    ASSERT_TRUE(engine.channelSetPosition(channel, 0));
    EXPECT_NEAR(peakOf(engine, channel, 8192), before, 0.001f);
}

} // namespace
