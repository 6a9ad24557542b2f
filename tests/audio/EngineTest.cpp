// The engine's contract: handles, set-up, states, positions, and what the
// device really played (SDL's disk driver writes every sample it is fed).

#include "Fixtures.h"

#include "audio/Engine.h"
#include "audio/output/SdlOutput.h"
#include "support/NoNewThreads.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace audio;
using namespace audio::test;
using namespace std::chrono_literals;

using velmora::test::waitFor;

TEST(Engine, VersionAndHarmlessHandles) {
    EXPECT_EQ(Engine::getVersion() >> 16, 0x0204u);
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    char buffer[16];
    ChannelInfo info;
    for (Handle h : {Handle(0), Handle(12345)}) {
        EXPECT_FALSE(engine.channelPlay(h, false));
        EXPECT_EQ(engine.errorGetCode(), ErrorCode::BadHandle);
        EXPECT_FALSE(engine.channelStop(h));
        EXPECT_FALSE(engine.channelPause(h));
        EXPECT_EQ(engine.channelIsActive(h), ActiveState::Stopped);
        EXPECT_FALSE(engine.channelGetInfo(h, info));
        EXPECT_EQ(engine.channelGetLength(h), kBadPosition);
        EXPECT_EQ(engine.channelGetPosition(h), kBadPosition);
        EXPECT_FALSE(engine.channelSetPosition(h, 0));
        EXPECT_EQ(engine.channelGetData(h, buffer, sizeof buffer), kBadData);
        EXPECT_EQ(engine.channelGetLevel(h), kBadData);
        EXPECT_FALSE(engine.channelSetAttribute(h, Attribute::Volume, 1.0f));
        EXPECT_FALSE(engine.channelGetTags(h, TagType::MusicName).has_value());
        EXPECT_FALSE(engine.streamFree(h));
        EXPECT_FALSE(engine.musicFree(h));
        EXPECT_EQ(engine.tempoCreate(h, ChannelFlags::FxFreeSource), 0u);
    }
    EXPECT_EQ(engine.errorGetCode(), ErrorCode::BadHandle);
}

TEST(Engine, SetUpAndConfig) {
    Engine engine;
    // Before init nothing can be created: the float probe at start-up gives 0.
    EXPECT_EQ(engine.streamCreate(44100, 2, ChannelFlags::SampleFloat), 0u);
    EXPECT_EQ(engine.errorGetCode(), ErrorCode::Init);
    ASSERT_TRUE(engine.init(0, 44100));
    EXPECT_FALSE(engine.init(0, 44100));
    EXPECT_EQ(engine.errorGetCode(), ErrorCode::Already);
    const Handle probe = engine.streamCreate(44100, 2, ChannelFlags::SampleFloat);
    EXPECT_NE(probe, 0u);
    EXPECT_FALSE(engine.musicFree(probe)); // a stream is not a music
    EXPECT_TRUE(engine.streamFree(probe));
    EXPECT_FALSE(engine.streamFree(probe)); // stale now

    EXPECT_EQ(engine.getConfig(ConfigOption::Buffer), 500u);
    EXPECT_TRUE(engine.setConfig(ConfigOption::Buffer, 150));
    EXPECT_EQ(engine.getConfig(ConfigOption::Buffer), 150u);
    EXPECT_TRUE(engine.setConfig(ConfigOption::NetPlaylist, 1));
    EXPECT_TRUE(engine.setConfig(ConfigOption::NetPrebuf, 0));
    EXPECT_EQ(engine.getConfig(ConfigOption::NetPrebuf), 0u);
    EXPECT_TRUE(engine.setConfigPtr(ConfigOption::NetProxy, "user:pass@proxy:8080"));
    EXPECT_EQ(engine.getConfigPtr(ConfigOption::NetProxy).value_or(""), "user:pass@proxy:8080");
    EXPECT_TRUE(engine.setConfigPtr(ConfigOption::NetProxy, nullptr));
    EXPECT_FALSE(engine.getConfigPtr(ConfigOption::NetProxy).has_value());
    EXPECT_FALSE(engine.setConfig(audio::ConfigOption(12345), 1));
    EXPECT_EQ(engine.errorGetCode(), ErrorCode::IllType);
    EXPECT_TRUE(engine.setVolume(0.82f));
    EXPECT_FLOAT_EQ(engine.getVolume(), 0.82f);
    EXPECT_FALSE(engine.setVolume(1.5f));
    EXPECT_TRUE(engine.free());
    EXPECT_FALSE(engine.free());
}

// When the system gives no more threads, init fails with its error code
// and the engine stays usable: no exception leaves it.
TEST(Engine, InitWithoutAThreadToBeHadFailsCleanly) {
    if (!velmora::test::kCanForbidNewThreads) GTEST_SKIP() << "not under the address sanitizer";
    EXPECT_EXIT(
        {
            Engine engine;
            if (!velmora::test::forbidNewThreads()) std::_Exit(2);
            const bool failed = !engine.init(0, 44100);
            std::_Exit(failed && engine.errorGetCode() == audio::ErrorCode::Init &&
                               !engine.isInitialised()
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Engine, SeveralEnginesInOneProcess) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempDir dir;
    const std::string wav = dir.file("a.wav");
    writeWav(wav, 44100, 2, 44100, sine(440, 0.5, 44100));
    Engine a, b;
    ASSERT_TRUE(a.init(-1, 44100));
    ASSERT_TRUE(b.init(-1, 44100)); // shares the one dummy device
    const Handle ha = a.streamCreateFile(wav, 0, 0, {});
    const Handle hb = b.streamCreateFile(wav, 0, 0, {});
    ASSERT_NE(ha, 0u);
    ASSERT_NE(hb, 0u);
    EXPECT_TRUE(a.channelPlay(ha, false));
    EXPECT_TRUE(b.channelPlay(hb, false));
    EXPECT_EQ(a.channelIsActive(ha), ActiveState::Playing);
    EXPECT_EQ(b.channelIsActive(hb), ActiveState::Playing);
    EXPECT_TRUE(a.free());
    EXPECT_EQ(b.channelIsActive(hb), ActiveState::Playing);
    EXPECT_TRUE(b.free());
}

TEST(Engine, PlaybackKeepsTimeOnTheDummyDriver) {
    // Device blocks are whole milliseconds long to within 2 %, at every
    // usual rate, since the dummy and disk drivers sleep whole milliseconds.
    for (const std::uint32_t rate : {8000u, 11025u, 22050u, 32000u, 44100u, 48000u, 96000u}) {
        SCOPED_TRACE(rate);
        const std::uint32_t frames = deviceBlockFrames(rate);
        EXPECT_EQ(frames & (frames - 1), 0u); // a power of two
        const double ms = double(frames) * 1000.0 / rate;
        EXPECT_GE(ms, 10.0);
        EXPECT_LE(ms, 50.0);
        EXPECT_LT(ms / std::floor(ms), 1.02);
    }
    // And what is heard moves with the clock: a busy machine can only make
    // it slower (SDL's dummy driver does not catch up with a late wake-up;
    // 0.75 was seen with every core busy), never faster.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Engine engine;
    ASSERT_TRUE(engine.init(-1, 44100));
    const Handle h =
        engine.streamCreate(44100, 2, ChannelFlags::SampleFloat, [](float* out, std::size_t n) {
            std::fill(out, out + 2 * n, 0.1f);
            return n;
        });
    ASSERT_TRUE(engine.channelPlay(h, false));
    // Measured from the first block heard on, over two seconds of the wall
    // clock (the sleep is the measurement, not a wait for something).
    ASSERT_TRUE(waitFor([&] { return engine.channelGetPosition(h) > 0; }));
    const double from = engine.channelBytes2Seconds(h, engine.channelGetPosition(h));
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const double heard = engine.channelBytes2Seconds(h, engine.channelGetPosition(h)) - from;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(heard / wall, 1.02);
    EXPECT_GT(heard / wall, 0.6);
}

TEST(Engine, DiskDriverPlaysExactSamplesAndEnds) {
    TempDir dir;
    const std::string out = dir.file("played.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    const std::string wav = dir.file("ramp.wav");
    // A ramp of distinct 16-bit values, left and right differing.
    const std::uint64_t frames = 22050;
    writeWav(wav, 44100, 2, frames, [](std::uint64_t f, unsigned c) {
        return float((std::int64_t(f % 20000) - 10000) * (c ? -1 : 1)) / 32768.0f;
    });
    {
        Engine engine;
        ASSERT_TRUE(engine.init(-1, 44100));
        // The whole file fits the buffer: the undelayed disk driver consumes faster
        // than real time, so anything else would stall (and play gaps).
        ASSERT_TRUE(engine.setConfig(ConfigOption::Buffer, 1000));
        const Handle h = engine.streamCreateFile(wav, 0, 0, {});
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(engine.channelPlay(h, false));
        // It ends by itself and is seen as stopped.
        ASSERT_TRUE(waitFor([&] { return engine.channelIsActive(h) == ActiveState::Stopped; }));
        EXPECT_EQ(engine.channelGetPosition(h), frames * 4);
        engine.free();
    }
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::vector<float> played = readFloats(out);
    // Find the first played frame, then compare every frame.
    std::size_t start = 0;
    while (start < played.size() && played[start] == 0.0f)
        ++start;
    start &= ~std::size_t(1);
    ASSERT_GE(played.size(), start + frames * 2);
    // Sample 0 is -10000/32768 on the left, +10000/32768 on the right.
    for (std::uint64_t f = 0; f < frames; ++f) {
        const float left = float(std::int64_t(f % 20000) - 10000) / 32768.0f;
        ASSERT_FLOAT_EQ(played[start + f * 2], left) << "frame " << f;
        ASSERT_FLOAT_EQ(played[start + f * 2 + 1], -left) << "frame " << f;
    }
}

TEST(Engine, DiskDriverPlaysAMonoFileAtAnotherRate) {
    TempDir dir;
    const std::string out = dir.file("played.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    const std::string wav = dir.file("mono.wav");
    writeWav(wav, 22050, 1, 11025, sine(441.0, 0.5, 22050)); // 0.5 s
    {
        Engine engine;
        ASSERT_TRUE(engine.init(-1, 44100));
        ASSERT_TRUE(engine.setConfig(ConfigOption::Buffer, 1000));
        const Handle h = engine.streamCreateFile(wav, 0, 0, {});
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(engine.channelSetAttribute(h, Attribute::Pan, -1.0f)); // left only
        ASSERT_TRUE(engine.channelPlay(h, false));
        ASSERT_TRUE(waitFor([&] { return engine.channelIsActive(h) == ActiveState::Stopped; }));
        EXPECT_EQ(engine.channelGetPosition(h), 11025u * 2);
        engine.free();
    }
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::vector<float> played = readFloats(out);
    // Resampled to 44.1 kHz: twice the frames, the same 441 Hz, on the left.
    std::size_t first = played.size(), last = 0, crossings = 0;
    float right = 0, peak = 0;
    for (std::size_t i = 2; i + 1 < played.size(); i += 2) {
        right = std::max(right, std::fabs(played[i + 1]));
        peak = std::max(peak, std::fabs(played[i]));
        if (played[i - 2] < 0.0f && played[i] >= 0.0f) {
            first = std::min(first, i / 2);
            last = i / 2;
            ++crossings;
        }
    }
    ASSERT_GT(crossings, 100u);
    EXPECT_NEAR(double(crossings - 1) * 44100.0 / double(last - first), 441.0, 2.0);
    EXPECT_NEAR(double(last - first) / 44100.0, 0.5, 0.01);
    EXPECT_NEAR(peak, 0.5f, 0.02f);
    EXPECT_EQ(right, 0.0f);
}

TEST(Engine, SeekingLandsOnTheAskedByte) {
    TempDir dir;
    const std::string wav = dir.file("ramp.wav");
    writeWav(wav, 44100, 1, 44100, [](std::uint64_t f, unsigned) {
        return float(std::int64_t(f % 30000) - 15000) / 32768.0f;
    });
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    const Handle h = engine.streamCreateFile(wav, 0, 0, ChannelFlags::StreamDecode);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(engine.channelGetLength(h), 44100u * 2);
    for (std::uint64_t frame : {12345u, 100u, 44099u, 0u}) {
        ASSERT_TRUE(engine.channelSetPosition(h, frame * 2));
        EXPECT_EQ(engine.channelGetPosition(h), frame * 2);
        std::int16_t sample = 0;
        ASSERT_EQ(engine.channelGetData(h, &sample, 2), 2u);
        EXPECT_EQ(sample, std::int16_t(std::int64_t(frame % 30000) - 15000));
    }
    EXPECT_FALSE(engine.channelSetPosition(h, 44101u * 2));
    EXPECT_EQ(engine.errorGetCode(), ErrorCode::Position);
    EXPECT_DOUBLE_EQ(engine.channelBytes2Seconds(h, 44100), 0.5);
    EXPECT_EQ(engine.channelSeconds2Bytes(h, 0.5), 44100u);
}

// A program that ends through exit() while it plays (Qt's X11 platform does
// when the display goes away) runs the static destructors while SDL's device
// thread still calls the mixing callback: the table of shared devices must
// not be freed under it. An exit handler registered before the device opens
// runs after that table's destructor and holds the exit open for a few
// device blocks, so the callback surely runs in that time. In the sanitizer
// build a read of the freed table ends the child with an error report
// (valgrind reports it in a release build).
TEST(Engine, ExitWhilePlayingLeavesTheDeviceThreadNothingFreed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] { std::this_thread::sleep_for(300ms); });
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // Never destroyed: exit() does not unwind the stack either.
            static Engine* engine = new Engine;
            if (!engine->init(-1, 44100)) std::_Exit(3);
            const Handle h = engine->streamCreate(44100, 2, ChannelFlags::SampleFloat,
                                                  [](float* out, std::size_t n) {
                                                      std::fill(out, out + 2 * n, 0.1f);
                                                      return n;
                                                  });
            if (!engine->channelPlay(h, false)) std::_Exit(4);
            if (!waitFor([&] { return engine->channelGetPosition(h) > 0; })) std::_Exit(5);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
