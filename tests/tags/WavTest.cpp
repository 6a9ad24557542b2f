/*
 * Builds small WAV files in memory and checks what the reader derives from their headers. A test
 * changes a few members of a default layout, turns it into bytes, writes them to a temporary file
 * and loads that. A false result from the load means the header could not be read, while a file
 * that was read but is not supported loads with its valid flag off.
 */
#include "Fixtures.h"
#include "tags/WavFile.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::putLe16;
using test::putLe32;
using test::writeBytes;

// The defaults describe exactly one second: 44100 samples * 4 bytes = 176400 data bytes. A test
// that changes the rate or channels must keep data and byte rate in step to stay at 1.0.
struct Layout {
    const char* riff = "RIFF";
    std::uint16_t format = 1;
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    std::uint32_t fmtSize = 16;
    std::string between; // chunks between fmt and data
    std::uint32_t dataBytes = 176400;
    // Added to the true RIFF size, so a test can write a size that doesn't match the file.
    std::int64_t riffSizeDelta = 0;
};

std::string wav(const Layout& l) {
    const std::uint16_t align = std::uint16_t(l.channels * l.bits / 8);
    std::string fmt;
    putLe16(fmt, l.format);
    putLe16(fmt, l.channels);
    putLe32(fmt, l.rate);
    putLe32(fmt, l.rate * align);
    putLe16(fmt, align);
    putLe16(fmt, l.bits);
    // Fills a longer fmt chunk with zeros; a size below 16 would cut off the fields just written.
    fmt.resize(l.fmtSize, '\0');
    std::string body = "WAVEfmt ";
    putLe32(body, l.fmtSize);
    body += fmt + l.between + "data";
    putLe32(body, l.dataBytes);
    body += std::string(l.dataBytes, '\0');
    std::string w = l.riff;
    // The RIFF size leaves out the 8 bytes of the id and the size field itself.
    putLe32(w, std::uint32_t(std::int64_t(body.size()) + l.riffSizeDelta));
    return w + body;
}

template <typename F>
Layout make(F change) {
    Layout l;
    change(l);
    return l;
}

// Writes no pad byte, so the content must have an even length, as RIFF chunks start on even
// offsets.
std::string chunk(const char* id, const std::string& content) {
    std::string c = id;
    putLe32(c, std::uint32_t(content.size()));
    return c + content;
}

// The plain header is 12 + 24 + 8 = 44 bytes. A fact chunk adds 8 + 4 for 56, a LIST chunk 8 + 26
// for 78, four more fmt bytes give 48. The fact count takes precedence over the data size: 22050 /
// 44100 = 0.5 s.
TEST(WavFile, HeaderTable) {
    std::string fact;
    putLe32(fact, 22050);
    struct Case {
        Layout layout;
        bool valid;
        const char* format;
        const char* mode;
        int headerSize;
        std::int32_t samples;
        double duration;
    } cases[] = {
        {make([](Layout&) {}), true, "Windows PCM", "Stereo", 44, 0, 1.0},
        {make([&](Layout& l) { l.between = chunk("fact", fact); }), true, "Windows PCM", "Stereo",
         56, 22050, 0.5},
        // A LIST chunk (as ffmpeg writes) ahead of the data: not a sample count.
        {make([](Layout& l) { l.between = chunk("LIST", std::string(26, 'i')); }), true,
         "Windows PCM", "Stereo", 78, 0, 1.0},
        {make([](Layout& l) { l.format = 0x55, l.channels = 1, l.rate = 88200; }), true,
         "MPEG Layer III", "Mono", 44, 0, 1.0},
        {make([](Layout& l) { l.rate = 96000, l.dataBytes = 384000; }), true, "Windows PCM",
         "Stereo", 44, 0, 1.0},
        {make([](Layout& l) { l.format = 0x11, l.fmtSize = 20; }), true, "DVI/IMA ADPCM", "Stereo",
         48, 0, 1.0},
        {make([](Layout& l) { l.format = 9; }), true, "", "Stereo", 44, 0, 1.0},
        {make([](Layout& l) { l.channels = 6; }), false, "", "Unknown", 0, 0, 0.0},
        {make([](Layout& l) { l.riff = "RIFX"; }), false, "", "Unknown", 0, 0, 0.0},
        {make([](Layout& l) { l.riff = "RF64"; }), false, "", "Unknown", 0, 0, 0.0},
    };
    test::TempDir dir;
    const auto f = dir / "w.wav";
    for (const Case& c : cases) {
        writeBytes(f, wav(c.layout));
        WavFile w;
        ASSERT_TRUE(w.Load(f));
        EXPECT_EQ(w.Valid, c.valid);
        EXPECT_EQ(w.FormatName(), c.format);
        EXPECT_EQ(w.ChannelModeName(), c.mode);
        EXPECT_EQ(w.HeaderSize, c.headerSize);
        EXPECT_EQ(w.SampleCount, c.samples);
        EXPECT_DOUBLE_EQ(w.Duration(), c.duration) << c.format;
        if (c.valid) {
            EXPECT_EQ(w.SampleRate, c.layout.rate);
            EXPECT_EQ(w.FileSize, std::filesystem::file_size(f));
        }
    }
}

TEST(WavFile, ShortAndOddFiles) {
    test::TempDir dir;
    const auto f = dir / "s.wav";
    // Five bytes short of the 44-byte header.
    writeBytes(f, wav({}).substr(0, 39));
    WavFile w;
    EXPECT_FALSE(w.Load(f));
    EXPECT_FALSE(w.Load(dir / "missing.wav"));

    // A RIFF size smaller than the header: the header size is the file size
    // it gives, and the size-based duration is 0.
    Layout l;
    l.dataBytes = 0;
    // Without data the body is 36 bytes, so the field says 36 - 20 = 16 and the reader arrives at
    // 16 + 8 = 24, though 44 bytes are on disk.
    l.riffSizeDelta = -20;
    writeBytes(f, wav(l));
    ASSERT_TRUE(w.Load(f));
    EXPECT_TRUE(w.Valid);
    EXPECT_EQ(w.FileSize, 24u);
    EXPECT_EQ(w.HeaderSize, 24);
    EXPECT_DOUBLE_EQ(w.Duration(), 0.0);
}

} // namespace
} // namespace velmora
