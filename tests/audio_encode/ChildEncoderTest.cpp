// Outside encoders: Debian's lame and oggenc fed through a pipe, their files
// decoded back by ffmpeg; children that end early or never start.

#include "audio/encode/ChildEncoder.h"
#include "Fixture.h"
#include "support/NoNewThreads.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace audio::encode;
using namespace enctest;

namespace {

void feed(Encoder& enc, const std::vector<float>& sound) {
    std::size_t bytes = sound.size() * 4, at = 0, piece = 4 * 2 * 4410;
    while (at < bytes) {
        std::size_t n = std::min(piece, bytes - at);
        ASSERT_TRUE(enc.write(reinterpret_cast<const char*>(sound.data()) + at, n));
        at += n;
    }
}

} // namespace

TEST(ChildEncoder, LameAndOggencWriteFilesThatDecodeToTheSource) {
    struct Case {
        const char* commandLine;
        const char* file;
        double minSnr;
    };
    // The command lines exactly as the recorder and converter build them.
    const Case cases[] = {
        {"lame.exe --alt-preset standard - my_rec.mp3", "my_rec.mp3", 25},
        {"oggenc.exe -o my_rec.ogg -", "my_rec.ogg", 25},
    };
    TempDir dir;
    auto sound = music(2.0);
    for (const Case& c : cases) {
        ChildEncoder::Options options;
        options.workingFolder = dir.path();
        std::string error;
        WaveFormat format = outputFormat(SampleType::Float32, 2, kRate, EncodeFlags::Fp16Bit);
        auto enc = ChildEncoder::start(c.commandLine, format, SampleType::Float32, options, &error);
        ASSERT_TRUE(enc) << error;
        EXPECT_TRUE(enc->isActive());
        feed(*enc, sound);
        enc->stop();
        EXPECT_FALSE(enc->isActive());
        EXPECT_EQ(enc->exitStatus(), 0) << c.commandLine;
        auto back = decode(dir.path() / c.file);
        ASSERT_GE(back.size(), sound.size() * 9 / 10) << c.file;
        // Skip the first 0.1 s (encoder start-up), allow the codec's delay.
        std::vector<float> ref(sound.begin() + 2 * 4410, sound.end() - 2 * 8820);
        std::vector<float> got(back.begin() + 2 * 4410, back.end());
        EXPECT_GT(snrDb(ref, got, ref.size() / 2, 2400), c.minSnr) << c.file;
    }
}

TEST(ChildEncoder, StandardOutputReachesTheCallback) {
    std::string received;
    std::mutex m;
    ChildEncoder::Options options;
    options.output = [&](const void* data, std::size_t bytes) {
        std::lock_guard<std::mutex> lock(m);
        received.append(static_cast<const char*>(data), bytes);
    };
    // cat echoes the WAV stream back: header first, then the data.
    auto enc = ChildEncoder::start("cat", WaveFormat{}, SampleType::Int16, options);
    ASSERT_TRUE(enc);
    std::int16_t frames[4] = {1, 2, 3, 4};
    ASSERT_TRUE(enc->write(frames, sizeof frames));
    enc->stop();
    ASSERT_EQ(received.size(), 44u + sizeof frames);
    EXPECT_EQ(received.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(received, 40), 0xFFFFFFFFu);
    EXPECT_EQ(0, std::memcmp(received.data() + 44, frames, sizeof frames));
}

TEST(ChildEncoder, ChildThatEndsEarlyTurnsInactiveWithoutKillingUs) {
    // head takes the header and ends.
    auto enc = ChildEncoder::start("head -c 44", WaveFormat{}, SampleType::Int16, {});
    ASSERT_TRUE(enc);
    EXPECT_TRUE(velmora::test::waitFor([&] { return !enc->isActive(); }));
    std::vector<std::int16_t> data(100000);
    EXPECT_FALSE(enc->write(data.data(), data.size() * 2)); // no SIGPIPE ends the test
    enc->stop();
}

TEST(ChildEncoder, BrokenPipeIsAFailedWriteNotASignal) {
    // head reads a little, then exits while we keep writing.
    auto enc = ChildEncoder::start("head -c 100", WaveFormat{}, SampleType::Int16, {});
    ASSERT_TRUE(enc);
    std::vector<std::int16_t> data(1 << 20);
    bool failed = false;
    for (int i = 0; i < 50 && !failed; ++i)
        failed = !enc->write(data.data(), data.size() * 2);
    EXPECT_TRUE(failed);
    enc->stop();
    EXPECT_FALSE(enc->isActive());
}

TEST(ChildEncoder, CommandLinesThatCannotStart) {
    std::string error;
    EXPECT_FALSE(
        ChildEncoder::start("no-such-encoder-xyz -", WaveFormat{}, SampleType::Int16, {}, &error));
    EXPECT_NE(error.find("not found"), std::string::npos);
    EXPECT_FALSE(ChildEncoder::start("lame 'unterminated", WaveFormat{}, SampleType::Int16, {}));
    EXPECT_FALSE(ChildEncoder::start("   ", WaveFormat{}, SampleType::Int16, {}));
    // A shell construct is only words: "lame" gets ";" and "rm" as arguments
    // and fails on them; nothing else runs.
    TempDir dir;
    std::ofstream(dir.path() / "keep") << "x";
    ChildEncoder::Options options;
    options.workingFolder = dir.path();
    auto enc =
        ChildEncoder::start("lame - out.mp3 ; rm keep", WaveFormat{}, SampleType::Int16, options);
    if (enc) enc->stop();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "keep"));
}

// A program whose output needs a reader thread, when the system gives no
// more threads: start() fails with a reason instead of throwing.
TEST(ChildEncoder, NoThreadForTheOutputIsAFailedStart) {
    if (!velmora::test::kCanForbidNewThreads) GTEST_SKIP() << "not under the address sanitizer";
    EXPECT_EXIT(
        {
            ChildEncoder::Options options;
            options.output = [](const void*, std::size_t) {};
            if (!velmora::test::forbidNewThreads()) std::_Exit(2);
            std::string error;
            auto enc = ChildEncoder::start("cat", WaveFormat{}, SampleType::Int16, options, &error);
            std::_Exit(!enc && error.find("thread") != std::string::npos ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
