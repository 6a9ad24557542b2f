// The file converter on the real engine, decoders and encoders: every source
// kind to WAV, MP3 and Ogg checked by ffprobe and soxi, the sample widths,
// Cancel, a destination equal to the source, a missing encoder, and names
// that an encoder could take for options.

#include "options/convert/Converter.h"
#include "audio/Fixtures.h"
#include "support/Tmpfs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using namespace velmora::options;
using namespace audio::test;
namespace fs = std::filesystem;

namespace {

// The font is optional: SetUp hands it to the engine only when it exists, and the MIDI source
// joins the list under the same condition.
const std::string kFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// ffprobe's view of a file's first stream: key=value lines.
std::map<std::string, std::string> probe(const fs::path& file) {
    // nw=1 drops ffprobe's section wrappers, so stream and format fields arrive as one flat run of
    // key=value lines.
    const auto r = runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                               "stream=codec_name,sample_rate,channels,bits_per_sample:format="
                               "duration",
                               "-of", "default=nw=1", file.string()});
    std::map<std::string, std::string> out;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        // Splits at the first equals sign and skips lines without one. A field ffprobe did not
        // print is absent from the map, so the callers' at() throws instead of comparing an empty
        // value.
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

std::string soxi(const std::string& option, const fs::path& file) {
    std::string out = runProgram({"soxi", option, file.string()}).out;
    // soxi ends its answer with a newline, which would break the string comparisons in the tests.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Each test gets its own folder, engine and three-second stereo source. The tests go through
// convert(), which blocks until convertFile returns, and then check the result with outside
// programs.
class Converter : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* p : {"ffmpeg", "ffprobe", "soxi", "lame", "oggenc"})
            if (!haveProgram(p)) missing = p;
    }
    void SetUp() override {
        // The skip returns from SetUp before the engine is initialised, yet gtest still runs
        // TearDown, so engine.free() is also reached without an init.
        if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
        ASSERT_TRUE(engine.init(0, 44100));
        if (fs::exists(kFont))
            engine.setConfigPtr(audio::ConfigOption::MidiDefaultFont, kFont.c_str());
        wav = dir.file("source.wav");
        // 44100 * 3 frames at 44100 Hz give the 3 seconds that the length checks below expect.
        writeWav(wav, 44100, 2, 44100 * 3, sine(440, 0.5, 44100));
    }
    void TearDown() override { engine.free(); }

    // The output kind follows from the destination's extension. Passing seen records every
    // progress report in order; a cancelAt of 0 or more asks for cancellation from inside the
    // progress callback.
    ConvertResult convert(const fs::path& source, const fs::path& destination, int bits = 16,
                          std::vector<ConvertProgress>* seen = nullptr, int cancelAt = -1) {
        ConvertRequest request;
        request.source = source;
        request.destination = destination;
        request.kind = outputKindFor(destination);
        request.bits = bits;
        std::atomic<bool> cancel{false};
        return convertFile(
            engine, request,
            [&](const ConvertProgress& p) {
                if (seen) seen->push_back(p);
                // Once set, the flag stays set. A percent of -1, meaning an unknown length, never
                // reaches the threshold.
                if (cancelAt >= 0 && p.percent >= cancelAt) cancel = true;
            },
            cancel);
    }
    // Files of the work folder whose name starts with a dot (our temporaries).
    int temporaries() const {
        int n = 0;
        // rfind with position 0 can match only the first character, so the dot before an extension
        // is not counted.
        for (const auto& e : fs::directory_iterator(dir.path()))
            n += e.path().filename().string().rfind('.', 0) == 0;
        return n;
    }

    // Filled once for the whole suite and read by each SetUp; empty means that all the programs
    // were found.
    static inline std::string missing;
    TempDir dir;
    audio::Engine engine;
    std::string wav;
};

TEST_F(Converter, EverySourceKindToWavMp3AndOggKeepsRateChannelsAndLength) {
    struct Source {
        std::string name;
        double seconds; // expected length; < 0: only "more than a second"
    };
    std::vector<Source> sources{{"a.mp3", 3}, {"a.ogg", 3}, {"a.flac", 3}, {"a.wma", 3}};
    for (const Source& s : sources)
        ASSERT_TRUE(ffmpeg(wav, dir.file(s.name), {})) << s.name;
    writeMod(dir.file("a.mod"));
    sources.push_back({"a.mod", -1});
    // A real XM module: pre-scanned, so its length is exact.
    const fs::path xm = "/usr/share/games/njam/data/dali.xm";
    if (fs::exists(xm)) {
        fs::copy_file(xm, dir / "a.xm");
        sources.push_back({"a.xm", 84.48});
    }
    if (fs::exists(kFont)) {
        writeMidi(dir.file("a.mid"), 2);
        sources.push_back({"a.mid", -1});
    }
    for (const Source& s : sources) {
        // The new extension is appended to the full source name, so a.mp3 becomes a.mp3.mp3. This
        // keeps outputs of different sources apart and an output from being its own source.
        for (const std::string ext : {".wav", ".mp3", ".ogg"}) {
            SCOPED_TRACE(s.name + " to " + ext);
            const fs::path out = dir / (s.name + ext);
            std::vector<ConvertProgress> seen;
            const ConvertResult r = convert(dir / s.name, out, 16, &seen);
            // Fatal, because the checks below read the output file and the recorded reports.
            ASSERT_EQ(r.outcome, ConvertOutcome::Done) << r.detail;
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.front().stage, ConvertStage::Opening);
            EXPECT_EQ(seen.back().stage, ConvertStage::Closing);
            // Holds for sources of unknown length too: whatever was reported on the way, the last
            // report must say 100.
            EXPECT_EQ(seen.back().percent, 100);
            const auto info = probe(out);
            EXPECT_EQ(info.at("codec_name"), ext == ".wav"   ? "pcm_s16le"
                                             : ext == ".mp3" ? "mp3"
                                                             : "vorbis");
            EXPECT_EQ(info.at("sample_rate"), "44100");
            EXPECT_EQ(info.at("channels"), "2");
            const double seconds = std::stod(info.at("duration"));
            if (s.seconds > 0) {
                // Lossy sources and outputs carry an encoder's delay and padding.
                const bool exact = ext == ".wav" && (s.name == "a.flac" || s.name == "a.xm");
                // Exact means within one frame, about 23 microseconds. The wider 0.08 s is 3528
                // frames at 44100 Hz, roughly three MP3 frames of 1152 samples.
                const double slack = exact ? 1.0 / 44100 : 0.08;
                EXPECT_NEAR(seconds, s.seconds, slack);
                EXPECT_NEAR(r.seconds, s.seconds, 0.08);
            } else {
                EXPECT_GT(seconds, 1.0);
            }
            if (ext != ".mp3") {
                EXPECT_EQ(soxi("-r", out), "44100");
            }
        }
    }
    EXPECT_EQ(temporaries(), 0);
}

TEST_F(Converter, TheChosenWidthIsTheWidthWritten) {
    // An MP3 has no PCM sample width of its own, so the width found in the WAV must come from the
    // request.
    const fs::path mp3 = dir / "a.mp3";
    ASSERT_TRUE(ffmpeg(wav, mp3.string(), {}));
    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        const fs::path out = dir / ("w" + std::to_string(bits) + ".wav");
        ASSERT_EQ(convert(mp3, out, bits).outcome, ConvertOutcome::Done);
        EXPECT_EQ(soxi("-b", out), std::to_string(bits));
        // WAV stores 8-bit samples unsigned and wider ones signed. The check also pins 32 bits to
        // integers, not floats.
        EXPECT_EQ(soxi("-e", out), bits == 8 ? "Unsigned Integer PCM" : "Signed Integer PCM");
        EXPECT_NEAR(std::stod(soxi("-D", out)), 3.0, 0.08);
        // The encoders take every width (oggenc gets floats for 32).
        for (const std::string ext : {".mp3", ".ogg"}) {
            const fs::path coded = dir / ("w" + std::to_string(bits) + ext);
            const ConvertResult r = convert(wav, coded, bits);
            EXPECT_EQ(r.outcome, ConvertOutcome::Done) << ext << " " << r.detail;
            EXPECT_NEAR(std::stod(probe(coded).at("duration")), 3.0, 0.08) << ext;
        }
    }
}

TEST_F(Converter, CancelStopsAtOnceAndLeavesNoFileNorTemporary) {
    // A long source, so 30 % is far from the end.
    const std::string longWav = dir.file("long.wav");
    // With 60 seconds of sound one percent is 0.6 s, so cancelling at 30 should stop near 18 s.
    writeWav(longWav, 44100, 2, 44100 * 60, sine(440, 0.5, 44100));
    for (const std::string ext : {".wav", ".mp3"}) {
        SCOPED_TRACE(ext);
        const fs::path out = dir / ("cut" + ext);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the conversion starts.
        std::ofstream(out) << "kept";
        std::vector<ConvertProgress> seen;
        const ConvertResult r = convert(longWav, out, 16, &seen, 30);
        EXPECT_EQ(r.outcome, ConvertOutcome::Cancelled);
        // Percentages are rounded, so 30 can first appear at 29.5 %, which is 17.7 s; the
        // tolerance of one second covers that and the block length.
        EXPECT_NEAR(r.seconds, 18.0, 1.0) << "the loop ends at the block it was cancelled in";
        // Also shows that no closing report of 100 follows a cancelled run.
        EXPECT_LE(seen.back().percent, 31);
        std::ifstream in(out);
        std::string text;
        in >> text;
        EXPECT_EQ(text, "kept") << "an existing destination stays as it was";
        fs::remove(out);
        EXPECT_EQ(temporaries(), 0);
    }
}

TEST_F(Converter, RefusesTheSourceAsDestinationAndReportsWhatCannotWork) {
    EXPECT_EQ(convert(wav, wav).outcome, ConvertOutcome::SameAsSource);
    // The same file spelled differently: comparing the paths as text would miss it.
    EXPECT_EQ(convert(wav, dir / "." / "source.wav").outcome, ConvertOutcome::SameAsSource);
    // Two hard links have different names however the paths are normalised; only the identity of
    // the file itself shows that they are one.
    fs::create_hard_link(wav, dir / "link.wav");
    EXPECT_EQ(convert(dir / "link.wav", wav).outcome, ConvertOutcome::SameAsSource);
    EXPECT_EQ(probe(wav).at("duration").substr(0, 4), "3.00") << "the source is untouched";

    std::ofstream(dir / "text.mp3") << "no sound here";
    // The extension promises MP3, but the content has to decode.
    EXPECT_EQ(convert(dir / "text.mp3", dir / "x.wav").outcome, ConvertOutcome::CannotDecode);
    EXPECT_EQ(convert("", dir / "x.wav").outcome, ConvertOutcome::BadRequest);
    // 12 is not one of the widths 8, 16, 24 and 32 that the width test converts with.
    EXPECT_EQ(convert(wav, dir / "x.wav", 12).outcome, ConvertOutcome::BadRequest);
    // One check covers the three refusals above, since they all aim at x.wav.
    EXPECT_FALSE(fs::exists(dir / "x.wav"));

    // Without lame on PATH (nor beside the program) nothing is written.
    const std::string path = std::getenv("PATH");
    const TempDir empty;
    setenv("PATH", empty.path().c_str(), 1);
    const ConvertResult r = convert(wav, dir / "x.mp3");
    // PATH belongs to the whole process, so it is put back before anything else has to find a
    // program.
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(r.outcome, ConvertOutcome::CannotEncode);
    EXPECT_FALSE(fs::exists(dir / "x.mp3"));
    EXPECT_EQ(temporaries(), 0);
}

// MP3 and Ogg onto a real disk that has one page too few for the output:
// the encoders lose their last buffer and still exit with status 0. The
// conversion fails, the old destination stays byte for byte, and no
// temporary is left beside it.
TEST_F(Converter, AFullDiskLeavesTheDestinationAsItWas) {
    const std::string noisy = dir.file("noise.wav");
    writeWav(noisy, 44100, 2, 44100 * 12, noise(0.25));
    for (const char* name : {"full.mp3", "full.ogg"}) {
        SCOPED_TRACE(name);
        // This first run, with room to spare, measures how large the encoded file gets; the small
        // disk is sized from it.
        ASSERT_EQ(convert(noisy, dir / name).outcome, ConvertOutcome::Done);
        const std::uint64_t size = fs::file_size(dir / name);
        velmora::test::Tmpfs disk(size + (4 << 20));
        // Leaves the whole test, not just this round of the loop.
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        const fs::path out = disk / name;
        // Must exist before the disk is filled, so that its own page is not taken from the space
        // left free.
        std::ofstream(out) << "kept";
        const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
        // Rounds down to whole pages, one short of what the output needs. With 4096-byte pages,
        // 200000 bytes need 49 pages and 48 stay free. The -1 matters for exact multiples: 8192
        // bytes leave one page, where plain division would leave two and the file would fit.
        ASSERT_TRUE(disk.leaveFree((size - 1) / page * page));
        const ConvertResult r = convert(noisy, out);
        EXPECT_EQ(r.outcome, ConvertOutcome::WriteFailed);
        // As the encoder's exit status is 0 here, the reason has to come from somewhere else and
        // still reach the user's message.
        EXPECT_NE(r.detail.find("No space left on device"), std::string::npos) << r.detail;
        std::ifstream in(out);
        std::string text;
        in >> text;
        EXPECT_EQ(text, "kept");
        int files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(disk.path()))
            ++files;
        EXPECT_EQ(files, 2) << "the destination and the filler only";
    }
}

TEST(ConvertProgress, PercentOfTheLengthAndNoneWithoutOne) {
    struct Case {
        std::uint64_t position, length;
        int percent;
    };
    // Positions past the end are capped at 100, but kBadPosition must give -1 on either side
    // instead of being capped like a large number.
    for (const Case& c : std::vector<Case>{{0, 100, 0},
                                           {1, 3, 33},
                                           {1, 200, 1}, // 0.5 rounds away from zero
                                           {2, 3, 67},
                                           {100, 100, 100},
                                           {150, 100, 100},
                                           {5, 0, -1},
                                           {0, 0, -1},
                                           {5, audio::kBadPosition, -1},
                                           {audio::kBadPosition, 100, -1}})
        EXPECT_EQ(progressPercent(c.position, c.length), c.percent)
            << c.position << " of " << c.length;
}

TEST_F(Converter, NamesWithSpacesAndLeadingDashesAreWrittenAsChosen) {
    EXPECT_EQ(outputName("/music/my song.mp3"), fs::path("/music/my_song.mp3"));
    // Only the file name gets underscores; a folder's spaces stay, since the folder already exists
    // under that name.
    EXPECT_EQ(outputName("/my folder/a b c.wav"), fs::path("/my folder/a_b_c.wav"));
    EXPECT_EQ(outputKindFor("a.MP3"), OutputKind::Mp3);
    EXPECT_EQ(outputKindFor("a.Ogg"), OutputKind::Ogg);
    EXPECT_EQ(outputKindFor("a"), OutputKind::Wav);

    fs::create_directory(dir / "a folder");
    // -V and -q are quality options of lame and oggenc, so these names would change the encoding
    // if taken as arguments.
    for (const std::string name : {"-V0.mp3", "-q.ogg", "a 'quoted' name.mp3"}) {
        SCOPED_TRACE(name);
        const fs::path out = outputName(dir / "a folder" / name);
        ASSERT_EQ(convert(wav, out).outcome, ConvertOutcome::Done);
        EXPECT_NEAR(std::stod(probe(out).at("duration")), 3.0, 0.08);
    }
    // Quotes are kept while spaces are replaced, so the name must reach the encoder without a
    // shell interpreting it.
    EXPECT_TRUE(fs::exists(dir / "a folder" / "a_'quoted'_name.mp3"));
}

} // namespace
