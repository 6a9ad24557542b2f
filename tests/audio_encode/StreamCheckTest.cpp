// Whether an encoder's file holds its whole stream, on real lame and oggenc
// output: whole files (with and without tags) pass, every cut near the end
// fails (frame and page boundaries among them), and other content fails.

#include "audio/encode/StreamCheck.h"
#include "Fixture.h"
#include "audio/encode/WavWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace audio::encode;
using namespace enctest;
namespace fs = std::filesystem;

namespace {

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(StreamCheck, WholeEncoderFilesPassAndEveryCutNearTheEndFails) {
    for (const char* program : {"lame", "oggenc"})
        if (!velmora::test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
    TempDir dir;
    const auto sound = music(1.5);
    const fs::path wav = dir.path() / "in.wav";
    ASSERT_TRUE(
        writeWavFile(wav, WaveFormat{}, SampleType::Float32, sound.data(), sound.size() * 4));
    struct Case {
        std::vector<std::string> args;
        const char* file;
        StreamKind kind;
    };
    const Case cases[] = {
        {{"lame", "--quiet", "--alt-preset", "standard"}, "plain.mp3", StreamKind::Mp3},
        // ID3v2 before the frames and ID3v1 after them.
        {{"lame", "--quiet", "--alt-preset", "standard", "--tt", "A title", "--add-id3v2",
          "--id3v2-latin1"},
         "tagged.mp3",
         StreamKind::Mp3},
        {{"lame", "--quiet", "-b", "128"}, "cbr.mp3", StreamKind::Mp3},
        {{"oggenc", "-Q", "-o"}, "plain.ogg", StreamKind::Ogg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path out = dir.path() / c.file;
        std::vector<std::string> args = c.args;
        if (c.kind == StreamKind::Ogg) {
            args.push_back(out.string());
            args.push_back(wav.string());
        } else {
            args.push_back(wav.string());
            args.push_back(out.string());
        }
        ASSERT_EQ(run(args), 0);
        std::string why;
        EXPECT_TRUE(isWholeStream(out, c.kind, &why)) << why;
        const std::string whole = readFile(out);
        const fs::path cut = dir.path() / (std::string("cut-") + c.file);
        for (std::size_t keep = whole.size() - 1; keep + 3000 > whole.size(); --keep) {
            // Without its ID3v1 tag (the last 128 bytes) a file is a whole
            // stream again: the check cannot tell, and the encoders' command
            // lines write no tags.
            if (keep + 128 == whole.size() && whole.compare(keep, 3, "TAG") == 0) continue;
            writeBytes(cut, whole.substr(0, keep));
            ASSERT_FALSE(isWholeStream(cut, c.kind, &why)) << "cut to " << keep << " bytes";
            EXPECT_FALSE(why.empty());
        }
    }
    // Not the stream it should be, or nothing at all.
    EXPECT_FALSE(isWholeStream(wav, StreamKind::Mp3));
    EXPECT_FALSE(isWholeStream(wav, StreamKind::Ogg));
    EXPECT_FALSE(isWholeStream(dir.path() / "plain.mp3", StreamKind::Ogg));
    writeBytes(dir.path() / "empty", "");
    EXPECT_FALSE(isWholeStream(dir.path() / "empty", StreamKind::Mp3));
    EXPECT_FALSE(isWholeStream(dir.path() / "empty", StreamKind::Ogg));
    std::string why;
    EXPECT_FALSE(isWholeStream(dir.path() / "missing.mp3", StreamKind::Mp3, &why));
    EXPECT_EQ(why, "No such file or directory");
}
