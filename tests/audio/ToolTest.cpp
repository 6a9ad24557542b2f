// velmora-tool info and convert, run as a separate program.

#include "Fixtures.h"
#include "audio/encode/WavWriter.h"
#include "support/Tmpfs.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace audio::test;
using velmora::test::ProgramRun;

namespace {

// Runs velmora-tool and returns its standard output (exit code in `code`).
std::string tool(const std::vector<std::string>& args, int& code) {
    // The program path goes first because the list is the whole command line; `args` follows in
    // the order given.
    std::vector<std::string> argv = {VELMORA_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramRun run = runProgram(argv);
    // `code` is overwritten on each call, so a test can reuse one variable, but must check it
    // before the next run.
    code = run.exitCode;
    return run.out;
}

// Covers three outcomes of info: a decodable file, a readable file that no decoder takes, and a
// file that does not exist. The first two both exit with 0.
TEST(Tool, InfoNamesTheDecoderAndLength) {
    TempDir dir;
    const std::string wav = dir.file("mono.wav");
    // Two seconds of mono: 44100 frames of 2 bytes each make the 88200 bytes expected below.
    writeWav(wav, 22050, 1, 22050 * 2, sine(440, 0.5, 22050));
    int code = -1;
    const std::string out = tool({"info", wav}, code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("\"decoder\":\"core\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"rate\":22050"), std::string::npos) << out;
    EXPECT_NE(out.find("\"channels\":1"), std::string::npos) << out;
    EXPECT_NE(out.find("\"bytes\":88200"), std::string::npos) << out;
    EXPECT_NE(out.find("\"seconds\":2"), std::string::npos) << out;

    // 3000 identical bytes that match no decoder. Info still succeeds and reports a null decoder,
    // so a caller has to read the output, not just the exit code, to learn whether a file is
    // playable.
    writeBytes(dir.file("junk.ofr"), std::string(3000, '\x21'));
    const std::string none = tool({"info", dir.file("junk.ofr")}, code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(none.find("\"decoder\":null"), std::string::npos) << none;
    tool({"info", dir.file("missing.wav")}, code);
    EXPECT_NE(code, 0);

    const std::string it = "/usr/share/games/biniax2/music/biniax_common02.it";
    // The module checks depend on a file from an installed game. Opening it only tests that it is
    // there and readable; without it this part is passed over and the test can still succeed.
    if (FILE* f = std::fopen(it.c_str(), "rb")) {
        std::fclose(f);
        const std::string module = tool({"info", it}, code);
        EXPECT_NE(module.find("\"decoder\":\"module\""), std::string::npos) << module;
        EXPECT_NE(module.find("\"instruments\":["), std::string::npos) << module;
        EXPECT_NE(module.find("\"message\":\"OVERRULED"), std::string::npos) << module;
    }
}

TEST(Tool, ConvertWithTempoBitsAndSeconds) {
    TempDir dir;
    const std::string wav = dir.file("in.wav");
    writeWav(wav, 44100, 2, 44100 * 4, sine(440, 0.5, 44100));
    const std::string flac = dir.file("in.flac");
    // The rest of the test needs this FLAC copy, so a failed encode stops it here.
    ASSERT_TRUE(ffmpeg(wav, flac, {}));
    int code = -1;
    std::string out =
        tool({"convert", flac, dir.file("out.wav"), "--tempo", "30", "--bits", "24"}, code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("\"decoder\":\"flac\""), std::string::npos) << out;
    // 4 s at +30 % tempo last about 3.08 s.
    const std::string info = tool({"info", dir.file("out.wav")}, code);
    // The searched key is 10 characters long, quotes and colon included, so `at + 10` is where the
    // number starts. `stod` stops at the first character that is not part of it.
    const std::size_t at = info.find("\"seconds\":");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_NEAR(std::stod(info.substr(at + 10)), 4.0 / 1.3, 0.05);
    const std::string bytes = readBytes(dir.file("out.wav"));
    // The size check also guards the index into the 44-byte header on the next line. Offset 34
    // holds the low byte of the little-endian bits-per-sample field, and 24 fits in that byte.
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes[34], 24); // bits per sample

    // The limit counts in output frames: 1.5 s at 44100 Hz is 66150.
    out = tool({"convert", wav, dir.file("cut.wav"), "--seconds", "1.5", "--bits", "32"}, code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("\"frames\":66150"), std::string::npos) << out;
    // Both refusals use a valid input file, so only the .flac output name here, and the depth of
    // 12 bits below, can be the cause.
    tool({"convert", wav, dir.file("out.flac")}, code);
    EXPECT_NE(code, 0);
    tool({"convert", wav, dir.file("x.wav"), "--bits", "12"}, code);
    EXPECT_NE(code, 0);
}

// Numbers at the ends of their range: a length no file reaches converts the
// whole file (it gave an empty one), "inf" and "nan" are refused, and a huge
// tempo is held to the fastest the engine plays.
TEST(Tool, ConvertNumbersAtTheEndsOfTheirRange) {
    TempDir dir;
    const std::string wav = dir.file("in.wav");
    writeWav(wav, 44100, 2, 44100 * 4, sine(440, 0.5, 44100));
    int code = -1;
    for (const char* seconds : {"1e300", "1.7976931348623157e308"}) {
        SCOPED_TRACE(seconds);
        const std::string out =
            tool({"convert", wav, dir.file("all.wav"), "--seconds", seconds}, code);
        EXPECT_EQ(code, 0) << out;
        EXPECT_NE(out.find("\"frames\":176400"), std::string::npos) << out;
    }
    for (const char* option : {"--seconds", "--tempo", "--pitch", "--rate"}) {
        for (const char* value : {"inf", "-inf", "nan"}) {
            SCOPED_TRACE(std::string(option) + " " + value);
            tool({"convert", wav, dir.file("no.wav"), option, value}, code);
            EXPECT_EQ(code, 2);
            EXPECT_FALSE(std::filesystem::exists(dir.file("no.wav")));
        }
    }
    // +5000 % tempo: 4 s last 4 / 51 s.
    const std::string fast = tool({"convert", wav, dir.file("fast.wav"), "--tempo", "1e308"}, code);
    EXPECT_EQ(code, 0) << fast;
    const std::size_t at = fast.find("\"seconds\":");
    ASSERT_NE(at, std::string::npos) << fast;
    EXPECT_NEAR(std::stod(fast.substr(at + 10)), 4.0 / 51, 0.03);
}

// The names in a folder, sorted.
std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // `directory_iterator` gives entries in an unspecified order; sorting lets callers compare
    // against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Goes through three states of one existing output file: a write that is abandoned, a refused
// write and a completed one. Each step relies on the file content or mode left by the one before.
TEST(Tool, ConvertReplacesItsOutputOnlyWhenComplete) {
    TempDir dir;
    const std::string in = dir.file("in.wav");
    writeWav(in, 44100, 2, 44100, sine(440, 0.5, 44100));
    const std::string out = dir.file("out.wav");
    writeBytes(out, "the user's old file");

    // Unfinished (a failed or interrupted conversion): the old file stays
    // and no temporary is left beside it.
    {
        namespace enc = audio::encode;
        // The encoder is used directly because the tool would run to completion. The writer is
        // never told to finish: leaving the block destroys it in mid-file.
        auto writer = enc::WavFileEncoder::open(out, enc::WaveFormat{}, enc::SampleType::Float32,
                                                nullptr, enc::WavFileEncoder::Mode::Replace);
        ASSERT_TRUE(writer);
        // One block is 8192 floats or 32768 bytes, so 600 of them write about 19.7 million bytes.
        const std::vector<float> block(2 * 4096, 0.25f);
        for (int i = 0; i < 600; ++i) // more than the write buffer
            ASSERT_TRUE(writer->write(block.data(), block.size() * sizeof(float)));
        // Checked while the writer is still open, to show that the data is not going into the
        // destination itself. The same check after the block covers the writer's destruction.
        // `EXPECT_TRUE` on the comparison keeps the file contents out of the failure message.
        EXPECT_TRUE(readBytes(out) == "the user's old file");
    }
    EXPECT_TRUE(readBytes(out) == "the user's old file");
    // The listing must match exactly, so a leftover temporary under any name in this folder fails
    // the test.
    EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"in.wav", "out.wav"}));

    // A read-only file is refused, also for root, and left as it was.
    ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
    int code = -1;
    tool({"convert", in, out}, code);
    // A refused output gives exit code 1, unlike bad options, which give 2.
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(readBytes(out) == "the user's old file");
    // Makes the file writable again for the last step. The mode 0640 is also what the replacement
    // must carry over, which is checked at the end.
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);

    // Complete: the new file replaces the old one with its permissions.
    tool({"convert", in, out}, code);
    EXPECT_EQ(code, 0);
    // A 44-byte header plus 44100 frames of 4 bytes (two 16-bit channels): 176444 bytes. Without
    // `--bits` the output is therefore 16-bit.
    EXPECT_EQ(readBytes(out).size(), 44u + 44100u * 4);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // `st_mode` also holds the file type, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"in.wav", "out.wav"}));
}

const std::string kOldFile = "the user's old file";

// MP3 and Ogg through lame and oggenc onto a real full disk: the conversion
// fails, an existing OUT stays byte for byte, and nothing is left under its
// name or beside it. "last write lost" leaves one page too few for the
// output: the encoders then lose their last buffer and still exit with 0.
TEST(Tool, ConvertToMp3AndOggOnAFullDiskLeavesTheTargetAsItWas) {
    if (!haveProgram("lame") || !haveProgram("oggenc")) GTEST_SKIP() << "lame or oggenc missing";
    {
        velmora::test::Tmpfs probe(1 << 20);
        if (!probe.mounted()) GTEST_SKIP() << probe.why();
    }
    TempDir dir;
    const std::string wav = dir.file("noise.wav");
    writeWav(wav, 44100, 2, 44100 * 16, noise(0.25));
    for (const char* name : {"out.mp3", "out.ogg"}) {
        // The whole output's size, from a disk with room.
        int code = -1;
        const std::string room = tool({"convert", wav, dir.file(name)}, code);
        ASSERT_EQ(code, 0) << room;
        const std::uint64_t size = std::filesystem::file_size(dir.file(name));
        ASSERT_GT(size, 160u * 1024);
        const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
        struct Case {
            const char* what;
            bool oldTarget;
            std::uint64_t freeBytes; // for the output
        };
        for (const Case c :
             {Case{"far too small, over an old file", true, 64 * 1024},
              Case{"far too small, no old file", false, 64 * 1024},
              Case{"last write lost, over an old file", true, (size - 1) / page * page},
              Case{"last write lost, no old file", false, (size - 1) / page * page}}) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            velmora::test::Tmpfs disk(size + (4 << 20));
            ASSERT_TRUE(disk.mounted()) << disk.why();
            const std::string out = (disk / name).string();
            if (c.oldTarget) writeBytes(out, kOldFile);
            ASSERT_TRUE(disk.leaveFree(c.freeBytes));
            const ProgramRun run = runProgram({VELMORA_TOOL_PATH, "convert", wav, out});
            EXPECT_EQ(run.exitCode, 1) << run.out;
            EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
            std::error_code ec;
            std::filesystem::remove(disk / "filler", ec);
            if (c.oldTarget) {
                EXPECT_TRUE(readBytes(out) == kOldFile);
                EXPECT_EQ(folderNames(disk.path().string()), std::vector<std::string>{name});
            } else {
                EXPECT_EQ(folderNames(disk.path().string()), std::vector<std::string>{});
            }
        }
    }
}

// A conversion killed half-way leaves the old OUT as it was and at most its
// own temporary beside it, which the next conversion of OUT removes.
TEST(Tool, ConvertKilledHalfWayLeavesTheTargetAndTheNextRunCleansUp) {
    if (!haveProgram("lame") || !haveProgram("oggenc")) GTEST_SKIP() << "lame or oggenc missing";
    TempDir dir;
    const std::string longWav = dir.file("long.wav"), shortWav = dir.file("short.wav");
    writeWav(longWav, 44100, 2, 44100 * 120, noise(0.25));
    writeWav(shortWav, 44100, 2, 44100, noise(0.25));
    for (const char* name : {"out.mp3", "out.ogg"}) {
        SCOPED_TRACE(name);
        TempDir folder;
        const std::string out = folder.file(name);
        writeBytes(out, kOldFile);
        const pid_t pid = velmora::test::startProgram({VELMORA_TOOL_PATH, "convert", longWav, out});
        ASSERT_GT(pid, 0);
        // Half-way: the encoder has written something.
        const bool writing = velmora::test::waitFor(
            [&] {
                for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
                    std::error_code ec;
                    const auto bytes = std::filesystem::file_size(entry.path(), ec);
                    if (!ec && entry.path().filename() != name && bytes > 0) return true;
                    if (!ec && entry.path().filename() == name && bytes != kOldFile.size())
                        return true;
                }
                return false;
            },
            std::chrono::seconds(60));
        ::kill(pid, SIGKILL);
        velmora::test::waitProgram(pid);
        ASSERT_TRUE(writing);
        EXPECT_TRUE(readBytes(out) == kOldFile);
        const std::vector<std::string> left = folderNames(folder.path().string());
        ASSERT_LE(left.size(), 2u);
        EXPECT_EQ(left.back(), name);
        if (left.size() == 2) {
            EXPECT_EQ(left[0].rfind("." + std::string(name) + ".velmora-", 0), 0u);
        }

        int code = -1;
        const std::string again = tool({"convert", shortWav, out}, code);
        EXPECT_EQ(code, 0) << again;
        EXPECT_EQ(folderNames(folder.path().string()), std::vector<std::string>{name});
        EXPECT_FALSE(readBytes(out) == kOldFile);
    }
}

// RMS in dB of a file decoded by ffmpeg, over its second half-second to
// its 1.5th second (after any effect has settled).
double rmsDb(const std::string& file) {
    // The raw copy is written beside the input and stays there, so callers pass files inside their
    // temporary folder. Forcing stereo at 44100 Hz makes the sample positions below valid for any
    // input format.
    const std::string raw = file + ".raw";
    if (!ffmpeg(file, raw, {"-f", "f32le", "-ac", "2", "-ar", "44100"})) return -999;
    const std::vector<float> s = readFloats(raw);
    // The indices count interleaved floats, two to a frame: 44100 to 132300 are frames 22050 to
    // 66150. A shorter file lowers the end, and one with nothing in the window gives -999, far
    // from any real level.
    const std::size_t from = 44100 / 2 * 2, to = std::min<std::size_t>(44100 * 3 / 2 * 2, s.size());
    if (to <= from) return -999;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    // Ten times the logarithm of the mean square equals twenty times that of the RMS, so no square
    // root is needed. A sine of amplitude 0.25 has a mean square of 0.03125, about -15 dB.
    return 10 * std::log10(sum / double(to - from));
}

TEST(Tool, ConvertEncodesMp3AndOgg) {
    if (!haveProgram("lame") || !haveProgram("oggenc")) GTEST_SKIP() << "lame or oggenc missing";
    TempDir dir;
    const std::string wav = dir.file("tone.wav");
    writeWav(wav, 44100, 2, 44100 * 2, sine(1000, 0.25, 44100));
    // The source level goes through the same ffmpeg decoding as the results, so only the
    // difference made by the conversion counts.
    const double source = rmsDb(wav);
    // The space and the apostrophe in the first name check that the output path reaches the
    // encoder as one unaltered argument.
    for (const char* name : {"it's out.mp3", "out.ogg"}) {
        SCOPED_TRACE(name);
        int code = -1;
        const std::string out = tool({"convert", wav, dir.file(name), "--seconds", "1.8"}, code);
        EXPECT_EQ(code, 0) << out;
        // 1.8 s at 44100 Hz is 79380 frames, which still covers the window of `rmsDb`, ending at
        // frame 66150.
        EXPECT_NE(out.find("\"frames\":79380"), std::string::npos) << out;
        EXPECT_NEAR(rmsDb(dir.file(name)), source, 0.3);
    }
}

// Each case converts a steady 1 kHz tone with one option and compares its level with that of a
// conversion without options. The three input levels decide which side of the compressor's and the
// automatic gain's thresholds the tone falls on.
TEST(Tool, ConvertEffectOptionsChangeTheSoundAsTheSlidersDo) {
    TempDir dir;
    const std::string loud = dir.file("loud.wav"), quiet = dir.file("quiet.wav"),
                      soft = dir.file("soft.wav");
    writeWav(loud, 44100, 2, 44100 * 2, sine(1000, 0.1, 44100));
    // Amplitude 0.01 is about 328 on the 16-bit scale, under the quiet level of 800; the 0.05 of
    // the next file is about 1638, above it.
    writeWav(quiet, 44100, 2, 44100 * 2, sine(1000, 0.01, 44100));
    writeWav(soft, 44100, 2, 44100 * 2, sine(1000, 0.05, 44100));
    // `input` points at one of the path strings above. The loop compares these addresses to find
    // the matching reference level, so a case must not point at a copy.
    struct Case {
        const char* name;
        const std::string* input;
        std::vector<std::string> options;
        double change; // dB against the plain conversion
        double tolerance;
    };
    const std::string flat = "0,0,0,0,0,0,0,0,0,0";
    const Case cases[] = {
        // A band slider up (negative position) raises its band: -12 gives +4 dB.
        {"1 kHz band up", &loud, {"--eq", "0,0,0,0,0,-12,0,0,0,0"}, 4.0, 0.5},
        {"1 kHz band down", &loud, {"--eq", "0,0,0,0,0,12,0,0,0,0"}, -4.0, 0.5},
        {"30 Hz band leaves 1 kHz", &loud, {"--eq", "-15,0,0,0,0,0,0,0,0,0"}, 0.0, 0.5},
        {"flat", &loud, {"--eq", flat}, 0.0, 0.05},
        // The gain slider's compressor gain on a signal under its threshold.
        {"gain up", &quiet, {"--gain", "-12"}, 6.0, 0.5},
        {"no reverb", &loud, {"--reverb", "20"}, 0.0, 0.05},
        // The automatic gain brings a soft signal up towards its target
        // (30000 of 32768 at the peaks: about -3.8 dB RMS from -29 dB) and
        // leaves one under its quiet level (800) alone.
        {"autogain", &soft, {"--autogain"}, 24.5, 2.5},
        {"autogain under the quiet level", &quiet, {"--autogain"}, 0.0, 0.05},
    };
    int code = -1;
    tool({"convert", loud, dir.file("loud-plain.wav")}, code);
    ASSERT_EQ(code, 0);
    tool({"convert", quiet, dir.file("quiet-plain.wav")}, code);
    ASSERT_EQ(code, 0);
    const double plainLoud = rmsDb(dir.file("loud-plain.wav"));
    const double plainQuiet = rmsDb(dir.file("quiet-plain.wav"));
    // The soft tone is measured straight from its source file, not after a plain conversion as the
    // other two are.
    const double plainSoft = rmsDb(soft);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same output file, so its level has to be read before the next
        // round.
        std::vector<std::string> argv = {"convert", *c.input, dir.file("fx.wav")};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const std::string out = tool(argv, code);
        ASSERT_EQ(code, 0) << out;
        const double plain = c.input == &loud    ? plainLoud
                             : c.input == &quiet ? plainQuiet
                                                 : plainSoft;
        EXPECT_NEAR(rmsDb(dir.file("fx.wav")) - plain, c.change, c.tolerance);
    }
    // Full reverb adds a tail: the sound goes on after the input has ended.
    tool({"convert", loud, dir.file("wet.wav"), "--reverb", "0"}, code);
    ASSERT_EQ(code, 0);
    const std::string raw = dir.file("wet.raw");
    ASSERT_TRUE(ffmpeg(dir.file("wet.wav"), raw, {"-f", "f32le"}));
    const std::vector<float> wet = readFloats(raw);
    // Two seconds of stereo are 176400 floats; the output must not be shorter than the input.
    ASSERT_GE(wet.size(), 44100u * 2 * 2);
    double plainEnergy = 0, wetEnergy = 0;
    const std::vector<float> dry = [&] {
        ffmpeg(dir.file("loud-plain.wav"), dir.file("dry.raw"), {"-f", "f32le"});
        return readFloats(dir.file("dry.raw"));
    }();
    // The loop below subtracts the files sample by sample, so they must have the same length.
    ASSERT_EQ(dry.size(), wet.size());
    for (std::size_t i = 0; i < dry.size(); ++i) {
        plainEnergy += double(dry[i]) * dry[i];
        // Subtracting the dry signal leaves what the reverb added. Its energy over the whole file
        // must exceed 1 % of the dry energy, that is, lie above -20 dB relative to it.
        wetEnergy += double(wet[i] - dry[i]) * (wet[i] - dry[i]);
    }
    EXPECT_GT(wetEnergy, plainEnergy * 0.01);

    // In turn: too few bands, a band position beyond 15, a gain position beyond 12, a negative
    // reverb position and an option without its value. The first element spells out its type
    // because the list's type cannot be deduced from the nested braces alone.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--eq", "1,2"},
                                                {"--eq", "0,0,0,0,0,0,0,0,0,16"},
                                                {"--gain", "13"},
                                                {"--reverb", "-1"},
                                                {"--gain"}}) {
        std::vector<std::string> argv = {"convert", loud, dir.file("bad.wav")};
        argv.insert(argv.end(), bad.begin(), bad.end());
        tool(argv, code);
        EXPECT_EQ(code, 2) << bad[0];
    }
}

} // namespace
