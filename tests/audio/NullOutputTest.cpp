// The engine on an output the test pulls by hand (NullOutput): playback moves
// only when the test asks for frames, so positions, pauses, the end of a
// track and what was heard are exact on every run. Also: the output runs
// only while something plays (and SDL's device is paused meanwhile, yet a
// play after it is heard from its first sample), and reading the visual's
// data allocates nothing once its buffers are there.

#include "Fixtures.h"

#include "audio/Engine.h"
#include "audio/output/NullOutput.h"
#include "support/Wait.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

using namespace audio;
using namespace audio::test;
using velmora::test::waitFor;

// Allocations made by the thread that counts (operator new of the whole test
// program, counting only where a test asked for it).
namespace {
thread_local bool countAllocations = false;
thread_local std::size_t allocations = 0;
} // namespace

// Every form of the global operators is replaced, so whatever a library
// allocates and frees goes through malloc and free alike (a form left out
// would pair another allocator's block with free). The compiler cannot see
// that pairing through the replaced operators.
namespace {
void* countedAlloc(std::size_t size, std::size_t align = alignof(std::max_align_t)) {
    if (countAllocations) ++allocations;
    void* p = nullptr;
    if (align <= alignof(std::max_align_t)) {
        p = std::malloc(size ? size : 1);
    } else if (::posix_memalign(&p, align, size ? size : 1) != 0) {
        p = nullptr;
    }
    if (!p) throw std::bad_alloc();
    return p;
}
void* countedAllocNoThrow(std::size_t size,
                          std::size_t align = alignof(std::max_align_t)) noexcept {
    try {
        return countedAlloc(size, align);
    } catch (...) {
        return nullptr;
    }
}
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    return countedAlloc(size);
}
void* operator new[](std::size_t size) {
    return countedAlloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocNoThrow(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return countedAlloc(size, std::size_t(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return countedAlloc(size, std::size_t(align));
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return countedAllocNoThrow(size, std::size_t(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return countedAllocNoThrow(size, std::size_t(align));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// A ramp whose every frame is distinct: frame f holds (f % 20000 - 10000) / 32768
// on the left and its negation on the right.
float rampAt(std::uint64_t frame) {
    return float(std::int64_t(frame % 20000) - 10000) / 32768.0f;
}

class PulledEngine : public ::testing::Test {
protected:
    void SetUp() override {
        auto null = std::make_unique<NullOutput>(512);
        output = null.get();
        ASSERT_TRUE(engine.initWithOutput(std::move(null), 44100));
    }

    std::string ramp(const std::string& name, std::uint64_t frames) {
        const std::string path = dir.file(name);
        writeWav(path, 44100, 2, frames,
                 [](std::uint64_t f, unsigned c) { return c ? -rampAt(f) : rampAt(f); });
        return path;
    }

    // Pulls `frames` frames and checks that they are the ramp from `first` on.
    void expectRamp(std::uint64_t first, std::size_t frames) {
        const std::vector<float> heard = output->pull(frames);
        ASSERT_EQ(heard.size(), frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            ASSERT_FLOAT_EQ(heard[i * 2], rampAt(first + i)) << "frame " << first + i;
            ASSERT_FLOAT_EQ(heard[i * 2 + 1], -rampAt(first + i)) << "frame " << first + i;
        }
    }

    TempDir dir;
    Engine engine;
    NullOutput* output = nullptr;
};

TEST_F(PulledEngine, PlaysExactlyWhatIsPulledPausesResumesStopsAndEnds) {
    const std::uint64_t frames = 44100 * 3;
    const Handle h = engine.streamCreateFile(ramp("a.wav", frames), 0, 0, ChannelFlags::None);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(engine.channelIsActive(h), ActiveState::Stopped);
    EXPECT_FALSE(engine.channelPause(h));
    EXPECT_EQ(engine.errorGetCode(), ErrorCode::NoPlay);

    ASSERT_TRUE(engine.channelPlay(h, false));
    EXPECT_EQ(engine.channelGetPosition(h), 0u) << "nothing is heard before it is pulled";
    expectRamp(0, 4410);
    EXPECT_EQ(engine.channelGetPosition(h), 4410u * 4);

    // A pause holds the position however much is pulled meanwhile (silence).
    ASSERT_TRUE(engine.channelPause(h));
    EXPECT_EQ(engine.channelIsActive(h), ActiveState::Paused);
    const std::vector<float> silence = output->pull(4410);
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(engine.channelGetPosition(h), 4410u * 4);
    ASSERT_TRUE(engine.channelPlay(h, false)); // resumes where it was
    EXPECT_EQ(engine.channelIsActive(h), ActiveState::Playing);
    expectRamp(4410, 1000);

    // Stop keeps what was heard; a play goes on from there, a restart from 0.
    ASSERT_TRUE(engine.channelStop(h));
    EXPECT_EQ(engine.channelIsActive(h), ActiveState::Stopped);
    EXPECT_EQ(engine.channelGetPosition(h), 5410u * 4);
    ASSERT_TRUE(engine.channelPlay(h, false));
    expectRamp(5410, 100);
    ASSERT_TRUE(engine.channelSetPosition(h, 44100 * 4));
    expectRamp(44100, 100);
    ASSERT_TRUE(engine.channelPlay(h, true));
    EXPECT_EQ(engine.channelGetPosition(h), 0u);
    expectRamp(0, 100);

    // Pulling past the end plays the rest and ends the channel, at its length.
    ASSERT_TRUE(engine.channelSetPosition(h, (frames - 300) * 4));
    const std::vector<float> tail = output->pull(1000);
    EXPECT_FLOAT_EQ(tail[299 * 2], rampAt(frames - 1));
    EXPECT_FLOAT_EQ(tail[300 * 2], 0.0f);
    EXPECT_EQ(engine.channelIsActive(h), ActiveState::Stopped);
    EXPECT_EQ(engine.channelGetPosition(h), frames * 4);

    // A decoding channel cannot be played.
    const Handle d = engine.streamCreateFile(ramp("d.wav", 100), 0, 0, ChannelFlags::StreamDecode);
    EXPECT_FALSE(engine.channelPlay(d, false));
    EXPECT_EQ(engine.errorGetCode(), ErrorCode::Decode);
}

TEST_F(PulledEngine, TheOutputRunsOnlyWhileSomethingPlays) {
    const Handle h = engine.streamCreateFile(ramp("a.wav", 44100), 0, 0, ChannelFlags::None);
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(output->active()) << "opened idle";

    // Play switches it on at once, before the update thread looks.
    ASSERT_TRUE(engine.channelPlay(h, false));
    EXPECT_TRUE(output->active());
    expectRamp(0, 2000);
    // A pause lets the update thread switch it off; resuming switches it on.
    ASSERT_TRUE(engine.channelPause(h));
    EXPECT_TRUE(waitFor([&] { return !output->active(); }));
    ASSERT_TRUE(engine.channelPlay(h, false));
    EXPECT_TRUE(output->active());
    expectRamp(2000, 2000);
    // Seeks while playing never switch it off.
    const std::uint64_t switchedOn = output->activations();
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(engine.channelSetPosition(h, std::uint64_t(i) * 400));
    EXPECT_TRUE(output->active());
    EXPECT_EQ(output->activations(), switchedOn);
    // The end of the channel switches it off; a play after that is heard from
    // its first frame.
    ASSERT_TRUE(engine.channelSetPosition(h, (44100 - 100) * 4));
    output->pull(1000);
    EXPECT_EQ(engine.channelIsActive(h), ActiveState::Stopped);
    EXPECT_TRUE(waitFor([&] { return !output->active(); }));
    const Handle next = engine.streamCreateFile(ramp("b.wav", 44100), 0, 0, ChannelFlags::None);
    ASSERT_TRUE(engine.channelPlay(next, false));
    EXPECT_TRUE(output->active());
    expectRamp(0, 4096);
    // Freeing the engine closes the output.
    EXPECT_TRUE(engine.free());
    EXPECT_FALSE(output->isOpen());
}

TEST_F(PulledEngine, ReadingWhatIsHeardAllocatesNothing) {
    const Handle h = engine.streamCreateFile(ramp("a.wav", 44100 * 2), 0, 0, ChannelFlags::None);
    ASSERT_TRUE(engine.channelPlay(h, false));
    output->pull(8192);
    std::vector<float> fft(512);
    std::vector<std::int16_t> wave(1024);
    std::vector<float> floatWave(1024);
    auto readAll = [&] {
        ASSERT_NE(engine.channelGetData(h, fft.data(), bits(DataRequest::Fft1024)), kBadData);
        ASSERT_EQ(engine.channelGetData(h, wave.data(), 2048), 2048u);
    };
    readAll(); // the channel's buffers grow here, once
    allocations = 0;
    countAllocations = true;
    for (int frame = 0; frame < 30; ++frame)
        readAll();
    countAllocations = false;
    EXPECT_EQ(allocations, 0u);
    // What is handed out is what is heard now: the ramp from frame 8192 on.
    ASSERT_EQ(engine.channelGetData(h, wave.data(), 2048), 2048u);
    EXPECT_EQ(wave[0], std::int16_t(std::lrintf(rampAt(8192) * 32767.0f)));
    EXPECT_EQ(wave[1], std::int16_t(std::lrintf(-rampAt(8192) * 32767.0f)));
    EXPECT_EQ(wave[1022], std::int16_t(std::lrintf(rampAt(8192 + 511) * 32767.0f)));
}

// The state of the one device SDL's disk driver has open.
SDL_AudioStatus openDeviceStatus() {
    for (SDL_AudioDeviceID id = 1; id < 32; ++id) {
        const SDL_AudioStatus status = SDL_GetAudioDeviceStatus(id);
        if (status != SDL_AUDIO_STOPPED) return status;
    }
    return SDL_AUDIO_STOPPED;
}

// Both plays of `frames` ramp frames are in the disk driver's file, each whole
// from its first frame, with silence between them.
void expectRampsPlayed(const std::string& file, std::uint64_t frames, int plays) {
    const std::vector<float> played = readFloats(file);
    std::size_t at = 0;
    for (int play = 0; play < plays; ++play) {
        SCOPED_TRACE(play);
        while (at < played.size() && played[at] == 0.0f)
            ++at;
        at &= ~std::size_t(1);
        ASSERT_GE(played.size(), at + frames * 2);
        for (std::uint64_t f = 0; f < frames; ++f) {
            ASSERT_FLOAT_EQ(played[at + f * 2], rampAt(f)) << "frame " << f;
            ASSERT_FLOAT_EQ(played[at + f * 2 + 1], -rampAt(f)) << "frame " << f;
        }
        at += frames * 2;
    }
}

TEST(SdlDevice, PausedWhileIdleClosedAfterAWhileAndAPlayAfterEitherIsHeardFromItsStart) {
    TempDir dir;
    const std::string out = dir.file("played.raw");
    // The driver paced in real time (a paused device still writes silence).
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");
    const std::string wav = dir.file("ramp.wav");
    const std::uint64_t frames = 4410; // 0.1 s
    writeWav(wav, 44100, 2, frames,
             [](std::uint64_t f, unsigned c) { return c ? -rampAt(f) : rampAt(f); });
    {
        Engine engine;
        ASSERT_TRUE(engine.init(-1, 44100));
        EXPECT_EQ(openDeviceStatus(), SDL_AUDIO_PAUSED) << "nothing plays yet";
        auto playOnce = [&] {
            const Handle h = engine.streamCreateFile(wav, 0, 0, ChannelFlags::None);
            ASSERT_TRUE(engine.channelPlay(h, false));
            EXPECT_EQ(openDeviceStatus(), SDL_AUDIO_PLAYING);
            ASSERT_TRUE(waitFor([&] { return engine.channelIsActive(h) == ActiveState::Stopped; }));
            EXPECT_TRUE(engine.streamFree(h));
        };
        // Paused between two plays.
        playOnce();
        EXPECT_TRUE(waitFor([&] { return openDeviceStatus() == SDL_AUDIO_PAUSED; }));
        playOnce();
        // After a while of nothing the device is closed (its thread ends),
        // which lets the driver finish its file.
        EXPECT_TRUE(waitFor([&] { return openDeviceStatus() == SDL_AUDIO_STOPPED; }));
        expectRampsPlayed(out, frames, 2);
        // A play opens it again (the disk driver starts a new file).
        playOnce();
        engine.free();
    }
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    expectRampsPlayed(out, frames, 1);
}

} // namespace
