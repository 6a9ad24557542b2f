// The tempo stream (tempo, pitch, rate), sample data, the FFT and levels.

#include "Fixtures.h"

#include "audio/Engine.h"
#include "audio/output/NullOutput.h"

#include <gtest/gtest.h>

#include <memory>

using namespace audio;
using namespace audio::test;

namespace {

// Decodes a channel to the end as float frames.
std::vector<float> decodeAll(Engine& engine, Handle h) {
    std::vector<float> all;
    std::vector<float> block(8192);
    for (;;) {
        const std::uint32_t got =
            engine.channelGetData(h, block.data(), std::uint32_t(block.size() * sizeof(float)));
        if (got == kBadData || got == 0) break;
        all.insert(all.end(), block.begin(), block.begin() + got / sizeof(float));
    }
    return all;
}

// Frequency of a mono signal from its rising zero crossings.
double frequency(const std::vector<float>& mono, std::uint32_t rate) {
    int crossings = 0;
    std::size_t first = 0, last = 0;
    for (std::size_t i = 1; i < mono.size(); ++i) {
        if (mono[i - 1] < 0.0f && mono[i] >= 0.0f) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return double(crossings - 1) * rate / double(last - first);
}

class Tempo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.init(0, 44100));
        path = dir.file("sine.wav");
        writeWav(path, 44100, 1, 44100 * 10, sine(441.0, 0.5, 44100));
    }
    Handle open(float tempo, float pitch, float freq) {
        const Handle source = engine.streamCreateFile(
            path, 0, 0, ChannelFlags::StreamDecode | ChannelFlags::SampleFloat);
        const Handle h =
            engine.tempoCreate(source, ChannelFlags::FxFreeSource | ChannelFlags::StreamDecode);
        EXPECT_NE(h, 0u);
        engine.channelSetAttribute(h, Attribute::Tempo, tempo);
        engine.channelSetAttribute(h, Attribute::TempoPitch, pitch);
        if (freq > 0) engine.channelSetAttribute(h, Attribute::TempoFreq, freq);
        return h;
    }
    TempDir dir;
    std::string path;
    Engine engine;
};

TEST_F(Tempo, TempoChangesLengthNotPitch) {
    const Handle h = open(30.0f, 0.0f, 0.0f);
    // Length and positions are those of the source.
    EXPECT_EQ(engine.channelGetLength(h), 44100u * 10 * 4);
    const std::vector<float> out = decodeAll(engine, h);
    EXPECT_NEAR(double(out.size()) / 44100.0, 10.0 / 1.3, 0.1);
    EXPECT_NEAR(frequency(out, 44100), 441.0, 5.0);
    EXPECT_GE(engine.channelGetPosition(h), 44100u * 10 * 4 - 44100);
}

TEST_F(Tempo, PitchTwelveDoublesFrequency) {
    const Handle h = open(0.0f, 12.0f, 0.0f);
    const std::vector<float> out = decodeAll(engine, h);
    EXPECT_NEAR(double(out.size()) / 44100.0, 10.0, 0.1);
    EXPECT_NEAR(frequency(out, 44100), 882.0, 8.0);
}

TEST_F(Tempo, RateChangesSpeedAndPitchTogether) {
    const Handle h = open(0.0f, 0.0f, 44100.0f * 1.25f);
    float freq = 0;
    ASSERT_TRUE(engine.channelGetAttribute(h, Attribute::TempoFreq, freq));
    EXPECT_FLOAT_EQ(freq, 55125.0f);
    ChannelInfo info;
    ASSERT_TRUE(engine.channelGetInfo(h, info));
    EXPECT_EQ(info.freq, 44100u); // the native rate stays the source's
    const std::vector<float> out = decodeAll(engine, h);
    EXPECT_NEAR(double(out.size()) / 44100.0, 8.0, 0.1);
    EXPECT_NEAR(frequency(out, 44100), 441.0 * 1.25, 6.0);
}

TEST_F(Tempo, NeutralSettingsAreSampleExactAndSeekable) {
    const Handle h = open(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(engine.channelSetPosition(h, 44100u * 4 * 3));
    EXPECT_EQ(engine.channelGetPosition(h), 44100u * 4 * 3);
    const std::vector<float> out = decodeAll(engine, h);
    EXPECT_EQ(out.size(), 44100u * 7);
    // Switching tempo on and off mid-way loses nothing: the total stays 10 s.
    const Handle g = open(0.0f, 0.0f, 0.0f);
    std::vector<float> block(44100);
    ASSERT_EQ(engine.channelGetData(g, block.data(), 44100 * 4), 44100u * 4);
    engine.channelSetAttribute(g, Attribute::Tempo, 20.0f);
    ASSERT_EQ(engine.channelGetData(g, block.data(), 44100 * 4), 44100u * 4);
    engine.channelSetAttribute(g, Attribute::Tempo, 0.0f);
    const std::vector<float> rest = decodeAll(engine, g);
    const double seconds = 2.0 + double(rest.size()) / 44100.0;
    EXPECT_NEAR(seconds, 10.0 - 1.0 * 0.2 / 1.0, 0.25);
    // Attributes a plain stream does not have.
    const Handle plain = engine.streamCreateFile(path, 0, 0, ChannelFlags::StreamDecode);
    EXPECT_FALSE(engine.channelSetAttribute(plain, Attribute::Tempo, 10.0f));
    EXPECT_EQ(engine.errorGetCode(), ErrorCode::IllType);
    // A source can only be wrapped once; freeing the tempo stream frees it.
    const Handle source = engine.streamCreateFile(path, 0, 0, ChannelFlags::StreamDecode);
    const Handle t = engine.tempoCreate(source, ChannelFlags::FxFreeSource);
    EXPECT_EQ(engine.tempoCreate(source, {}), 0u);
    EXPECT_TRUE(engine.streamFree(t));
    EXPECT_FALSE(engine.streamFree(source));
}

// A stereo ramp whose every frame is distinct: frame f holds
// (f % 20000 - 10000) / 32768 on the left and its negation on the right
// (exact in 16-bit and in float).
float rampAt(std::uint64_t frame) {
    return float(std::int64_t(frame % 20000) - 10000) / 32768.0f;
}

class TempoRamp : public ::testing::Test {
protected:
    static constexpr std::uint64_t kFrames = 44100 * 6;
    void SetUp() override {
        path = dir.file("ramp.wav");
        writeWav(path, 44100, 2, kFrames,
                 [](std::uint64_t f, unsigned c) { return c ? -rampAt(f) : rampAt(f); });
    }
    Handle open(Engine& engine, ChannelFlags flags) {
        const Handle source = engine.streamCreateFile(
            path, 0, 0, ChannelFlags::StreamDecode | ChannelFlags::SampleFloat);
        const Handle h = engine.tempoCreate(source, ChannelFlags::FxFreeSource |
                                                        ChannelFlags::SampleFloat | flags);
        EXPECT_NE(h, 0u);
        return h;
    }
    // Reads exactly `frames` stereo frames from a decoding channel.
    static std::vector<float> readFrames(Engine& engine, Handle h, std::size_t frames) {
        std::vector<float> out(frames * 2);
        std::size_t done = 0;
        while (done < frames) {
            const std::uint32_t got = engine.channelGetData(
                h, out.data() + done * 2, std::uint32_t((frames - done) * 2 * sizeof(float)));
            if (got == kBadData || got == 0) break;
            done += got / (2 * sizeof(float));
        }
        out.resize(done * 2);
        return out;
    }
    // How many frames at the end of `out` are the ramp's last frames, in order.
    static std::size_t rampTail(const std::vector<float>& out) {
        const std::size_t n = out.size() / 2;
        std::size_t k = 0;
        while (k < n && out[(n - 1 - k) * 2] == rampAt(kFrames - 1 - k) &&
               out[(n - 1 - k) * 2 + 1] == -rampAt(kFrames - 1 - k))
            ++k;
        return k;
    }
    static ::testing::AssertionResult isRamp(const std::vector<float>& out, std::uint64_t first) {
        for (std::size_t i = 0; i < out.size() / 2; ++i) {
            if (out[i * 2] != rampAt(first + i) || out[i * 2 + 1] != -rampAt(first + i))
                return ::testing::AssertionFailure() << "frame " << first + i << " differs";
        }
        return ::testing::AssertionSuccess();
    }
    TempDir dir;
    std::string path;
};

// At neutral settings what is heard is the decoder's output to the bit, and
// seeks land on the frame, on an output the test pulls by hand.
TEST_F(TempoRamp, NeutralPlaybackIsBitIdenticalAndSeeksExactly) {
    Engine engine;
    auto null = std::make_unique<NullOutput>(512);
    NullOutput* output = null.get();
    ASSERT_TRUE(engine.initWithOutput(std::move(null), 44100));
    const Handle h = open(engine, ChannelFlags::None);
    ASSERT_TRUE(engine.channelPlay(h, false));
    EXPECT_TRUE(isRamp(output->pull(30000), 0));
    EXPECT_EQ(engine.channelGetPosition(h), 30000u * 8);
    ASSERT_TRUE(engine.channelSetPosition(h, 100000u * 8));
    EXPECT_EQ(engine.channelGetPosition(h), 100000u * 8);
    EXPECT_TRUE(isRamp(output->pull(20000), 100000));
    // To the end: the last frame is the file's last, then the channel stops
    // at its length.
    ASSERT_TRUE(engine.channelSetPosition(h, (kFrames - 300) * 8));
    const std::vector<float> tail = output->pull(1000);
    EXPECT_TRUE(isRamp(std::vector<float>(tail.begin(), tail.begin() + 600), kFrames - 300));
    EXPECT_EQ(tail[300 * 2], 0.0f);
    EXPECT_EQ(engine.channelIsActive(h), ActiveState::Stopped);
    EXPECT_EQ(engine.channelGetPosition(h), kFrames * 8);
}

// Tempo on mid-stream and back off: the neutral parts are the ramp itself,
// the part at +25 % has the length its input calls for (what SoundTouch
// still held when tempo went back to 0 is played, not dropped), and the
// plain part goes on from the frame after the last one SoundTouch took.
TEST_F(TempoRamp, SwitchingTempoOnAndOffLosesAndDoublesNothing) {
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    const Handle h = open(engine, ChannelFlags::StreamDecode);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(engine.channelSetPosition(h, 0));
        const std::vector<float> head = readFrames(engine, h, 44100);
        ASSERT_TRUE(isRamp(head, 0));
        ASSERT_TRUE(engine.channelSetAttribute(h, Attribute::Tempo, 25.0f));
        std::vector<float> after = readFrames(engine, h, 30000);
        ASSERT_EQ(after.size(), 30000u * 2);
        ASSERT_TRUE(engine.channelSetAttribute(h, Attribute::Tempo, 0.0f));
        auto append = [&](std::size_t frames) {
            const std::vector<float> more = readFrames(engine, h, frames);
            after.insert(after.end(), more.begin(), more.end());
        };
        if (round == 1) {
            // Back on while SoundTouch still drains, then off again.
            append(100);
            ASSERT_TRUE(engine.channelSetAttribute(h, Attribute::Tempo, 25.0f));
            append(20000);
            ASSERT_TRUE(engine.channelSetAttribute(h, Attribute::Tempo, 0.0f));
        }
        append(kFrames);
        const std::size_t plain = rampTail(after);
        ASSERT_GT(plain, 44100u * 2);
        // Frames the tempo parts stood for, and the frames they gave.
        const std::uint64_t taken = kFrames - plain - 44100;
        const std::size_t given = after.size() / 2 - plain;
        EXPECT_NEAR(double(given), double(taken) / 1.25, 2.0);
        // Positions are exact again once the drain is over.
        EXPECT_EQ(engine.channelGetPosition(h), kFrames * 8);
    }
}

// A seek while SoundTouch runs lands on the frame, and the rest has the
// length its input calls for; back at neutral a seek lands on the sample.
TEST_F(TempoRamp, SeekLandsExactlyInEitherMode) {
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    const Handle h = open(engine, ChannelFlags::StreamDecode);
    ASSERT_TRUE(engine.channelSetAttribute(h, Attribute::Tempo, -20.0f));
    ASSERT_EQ(readFrames(engine, h, 10000).size(), 10000u * 2);
    ASSERT_TRUE(engine.channelSetPosition(h, 200000u * 8));
    EXPECT_EQ(engine.channelGetPosition(h), 200000u * 8);
    const std::vector<float> slow = readFrames(engine, h, kFrames * 2);
    EXPECT_NEAR(double(slow.size() / 2), double(kFrames - 200000) / 0.8, 1.0);
    EXPECT_EQ(engine.channelGetPosition(h), kFrames * 8);

    ASSERT_TRUE(engine.channelSetAttribute(h, Attribute::Tempo, 0.0f));
    ASSERT_TRUE(engine.channelSetPosition(h, 123457u * 8));
    EXPECT_EQ(engine.channelGetPosition(h), 123457u * 8);
    EXPECT_TRUE(isRamp(readFrames(engine, h, 5000), 123457));
    EXPECT_EQ(engine.channelGetPosition(h), 128457u * 8);
}

TEST(Effects, ChainOnAChannelChangesItsSound) {
    TempDir dir;
    const std::string path = dir.file("sine.wav");
    writeWav(path, 44100, 1, 44100 * 2, sine(1000.0, 0.1, 44100));
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    const Handle source =
        engine.streamCreateFile(path, 0, 0, ChannelFlags::StreamDecode | ChannelFlags::SampleFloat);
    const Handle h =
        engine.tempoCreate(source, ChannelFlags::FxFreeSource | ChannelFlags::StreamDecode);
    auto peak = [&] {
        std::vector<float> block(4410);
        engine.channelGetData(h, block.data(), 4410 * 4); // settle
        engine.channelGetData(h, block.data(), 4410 * 4);
        float p = 0;
        for (float v : block)
            p = std::max(p, std::fabs(v));
        return p;
    };
    EXPECT_NEAR(peak(), 0.1f, 0.005f);
    const Handle eq = engine.channelSetFX(h, effects::EffectType::PeakEq, 0);
    ASSERT_NE(eq, 0u);
    effects::PeakEqParameters band;
    band.fBandwidth = 2.5f;
    band.fCenter = 1000.0f;
    band.fGain = 12.0f;
    ASSERT_TRUE(engine.fxSetParameters(eq, band));
    effects::Parameters back = effects::PeakEqParameters{};
    ASSERT_TRUE(engine.fxGetParameters(eq, back));
    EXPECT_FLOAT_EQ(std::get<effects::PeakEqParameters>(back).fGain, 12.0f);
    EXPECT_NEAR(peak(), 0.1f * 3.98f, 0.04f);                              // +12 dB
    EXPECT_NE(engine.channelSetFX(h, effects::EffectType::PeakEq, 0), eq); // a second one
    EXPECT_EQ(engine.channelSetFX(h, audio::effects::EffectType(0x12345), 0), 0u);
    EXPECT_TRUE(engine.channelRemoveFX(h, eq));
    EXPECT_FALSE(engine.fxSetParameters(eq, band));
    EXPECT_EQ(engine.errorGetCode(), ErrorCode::BadHandle);
    EXPECT_TRUE(engine.streamFree(h));
}

// On an output the test pulls: what is heard when the data is read is exactly
// the first 0.8 s, however busy the machine.
TEST(Data, FftLevelsAndSamplesOfWhatIsPlaying) {
    TempDir dir;
    const std::string path = dir.file("full.wav");
    writeWav(path, 44100, 2, 44100 * 3, sine(1000.0, 1.0, 44100));
    Engine engine;
    auto null = std::make_unique<NullOutput>();
    NullOutput* output = null.get();
    ASSERT_TRUE(engine.initWithOutput(std::move(null), 44100));
    const Handle source = engine.streamCreateFile(path, 0, 0, ChannelFlags::StreamDecode);
    const Handle h = engine.tempoCreate(source, ChannelFlags::FxFreeSource);
    ASSERT_TRUE(engine.channelPlay(h, false));
    ASSERT_EQ(output->pull(44100 * 4 / 5).size(), 44100u * 4 / 5 * 2);
    EXPECT_EQ(engine.channelGetPosition(h), 44100u * 4 / 5 * 4);

    float fft[512] = {};
    ASSERT_NE(engine.channelGetData(h, fft, DataRequest::Fft1024), kBadData);
    const int peak = int(std::max_element(fft, fft + 512) - fft);
    EXPECT_EQ(peak, 23); // 1000 Hz * 1024 / 44100 = 23.2
    EXPECT_GT(fft[23], 0.5f);
    EXPECT_LT(fft[100], 0.01f);

    const std::uint32_t level = engine.channelGetLevel(h);
    EXPECT_GT(level & 0xFFFF, 32000u);
    EXPECT_GT(level >> 16, 32000u);

    std::int16_t samples[1024] = {};
    ASSERT_EQ(engine.channelGetData(h, samples, 2048), 2048u);
    const int loudest = *std::max_element(samples, samples + 1024);
    EXPECT_GT(loudest, 32000);

    // Paused: the level is 0, the data still there; stopped: no data.
    ASSERT_TRUE(engine.channelPause(h));
    EXPECT_EQ(engine.channelGetLevel(h), 0u);
    EXPECT_EQ(engine.channelGetData(h, samples, 2048), 2048u);
    ASSERT_TRUE(engine.channelStop(h));
    EXPECT_EQ(engine.channelGetData(h, samples, 2048), kBadData);
    EXPECT_GE(engine.getCPU(), 0.0f);
}

} // namespace
