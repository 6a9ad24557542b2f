// velmora-tool info and convert, run as a separate program.

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace audio::test;

namespace {

// Runs velmora-tool and returns its standard output (exit code in `code`).
std::string tool(const std::vector<std::string>& args, int& code) {
    std::vector<std::string> argv = {VELMORA_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    code = runCapture(argv, out);
    return out;
}

TEST(Tool, InfoNamesTheDecoderAndLength) {
    TempDir dir;
    const std::string wav = dir.file("mono.wav");
    writeWav(wav, 22050, 1, 22050 * 2, sine(440, 0.5, 22050));
    int code = -1;
    const std::string out = tool({"info", wav}, code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("\"decoder\":\"core\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"rate\":22050"), std::string::npos) << out;
    EXPECT_NE(out.find("\"channels\":1"), std::string::npos) << out;
    EXPECT_NE(out.find("\"bytes\":88200"), std::string::npos) << out;
    EXPECT_NE(out.find("\"seconds\":2"), std::string::npos) << out;

    writeBytes(dir.file("junk.ofr"), std::string(3000, '\x21'));
    const std::string none = tool({"info", dir.file("junk.ofr")}, code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(none.find("\"decoder\":null"), std::string::npos) << none;
    tool({"info", dir.file("missing.wav")}, code);
    EXPECT_NE(code, 0);

    const std::string it = "/usr/share/games/biniax2/music/biniax_common02.it";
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
    ASSERT_TRUE(ffmpeg(wav, flac, {}));
    int code = -1;
    std::string out =
        tool({"convert", flac, dir.file("out.wav"), "--tempo", "30", "--bits", "24"}, code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("\"decoder\":\"flac\""), std::string::npos) << out;
    // 4 s at +30 % tempo last about 3.08 s.
    const std::string info = tool({"info", dir.file("out.wav")}, code);
    const std::size_t at = info.find("\"seconds\":");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_NEAR(std::stod(info.substr(at + 10)), 4.0 / 1.3, 0.05);
    const std::string bytes = readBytes(dir.file("out.wav"));
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes[34], 24); // bits per sample

    out = tool({"convert", wav, dir.file("cut.wav"), "--seconds", "1.5", "--bits", "32"}, code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("\"frames\":66150"), std::string::npos) << out;
    tool({"convert", wav, dir.file("out.mp3")}, code);
    EXPECT_NE(code, 0); // MP3 output comes later
    tool({"convert", wav, dir.file("x.wav"), "--bits", "12"}, code);
    EXPECT_NE(code, 0);
}

} // namespace
