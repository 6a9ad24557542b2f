// Our WAV writer, checked by reading its files back with ffmpeg.

#include "audio/encode/WavWriter.h"
#include "Fixture.h"
#include "audio/encode/SampleConvert.h"
#include "support/Tmpfs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace audio::encode;
using namespace enctest;

namespace {

// Feeds generated samples into WAV files and checks the results both byte by byte and through
// outside readers, so that an error shared by the writer and its own reader cannot hide. Files go
// through open, a run of write calls, then stop or finish; the size fields only become final at
// that last step, which is why header checks before and after it expect different values. The same
// tests cover destruction without finishing, a full disk and refused opens. The last tests need no
// file: they check format selection, the packed format structure and the companding codes. Formats
// made by the helper keep their default channel count and rate unless a test sets them.
WaveFormat fmt(std::uint16_t tag, std::uint16_t bits) {
    WaveFormat f;
    f.tag = tag;
    f.bits = bits;
    return f;
}

} // namespace

TEST(WavWriter, EveryFormatReadsBackWithinItsResolution) {
    struct Case {
        WaveFormat format;
        double minSnr;
    };
    // Each limit suits its resolution, at roughly 6 dB per bit. An exact float copy scores above
    // 230 dB, because snrDb floors the error at 1e-20 instead of dividing by zero, so 200
    // effectively demands an unchanged signal.
    const Case cases[] = {
        {fmt(WAVE_FORMAT_PCM, 8), 35},          {fmt(WAVE_FORMAT_PCM, 16), 85},
        {fmt(WAVE_FORMAT_PCM, 24), 120},        {fmt(WAVE_FORMAT_PCM, 32), 130},
        {fmt(WAVE_FORMAT_IEEE_FLOAT, 32), 200}, {fmt(WAVE_FORMAT_ALAW, 8), 30},
        {fmt(WAVE_FORMAT_MULAW, 8), 30},
    };
    TempDir dir;
    auto sound = music(0.5);
    for (WavFileEncoder::Mode mode :
         {WavFileEncoder::Mode::Streamed, WavFileEncoder::Mode::Replace})
        for (const Case& c : cases) {
            // Mode, tag and bits together make the name unique, so no case can pass by reading a
            // file that an earlier one left in the shared folder.
            std::string name = mode == WavFileEncoder::Mode::Replace ? "r" : "t";
            name += std::to_string(c.format.tag);
            name += '_';
            name += std::to_string(c.format.bits);
            name += ".wav";
            auto path = dir.path() / name;
            std::string error;
            auto enc = WavFileEncoder::open(path, c.format, SampleType::Float32, &error, mode);
            ASSERT_TRUE(enc) << error;
            // Odd-sized pieces, as the engine hands them over.
            std::size_t bytes = sound.size() * 4, at = 0, piece = 4 * 2 * 333;
            // The 22050 frames go in as 66 pieces of 333 frames and a last one of 72, so the
            // writer also meets a short final block.
            while (at < bytes) {
                std::size_t n = std::min(piece, bytes - at);
                ASSERT_TRUE(enc->write(reinterpret_cast<const char*>(sound.data()) + at, n));
                at += n;
            }
            enc->stop();
            EXPECT_FALSE(enc->isActive());

            std::string file = readFile(path);
            const std::uint64_t data = std::uint64_t(sound.size()) * (c.format.bits / 8);
            EXPECT_EQ(le32(file, 4), file.size() - 8) << path; // RIFF size fixed on close
            // The data size is found by counting back from the end, since the header's length may
            // differ between formats. For 24 bits, 44100 samples take 132300 bytes and the size
            // sits in the four bytes before them; an odd length would add one pad byte to step
            // over.
            EXPECT_EQ(le32(file, file.size() - data - (data & 1) - 4), data) << path;
            auto back = decode(path);
            ASSERT_EQ(back.size(), sound.size()) << path;
            // No lag is allowed here, so a shift by even one frame lowers the ratio.
            EXPECT_GT(snrDb(sound, back, sound.size() / 2), c.minSnr) << path;
        }
}

TEST(WavWriter, SixteenBitDataIsCopiedExactlyAndAnOpenFileAlreadyReads) {
    TempDir dir;
    std::vector<std::int16_t> pcm(2 * 1000);
    // The ramp starts at -30000 and wraps past 32767: the last value, 1999 * 37 - 30000 = 43963,
    // is stored as -21573. Both signs and many byte patterns are therefore compared.
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = std::int16_t(i * 37 - 30000);
    auto path = dir.path() / "s16.wav";
    auto enc = WavFileEncoder::open(path, fmt(WAVE_FORMAT_PCM, 16), SampleType::Int16);
    ASSERT_TRUE(enc);
    ASSERT_TRUE(enc->write(pcm.data(), pcm.size() * 2));
    // Before stop(): provisional sizes; a reader goes to the end of the file.
    std::string partial = readFile(path);
    EXPECT_EQ(le32(partial, 4), 0xFFFFFFFFu);
    EXPECT_EQ(decode(path).size(), pcm.size());
    enc->stop();
    std::string file = readFile(path);
    // A plain PCM header is 44 bytes: 12 for RIFF, 24 for the format chunk and 8 for the data
    // chunk's head. With 4000 bytes of samples the file has 4044.
    ASSERT_EQ(file.size(), 44 + pcm.size() * 2);
    EXPECT_EQ(0, std::memcmp(file.data() + 44, pcm.data(), pcm.size() * 2));
    EXPECT_EQ(le32(file, 40), pcm.size() * 2);
}

// A conversion's file: the old one stays whole until the new one is
// complete, and nothing is left beside it either way.
TEST(WavWriter, ReplaceModePutsTheFileInPlaceOnlyWhenFinished) {
    TempDir dir;
    auto path = dir.path() / "out.wav";
    std::ofstream(path) << "old";
    const std::vector<float> block(2 * 44100, 0.25f); // more than the write buffer in all
    // Lists the whole folder rather than testing one temporary name, so a leftover under any name
    // is noticed.
    auto names = [&] {
        std::vector<std::string> n;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            n.push_back(e.path().filename().string());
        return n;
    };
    {
        // The inner scope destroys the encoder without finish(), which must drop the new data and
        // keep the old file.
        auto enc = WavFileEncoder::open(path, fmt(WAVE_FORMAT_PCM, 24), SampleType::Float32,
                                        nullptr, WavFileEncoder::Mode::Replace);
        ASSERT_TRUE(enc);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(enc->write(block.data(), block.size() * 4));
        EXPECT_EQ(readFile(path), "old");
    } // destroyed unfinished
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"out.wav"});

    auto enc = WavFileEncoder::open(path, fmt(WAVE_FORMAT_PCM, 24), SampleType::Float32, nullptr,
                                    WavFileEncoder::Mode::Replace);
    ASSERT_TRUE(enc);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(enc->write(block.data(), block.size() * 4));
    EXPECT_EQ(readFile(path), "old");
    ASSERT_TRUE(enc->finish()) << enc->error();
    EXPECT_TRUE(enc->finish()); // the same answer again
    EXPECT_FALSE(enc->isActive());
    const std::string file = readFile(path);
    // Three bytes per written sample: 5 * 88200 * 3 = 1323000, although the input blocks hold
    // four-byte floats.
    const std::uint64_t data = 5 * block.size() * 3;
    ASSERT_EQ(file.size(), 44 + data);
    EXPECT_EQ(le32(file, 40), data);
    EXPECT_EQ(names(), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(decode(path).size(), 5 * block.size());

    // A file the user may not write is refused before anything is written.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(WavFileEncoder::open(path, fmt(WAVE_FORMAT_PCM, 16), SampleType::Float32, &error,
                                      WavFileEncoder::Mode::Replace));
    EXPECT_NE(error.find("out.wav"), std::string::npos) << error;
    EXPECT_EQ(readFile(path), file);
}

// A recording's file on a disk that fills: the writer stops taking data,
// says why, and leaves a WAV of the whole frames that reached the disk whose
// header sizes say so (an odd frame size included), read by soxi to the
// sample.
TEST(WavWriter, AStreamedFileOnAFullDiskKeepsWhatReachedItWithItsSizes) {
    struct Case {
        std::uint16_t channels, bits;
    };
    for (const Case c : {Case{2, 16}, Case{1, 24}, Case{1, 8}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " x " + std::to_string(c.bits) + " bits");
        // Each case gets a fresh 64 KiB disk, so space used by the previous one does not count.
        velmora::test::Tmpfs disk(64 * 1024);
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        WaveFormat format = fmt(WAVE_FORMAT_PCM, c.bits);
        format.channels = c.channels;
        const auto path = disk / "rec.wav";
        std::string error;
        auto enc = WavFileEncoder::open(path, format, SampleType::Float32, &error);
        ASSERT_TRUE(enc) << error;
        // Blocks of a capture's size, with an odd frame count.
        const std::vector<float> block(1023 * c.channels, 0.25f);
        int blocks = 0;
        // The failed write ends the loop; the cap only stops it from running forever if the disk
        // never reports being full.
        while (enc->write(block.data(), block.size() * 4) && blocks < 10000)
            ++blocks;
        ASSERT_LT(blocks, 10000) << "the disk never filled";
        EXPECT_FALSE(enc->isActive());
        EXPECT_EQ(enc->failure(), "No space left on device");
        // The kept file is readable, but finish() still reports failure because part of the sound
        // was lost.
        EXPECT_FALSE(enc->finish());
        EXPECT_NE(enc->error().find("rec.wav"), std::string::npos) << enc->error();
        const std::string file = readFile(path);
        ASSERT_GT(file.size(), 44u + 32 * 1024) << "the sound that fitted is kept";
        const std::uint64_t data = file.size() - 44;
        EXPECT_EQ(le32(file, 4), file.size() - 8);
        EXPECT_EQ(le32(file, 40), data);
        // Together these two checks ask for whole frames and an even length without a pad byte.
        // For mono 24-bit sound, with its 3-byte frames, the data must be a multiple of 6.
        EXPECT_EQ(data % format.blockAlign(), 0u);
        EXPECT_EQ(data % 2, 0u);
        const auto soxi = velmora::test::runProgram({"soxi", "-s", path.string()});
        ASSERT_TRUE(soxi.ok()) << soxi.err;
        // soxi -s prints samples per channel, which is the frame count, hence the division by the
        // block size.
        EXPECT_EQ(std::stoull(soxi.out), data / format.blockAlign());
    }
}

TEST(WavWriter, WholeFileIsWrittenAtomically) {
    TempDir dir;
    auto sound = music(0.1);
    auto path = dir.path() / "whole.wav";
    std::ofstream(path) << "old";
    std::string error;
    ASSERT_TRUE(writeWavFile(path, fmt(WAVE_FORMAT_PCM, 24), SampleType::Float32, sound.data(),
                             sound.size() * 4, &error))
        << error;
    EXPECT_GT(snrDb(sound, decode(path), sound.size() / 2), 100);
    // The replacement must leave no "~" file beside the target.
    EXPECT_FALSE(std::filesystem::exists(path.string() + "~"));
    EXPECT_FALSE(writeWavFile(dir.path() / "no" / "such.wav", fmt(WAVE_FORMAT_PCM, 16),
                              SampleType::Float32, sound.data(), sound.size() * 4, &error));
    EXPECT_FALSE(WavFileEncoder::open(dir.path() / "no" / "such.wav", fmt(WAVE_FORMAT_PCM, 16),
                                      SampleType::Float32));
    // Here the folder exists, so the unsupported 12-bit depth is what has to be refused.
    EXPECT_FALSE(WavFileEncoder::open(dir.path() / "bad.wav", fmt(WAVE_FORMAT_PCM, 12),
                                      SampleType::Float32));
}

TEST(WaveFormat, ConversionFlagsChooseTheWrittenFormat) {
    struct Case {
        SampleType input;
        EncodeFlags flags;
        std::uint16_t tag, bits;
    };
    // Some rows combine a depth flag with an unrelated one, which must not disturb the choice of
    // depth.
    const Case cases[] = {
        {SampleType::Float32, EncodeFlags::Fp8Bit, WAVE_FORMAT_PCM, 8},
        {SampleType::Float32, EncodeFlags::Fp16Bit | EncodeFlags::Pcm, WAVE_FORMAT_PCM, 16},
        {SampleType::Float32, EncodeFlags::Fp24Bit | EncodeFlags::AutoFree, WAVE_FORMAT_PCM, 24},
        {SampleType::Float32, EncodeFlags::Fp32Bit, WAVE_FORMAT_PCM, 32},
        {SampleType::Float32, EncodeFlags::None, WAVE_FORMAT_IEEE_FLOAT, 32},
        {SampleType::Int16, EncodeFlags::Fp8Bit, WAVE_FORMAT_PCM, 16}, // not float: unchanged
        {SampleType::Int16, EncodeFlags::Fp32Bit, WAVE_FORMAT_PCM, 16},
    };
    for (const Case& c : cases) {
        WaveFormat f = outputFormat(c.input, 2, 48000, c.flags);
        EXPECT_EQ(f.tag, c.tag) << audio::bits(c.flags);
        EXPECT_EQ(f.bits, c.bits) << audio::bits(c.flags);
        EXPECT_EQ(f.rate, 48000u);
    }
}

TEST(WaveFormat, ChoiceListAndItsWaveFormatExForm) {
    auto list = waveFormatChoices(2, 44100);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].name, "PCM 8-bit, 44100 Hz, stereo");
    EXPECT_EQ(list[4].format.tag, WAVE_FORMAT_ALAW);
    EXPECT_EQ(list[5].format.tag, WAVE_FORMAT_MULAW);
    // With float input and the Default flag the list starts with the float format, whereas the
    // plain call above starts with 8-bit PCM.
    auto floatFirst = waveFormatChoices(1, 22050, SampleType::Float32, FormatChoiceFlags::Default);
    EXPECT_EQ(floatFirst[0].format.tag, WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(floatFirst[0].name, "PCM 32-bit float, 22050 Hz, mono");
    for (const auto& c : list) {
        std::string ex = toWaveFormatEx(c.format);
        ASSERT_EQ(ex.size(), kWaveFormatExSize);
        EXPECT_EQ(fromWaveFormatEx(ex.data(), ex.size()), c.format);
    }
    std::string broken = toWaveFormatEx(list[1].format);
    // Byte 12 is the low byte of the block alignment, after tag (2), channels (2), rate (4) and
    // bytes per second (4). A stereo block of whole-byte samples is even, so 9 cannot be right.
    broken[12] = 9; // block alignment that does not fit
    EXPECT_FALSE(fromWaveFormatEx(broken.data(), broken.size()));
    // Ten bytes end before the alignment field, so the length has to be checked before that field
    // is read.
    EXPECT_FALSE(fromWaveFormatEx(broken.data(), 10));
}

TEST(SampleConvert, G711MatchesKnownCodes) {
    // Codes of the G.711 tables for silence, small and full-scale values.
    EXPECT_EQ(linearToAlaw(0), 0xD5);
    // A-law inverts every other bit with 0x55 and sets the top bit for non-negative input: 0 gives
    // 0x80 ^ 0x55 = 0xD5 and -1 gives 0x00 ^ 0x55 = 0x55.
    EXPECT_EQ(linearToAlaw(-1), 0x55);
    EXPECT_EQ(linearToAlaw(32767), 0xAA);
    EXPECT_EQ(linearToAlaw(-32768), 0x2A);
    // Mu-law inverts all bits, so silence becomes 0xFF and the largest magnitudes end in zeros.
    EXPECT_EQ(linearToMulaw(0), 0xFF);
    EXPECT_EQ(linearToMulaw(32767), 0x80);
    // The magnitude 32768 does not fit in 16 bits, so this input catches a negation that overflows
    // before clipping.
    EXPECT_EQ(linearToMulaw(-32768), 0x00);
    EXPECT_EQ(linearToMulaw(-1), 0x7F);
}
