// Recording through SDL's disk driver: the capture device reads a raw file of
// 32-bit floats at 44.1 kHz stereo, so what the recording hands out can be
// compared with what the file holds.

#include "RecordFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using audio::Engine;

TEST(Record, GivesBackTheCapturedFileInEitherSampleFormat) {
    enctest::TempDir dir;
    const std::vector<float> ref = enctest::music(0.5);
    useCaptureFile(dir, ref);
    for (const bool isFloat : {true, false}) {
        SCOPED_TRACE(isFloat ? "float" : "16-bit");
        Engine engine;
        ASSERT_TRUE(engine.recordInit(-1));
        ASSERT_TRUE(engine.recordGetInputName(0).has_value());
        std::mutex mutex;
        std::vector<float> got;
        const std::size_t wanted = ref.size();
        auto proc = [&](const void* data, std::uint32_t bytes) {
            std::lock_guard lock(mutex);
            if (isFloat) {
                const auto* f = static_cast<const float*>(data);
                got.insert(got.end(), f, f + bytes / 4);
            } else {
                const auto* s = static_cast<const std::int16_t*>(data);
                for (std::size_t i = 0; i < bytes / 2; ++i)
                    got.push_back(float(s[i]) / 32767.0f);
            }
            return got.size() < wanted;
        };
        const audio::Handle rec = engine.recordStart(
            44100, 2,
            audio::ChannelFlags::RecordPause |
                (isFloat ? audio::ChannelFlags::SampleFloat : audio::ChannelFlags::None),
            proc);
        ASSERT_NE(rec, 0u) << engine.errorGetCode();
        audio::ChannelInfo info;
        ASSERT_TRUE(engine.channelGetInfo(rec, info));
        EXPECT_EQ(info.freq, 44100u);
        EXPECT_EQ(info.chans, 2u);
        // Paused: nothing arrives until it is played (the pause of 50 ms is
        // part of what is tested: no data may come in it).
        EXPECT_EQ(engine.channelIsActive(rec), audio::ActiveState::Paused);
        std::this_thread::sleep_for(50ms);
        {
            std::lock_guard lock(mutex);
            EXPECT_TRUE(got.empty());
        }
        ASSERT_TRUE(engine.channelPlay(rec, false));
        ASSERT_TRUE(
            waitFor([&] { return engine.channelIsActive(rec) == audio::ActiveState::Stopped; }));
        {
            std::lock_guard lock(mutex);
            ASSERT_GE(got.size(), wanted);
            const float tolerance = isFloat ? 0.0f : 1.0f / 32767.0f;
            for (std::size_t i = 0; i < wanted; ++i)
                ASSERT_NEAR(got[i], ref[i], tolerance) << "sample " << i;
        }
        // The level meter sees the latest block (silence after the file's end).
        EXPECT_NE(engine.channelGetLevel(rec), audio::kBadData);
        EXPECT_TRUE(engine.streamFree(rec));
        EXPECT_EQ(engine.channelIsActive(rec), audio::ActiveState::Stopped);
        EXPECT_FALSE(engine.channelPlay(rec, false));
        EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::BadHandle);
    }
}

TEST(Record, WithoutProcedureTheDataIsReadFromTheChannel) {
    enctest::TempDir dir;
    const std::vector<float> ref = enctest::music(0.3);
    useCaptureFile(dir, ref);
    // Captured in real time: the channel keeps the latest two seconds, and an
    // unpaced driver fills them with the silence after the file's end while
    // this thread waits for the processor, so the file's start would be gone.
    struct RealTimeCapture {
        RealTimeCapture() { unsetenv("SDL_DISKAUDIODELAY"); }
        ~RealTimeCapture() { setenv("SDL_DISKAUDIODELAY", "0", 1); }
    } realTime;
    Engine engine;
    ASSERT_TRUE(engine.recordInit(-1));
    const audio::Handle rec = engine.recordStart(44100, 2, audio::ChannelFlags::SampleFloat);
    ASSERT_NE(rec, 0u);
    EXPECT_EQ(engine.channelIsActive(rec), audio::ActiveState::Playing);
    std::vector<float> got;
    std::vector<float> block(4096);
    ASSERT_TRUE(waitFor([&] {
        const std::uint32_t n = engine.channelGetData(rec, block.data(), 4096 * 4);
        if (n != audio::kBadData) got.insert(got.end(), block.begin(), block.begin() + n / 4);
        return got.size() >= 2048;
    }));
    // The start of the file is the start of what was kept (the ring holds
    // two seconds; the driver may have run ahead and dropped nothing yet).
    for (std::size_t i = 0; i < 2048; ++i)
        ASSERT_EQ(got[i], ref[i]) << i;
    ASSERT_TRUE(engine.channelPause(rec));
    EXPECT_EQ(engine.channelIsActive(rec), audio::ActiveState::Paused);
    EXPECT_FALSE(engine.channelPause(rec));
    ASSERT_TRUE(engine.channelStop(rec));
    EXPECT_EQ(engine.channelIsActive(rec), audio::ActiveState::Stopped);
    // recordFree ends the recording channel too.
    EXPECT_TRUE(engine.recordFree());
    EXPECT_FALSE(engine.channelPlay(rec, false));
    EXPECT_EQ(engine.recordStart(44100, 2, {}), 0u);
    EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::Init);
}

TEST(Record, InputVolumeScalesTheCaptureAndIsFollowedWhileRecording) {
    enctest::TempDir dir;
    const std::vector<float> ref = enctest::music(0.2);
    useCaptureFile(dir, ref);
    Engine engine;
    ASSERT_TRUE(engine.recordInit(-1));
    ASSERT_TRUE(engine.recordSetInput(0, audio::InputFlags::On, 0.5f));
    std::vector<float> got;
    std::mutex mutex;
    const audio::Handle rec = engine.recordStart(
        44100, 2, audio::ChannelFlags::SampleFloat | audio::ChannelFlags::RecordPause,
        [&](const void* d, std::uint32_t b) {
            std::lock_guard lock(mutex);
            const auto* f = static_cast<const float*>(d);
            got.insert(got.end(), f, f + b / 4);
            return got.size() < 4096;
        });
    ASSERT_NE(rec, 0u);
    // A change of the input's volume reaches the recording; -1 keeps it.
    ASSERT_TRUE(engine.recordSetInput(0, {}, 0.25f));
    ASSERT_TRUE(engine.recordSetInput(0, {}, -1.0f));
    float volume = 0;
    EXPECT_EQ(engine.recordGetInput(0, &volume), 25u);
    EXPECT_FLOAT_EQ(volume, 0.25f);
    ASSERT_TRUE(engine.channelPlay(rec, false));
    ASSERT_TRUE(
        waitFor([&] { return engine.channelIsActive(rec) == audio::ActiveState::Stopped; }));
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < 4096; ++i)
        ASSERT_FLOAT_EQ(got[i], ref[i] * 0.25f) << i;
}

} // namespace
