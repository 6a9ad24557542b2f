// Sample-accurate seeking in compressed formats, and the engine called from
// several threads while it plays.

#include "Fixtures.h"

#include "audio/DecoderChain.h"
#include "audio/Engine.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace audio;
using namespace audio::test;
using namespace std::chrono_literals;
using velmora::test::waitFor;

namespace {

// Keeps asking until the wanted frames are in, because one call may hand out fewer bytes than
// asked for. The end of the data or an error stops the loop early, so a short result is how a
// caller learns of either. The channel must deliver 32-bit floats, since all sizes are counted in
// them.
std::vector<float> readFrames(Engine& engine, Handle h, std::size_t frames, unsigned chans) {
    std::vector<float> out(frames * chans);
    std::size_t done = 0;
    while (done < frames) {
        const std::uint32_t got = engine.channelGetData(
            h, out.data() + done * chans, std::uint32_t((frames - done) * chans * sizeof(float)));
        if (got == kBadData || got == 0) break;
        done += got / (chans * sizeof(float));
    }
    // Cuts off the zeros of the part never filled, which would otherwise pass for decoded silence.
    out.resize(done * chans);
    return out;
}

TEST(Seeking, CompressedFormatsLandOnTheFrame) {
    TempDir dir;
    const std::string wav = dir.file("s.wav");
    // A chirp: every position sounds different, so a misplaced seek shows.
    writeWav(wav, 44100, 2, 44100 * 3, [](std::uint64_t f, unsigned c) {
        // The phase's slope gives 200 + 600 t Hz, so the pitch climbs from 200 Hz to 2000 Hz over
        // the three seconds. Adding c shifts the second channel by one radian, so swapped channels
        // would show too.
        const double t = double(f) / 44100.0;
        return float(0.4 * std::sin(2 * M_PI * (200.0 + 300.0 * t) * t + c));
    });
    struct Format {
        std::string name;
        std::vector<std::string> args;
        float tolerance; // largest sample difference to a straight decode
    };
    const std::vector<Format> formats = {
        {"s.flac", {}, 1e-6f},
        {"s.mp3", {"-c:a", "libmp3lame"}, 0.02f},
        {"s.ogg", {"-c:a", "libvorbis"}, 0.02f},
        {"s.m4a", {"-c:a", "aac"}, 0.02f},
        {"s.wv", {"-c:a", "wavpack"}, 1e-6f},
        {"s.tta", {"-c:a", "tta"}, 1e-6f},
    };
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    ChainOptions options;
    // With floats a stereo frame is 8 bytes, which the frame * 8 positions below rely on.
    options.sampleFlags = ChannelFlags::SampleFloat;
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.file(f.name);
        ASSERT_TRUE(ffmpeg(wav, path, f.args));
        const Handle whole = openWithChain(engine, path, options).handle;
        ASSERT_NE(whole, 0u);
        // Asks for four seconds of a three-second file, so the read runs to the end of the data.
        const std::vector<float> reference = readFrames(engine, whole, 44100 * 4, 2);
        const Handle h = openWithChain(engine, path, options).handle;
        // The order mixes jumps forward and back: after 2048 frames from 70000 the channel is at
        // 72048, then goes back to 1234. Frame 0 comes last, so the start is reached by a seek
        // too.
        for (std::uint64_t frame : {70000u, 1234u, 100000u, 44100u, 0u}) {
            ASSERT_TRUE(engine.channelSetPosition(h, frame * 8));
            EXPECT_EQ(engine.channelGetPosition(h), frame * 8);
            const std::vector<float> got = readFrames(engine, h, 2048, 2);
            ASSERT_EQ(got.size(), 4096u);
            float worst = 0;
            // The reference is interleaved stereo: frame 1234 starts at its element 2468.
            for (std::size_t i = 0; i < got.size(); ++i)
                worst = std::max(worst, std::fabs(got[i] - reference[frame * 2 + i]));
            EXPECT_LE(worst, f.tolerance) << "at frame " << frame;
        }
        engine.streamFree(whole);
        engine.streamFree(h);
    }
}

TEST(Threads, CallsFromSeveralThreadsWhilePlaying) {
    // Must come before the engine starts, as SDL reads the driver's name when its audio subsystem
    // starts. The dummy driver needs no sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempDir dir;
    const std::string wav = dir.file("s.wav");
    writeWav(wav, 44100, 2, 44100 * 4, sine(440, 0.5, 44100));
    Engine engine;
    ASSERT_TRUE(engine.init(-1, 44100));
    ASSERT_TRUE(engine.setConfig(ConfigOption::Buffer, 150));
    const Handle source = engine.streamCreateFile(wav, 0, 0, ChannelFlags::StreamDecode);
    // The tempo stream owns the source from here, so freeing h at the end frees both.
    const Handle h = engine.tempoCreate(source, ChannelFlags::FxFreeSource);
    ASSERT_TRUE(engine.channelPlay(h, false));
    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread control([&] {
        for (int i = 0; !stop; ++i, ++changes) {
            engine.channelSetAttribute(h, Attribute::Tempo, float(i % 30));
            engine.channelSetAttribute(h, Attribute::TempoPitch, float(i % 7) - 3.0f);
            engine.channelSetAttribute(h, Attribute::Volume, float(i % 10) / 10.0f);
            // Frames are 4 bytes here (16-bit stereo). The seeks go in steps of 0.1 s up to 3.9 s,
            // inside the four-second file.
            engine.channelSetPosition(h, std::uint64_t(i % 40) * 4410 * 4);
            // Paused in rounds 0, 5, 10 and played again two rounds later, so the other calls meet
            // both states.
            if (i % 5 == 0) engine.channelPause(h);
            if (i % 5 == 2) engine.channelPlay(h, false);
            if (i % 17 == 0) engine.channelPlay(h, true);
            // Paced so that the device mixes between changes: the changes
            // must land while it plays, not all before its first block.
            std::this_thread::sleep_for(1ms);
        }
    });
    std::thread watch([&] {
        float fft[512];
        std::int16_t samples[1024];
        // Runs without a sleep, so its reads keep overlapping the changes made by the control
        // thread.
        while (!stop) {
            engine.channelGetPosition(h);
            engine.channelIsActive(h);
            engine.channelGetLevel(h);
            // A 1024-point FFT fills 512 floats, the size of the array.
            engine.channelGetData(h, fft, DataRequest::Fft1024);
            engine.channelGetData(h, samples, sizeof samples);
            engine.getCPU();
        }
    });
    // Other channels come and go meanwhile, each freed once the device has
    // mixed it, and while the other threads keep calling.
    for (int i = 0; i < 20; ++i) {
        const Handle other = engine.streamCreateFile(wav, 0, 0, {});
        // Reports and leaves the loop instead of asserting: an ASSERT would return from the test
        // with both threads still joinable, and destroying them would end the whole program.
        if (!engine.channelPlay(other, false)) {
            ADD_FAILURE() << "channel " << i << " did not play: " << int(engine.errorGetCode());
            break;
        }
        EXPECT_TRUE(waitFor([&] { return engine.channelGetPosition(other) > 0; }))
            << "channel " << i << " was never heard";
        EXPECT_TRUE(engine.streamFree(other));
    }
    // Fifty finished rounds cover each branch of the control loop and all 40 seek positions,
    // however quickly the channels above came and went.
    EXPECT_TRUE(waitFor([&] { return changes.load() >= 50; }));
    stop = true;
    // Both threads use h and locals of this test by reference, so they must have ended before h
    // and the engine are freed.
    control.join();
    watch.join();
    EXPECT_TRUE(engine.streamFree(h));
    EXPECT_TRUE(engine.free());
}

} // namespace
