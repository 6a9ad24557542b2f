// A LADSPA plug-in set on a decoding channel with channelSetDSP changes the
// channel's sound; once freed or removed the sound passes unchanged.

#include "RecordFixture.h"
#include "audio/encode/WavWriter.h"
#include "audio/ladspa/LadspaHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    const std::string path = (dir.path() / "tone.wav").string();
    ASSERT_TRUE(enc::writeWavFile(path, f, enc::SampleType::Float32, tone.data(), tone.size() * 4));

    audio::ladspa::Host host;
    audio::Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    const audio::Handle channel = engine.streamCreateFile(
        path, 0, 0, audio::ChannelFlags::StreamDecode | audio::ChannelFlags::SampleFloat);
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

// The dynamic amplifier's delay is in bytes of the channel's own data: the
// same byte count is half the time on a float channel that it is on a
// 16-bit one (stereo: 4 against 8 bytes a frame).
TEST(Dsp, AmplifierDelayIsReadInTheChannelsByteFormat) {
    enctest::TempDir dir;
    // A loud burst (over the target) for 0.2 s, then a soft tone.
    std::vector<float> sound(44100 * 2 * 2);
    for (std::size_t i = 0; i < sound.size() / 2; ++i) {
        const float amplitude = i < 44100 / 5 ? 0.99f : 0.05f;
        const float v = amplitude * float(std::sin(2 * 3.14159265 * 1000 * double(i) / 44100));
        sound[i * 2] = sound[i * 2 + 1] = v;
    }
    enc::WaveFormat f;
    f.tag = enc::WAVE_FORMAT_IEEE_FLOAT;
    f.bits = 32;
    const std::string path = (dir.path() / "burst.wav").string();
    ASSERT_TRUE(
        enc::writeWavFile(path, f, enc::SampleType::Float32, sound.data(), sound.size() * 4));
    audio::Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    // Peak of the soft tone 0.2 s after the burst, with a delay of 88200
    // bytes: 0.25 s of float stereo, 0.5 s of 16-bit stereo, counted from
    // the burst's first block (the gain it set holds the rest of it under
    // the target).
    auto peakAfterBurst = [&](audio::ChannelFlags flags) {
        const audio::Handle h =
            engine.streamCreateFile(path, 0, 0, audio::ChannelFlags::StreamDecode | flags);
        const audio::Handle fx = engine.channelSetFX(h, audio::effects::EffectType::Damp, 0);
        audio::effects::DampParameters d;
        d.fTarget = 30000;
        d.fQuiet = 800;
        d.fRate = 0.02f;
        d.fGain = 1;
        d.fDelay = 88200;
        EXPECT_TRUE(engine.fxSetParameters(fx, d));
        const bool isFloat = any(flags & audio::ChannelFlags::SampleFloat);
        const std::size_t frames = 44100 / 5 + 44100 / 5;
        std::vector<char> skip(frames * (isFloat ? 8 : 4));
        EXPECT_EQ(engine.channelGetData(h, skip.data(), std::uint32_t(skip.size())), skip.size());
        std::vector<float> window(441 * 2);
        std::vector<std::int16_t> window16(441 * 2);
        EXPECT_NE(isFloat ? engine.channelGetData(h, window.data(), 441 * 8)
                          : engine.channelGetData(h, window16.data(), 441 * 4),
                  audio::kBadData);
        float peak = 0;
        for (std::size_t i = 0; i < window.size(); ++i)
            peak =
                std::max(peak, isFloat ? std::fabs(window[i]) : std::fabs(window16[i] / 32767.0f));
        engine.streamFree(h);
        return peak;
    };
    const float floatPeak = peakAfterBurst(audio::ChannelFlags::SampleFloat);
    const float intPeak = peakAfterBurst(audio::ChannelFlags::None);
    // 16-bit: still held at the gain the burst left (about 0.92).
    EXPECT_NEAR(intPeak, 0.05f * 0.92f, 0.005f);
    // Float: the hold has ended and the gain is rising.
    EXPECT_GT(floatPeak, 0.05f * 1.1f);
}

} // namespace
