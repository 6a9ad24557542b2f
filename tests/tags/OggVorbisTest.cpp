/*
 * Checks the Ogg Vorbis reader and writer on files from a real encoder and lets vorbis-tools judge
 * what was written. The usual path is to encode into a temporary directory, load, edit fields,
 * save to the same path, then compare the result with the outside programs and with a new load.
 * Where a save must fail, the bytes on disk or the absence of a leftover "~" file show that
 * nothing was touched. The table of computed values needs no file.
 */
#include "Fixtures.h"
#include "tags/Id3v2Tag.h"
#include "tags/OggVorbisFile.h"

#include <cmath>
#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::readBytes;
using test::runProgram;
using test::TempDir;
using test::writeBytes;

// ogginfo finds the file valid: no warnings, no errors.
void expectValidOgg(const std::filesystem::path& f) {
    const test::ProgramRun ogginfo = runProgram({"ogginfo", f.string()}, test::Errors::WithOutput);
    const std::string& out = ogginfo.out;
    EXPECT_EQ(ogginfo.exitCode, 0) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

// A failed run is recorded with EXPECT, as the ASSERT macros can't be used in a function that
// returns a value; the caller still gets whatever was printed.
std::string vorbisComments(const std::filesystem::path& f) {
    const test::ProgramRun listed = runProgram({"vorbiscomment", "-l", f.string()});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    return listed.out;
}

class OggVorbis : public ::testing::Test {
protected:
    // A skip here also keeps the test body from running, so tests on this fixture need no check of
    // their own.
    void SetUp() override {
        if (!test::haveProgram("oggenc") || !test::haveProgram("ogginfo") ||
            !test::haveProgram("vorbiscomment"))
            GTEST_SKIP() << "vorbis-tools is not installed (scripts/deps.sh installs it)";
    }
    TempDir dir;
};

TEST(OggCrc, MatchesThePagesOfAnEncoder) {
    VELMORA_REQUIRE_PROGRAM("oggenc");
    TempDir dir;
    const auto f = test::makeOgg(dir, "c.ogg");
    ASSERT_FALSE(f.empty());
    const std::string bytes = readBytes(f);
    // An Ogg page is a 27-byte header with the segment count in byte 26, one length byte per
    // segment, then the body. A page with a single segment of 30 bytes is thus 27 + 1 + 30 = 58
    // bytes long.
    const std::size_t segments = std::uint8_t(bytes[26]);
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i)
        body += std::uint8_t(bytes[27 + i]);
    std::string page = bytes.substr(0, 27 + segments + body);
    const std::string stored = page.substr(22, 4);
    // The checksum is taken over the whole page with its own four bytes as zero; left in place,
    // they would change the result.
    page.replace(22, 4, std::string(4, '\0'));
    const std::uint32_t crc = oggCrc(page);
    // Stored lowest byte first: 0x11223344 lies in the file as 44 33 22 11.
    EXPECT_EQ(stored, std::string({char(crc), char(crc >> 8), char(crc >> 16), char(crc >> 24)}));
}

// The fields are picked to hit the reader's choices: spaces around the title are cut, the later of
// two artists wins whatever the case of its name, and "3/12" gives track 3.
TEST_F(OggVorbis, StreamFactsAndFields) {
    const auto f =
        test::makeOgg(dir, "f.ogg",
                      {"-c", "TITLE=  Title  ", "-c", "ARTIST=First", "-c", "artist=Second", "-c",
                       "TRACKNUMBER=3/12", "-c", "DESCRIPTION=Desc", "-c",
                       "REPLAYGAIN_TRACK_GAIN=-3.5 dB", "-c", "Mood=calm"});
    ASSERT_FALSE(f.empty());
    OggVorbisFile o;
    ASSERT_TRUE(o.Load(f));
    EXPECT_EQ(o.FileSize, std::int64_t(std::filesystem::file_size(f)));
    EXPECT_EQ(o.Channels, 2);
    EXPECT_EQ(o.SampleRate, 44100u);
    EXPECT_EQ(o.Samples, 44100);
    EXPECT_EQ(o.Serial, 12345);
    EXPECT_EQ(o.StreamVersion, 0);
    EXPECT_GT(o.NominalBitrate, 0);
    EXPECT_DOUBLE_EQ(o.Duration(), 1.0);
    // Over exactly one second, bytes * 8 / 1000 kbit/s is the same as bytes / 125.
    EXPECT_EQ(o.Bitrate(), std::uint16_t(std::lround(o.FileSize / 125.0)));
    EXPECT_TRUE(o.IsValid());
    EXPECT_EQ(o.Vendor.rfind("Xiph.Org libVorbis", 0), 0u) << o.Vendor;
    EXPECT_EQ(o.Title, "Title");
    EXPECT_EQ(o.Artist, "Second");
    EXPECT_EQ(o.Track, 3);
    EXPECT_EQ(o.Comment, "Desc"); // DESCRIPTION stands in for a missing COMMENT
    // The remaining fields are joined by a zero byte, their names in capitals. That zero is why
    // the length is given: 29 + 1 + 9 = 39.
    EXPECT_EQ(o.ExtraFields, std::string("REPLAYGAIN_TRACK_GAIN=-3.5 dB\0MOOD=calm", 39));

    // Loads into the used object, so the first file's values must give way. PERFORMER fills a
    // missing ARTIST, and 300 is a track number too large for one byte.
    const auto p = test::makeOgg(dir, "p.ogg", {"-c", "PERFORMER=Perf", "-c", "TRACKNUMBER=300"});
    ASSERT_TRUE(o.Load(p));
    EXPECT_EQ(o.Artist, "Perf");
    EXPECT_EQ(o.Track, 300);

    const auto hi = test::makeOgg(dir, "hi.ogg", {}, 96000);
    ASSERT_TRUE(o.Load(hi));
    EXPECT_EQ(o.SampleRate, 96000u);
    EXPECT_DOUBLE_EQ(o.Duration(), 1.0);
}

// The tag size comes off first: (125100 - 100) * 8 bits in 1 s is 1000 kbit/s. Without a sample
// count the nominal rate gives the duration: 250000 bytes at 128 kbit/s last 15.625 s. A sample
// rate of zero yields 0 for both results. The last row lasts 441 / 44100 = 0.01 s, which makes
// 20000 kbit/s, and is not valid although its channels and sample rate are normal.
TEST(OggVorbisComputed, DurationBitrateValidity) {
    struct Case {
        std::int64_t fileSize, id3, samples;
        std::uint32_t rate;
        std::uint16_t nominal;
        std::uint8_t channels;
        double duration;
        std::uint16_t bitrate;
        bool valid;
    } cases[] = {
        {125000 + 100, 100, 44100, 44100, 0, 2, 1.0, 1000, true},
        {250000, 0, 0, 44100, 128, 2, 250000.0 / 128 / 2 / 125 * 2, 128, true},
        {250000, 0, 44100, 0, 128, 2, 0.0, 0, false},
        {250000, 0, 44100, 44100, 128, 7, 1.0, 2000, false},
        {25000, 0, 441, 44100, 128, 2, 0.01, 20000, false},
    };
    for (const Case& c : cases) {
        OggVorbisFile o;
        o.FileSize = c.fileSize;
        o.ID3v2Size = c.id3;
        o.Samples = c.samples;
        o.SampleRate = c.rate;
        o.NominalBitrate = c.nominal;
        o.Channels = c.channels;
        EXPECT_DOUBLE_EQ(o.Duration(), c.duration);
        EXPECT_EQ(o.Bitrate(), c.bitrate);
        EXPECT_EQ(o.IsValid(), c.valid);
    }
}

// A failed load must empty the object as well, or the stale title would pass for the file's own.
TEST_F(OggVorbis, NotOggAndUnreadable) {
    const auto f = dir / "x.ogg";
    writeBytes(f, std::string(5000, 'x'));
    OggVorbisFile o;
    o.Title = "stale";
    EXPECT_FALSE(o.Load(f));
    EXPECT_EQ(o.Title, "");
    EXPECT_EQ(o.FileSize, 0);
    EXPECT_FALSE(o.Save(f));
    EXPECT_FALSE(o.Load(dir / "missing.ogg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.ogg~"));
}

TEST_F(OggVorbis, UnchangedSaveKeepsTheFile) {
    const auto f = test::makeOgg(dir, "u.ogg",
                                 {"-c", "TITLE=T", "-c", "ARTIST=A", "-c", "DATE=2001", "-c",
                                  "REPLAYGAIN_TRACK_GAIN=-3.5 dB"});
    ASSERT_FALSE(f.empty());
    const std::string before = readBytes(f);
    OggVorbisFile o;
    ASSERT_TRUE(o.Load(f));
    ASSERT_TRUE(o.Save(f));
    EXPECT_EQ(readBytes(f), before);
}

TEST_F(OggVorbis, EditsReadByVorbiscomment) {
    const auto f = test::makeOgg(dir, "e.ogg", {"-c", "TITLE=Old", "-c", "X_KEEP=kept value"});
    ASSERT_FALSE(f.empty());
    OggVorbisFile o;
    ASSERT_TRUE(o.Load(f));
    o.Title = "  Новый заголовок ";
    o.Album = "Album";
    o.Track = 7;
    o.Genre = "Jazz";
    ASSERT_TRUE(o.Save(f));
    expectValidOgg(f);
    EXPECT_EQ(vorbisComments(f),
              "TITLE=Новый заголовок\nALBUM=Album\nTRACKNUMBER=7\nGENRE=Jazz\nX_KEEP=kept value\n");
    OggVorbisFile r;
    ASSERT_TRUE(r.Load(f));
    EXPECT_EQ(r.Samples, 44100);

    ASSERT_TRUE(r.Strip(f));
    expectValidOgg(f);
    EXPECT_EQ(vorbisComments(f), "");
    ASSERT_TRUE(r.Load(f));
    // The vendor string shares a header packet with the comments, yet must outlive a strip.
    EXPECT_EQ(r.Vendor, o.Vendor);
    EXPECT_EQ(r.ExtraFields, "");
}

// Entries far beyond 250 bytes survive, and a comment header that grows past
// one page (or shrinks back) is laid out on new pages with the later pages
// renumbered.
TEST_F(OggVorbis, LongEntriesAndHeaderAcrossPages) {
    const auto f = test::makeOgg(dir, "l.ogg", {"-c", "LYRICS=" + std::string(1000, 'l')});
    ASSERT_FALSE(f.empty());
    const auto originalSize = std::filesystem::file_size(f);
    OggVorbisFile o;
    ASSERT_TRUE(o.Load(f));
    EXPECT_EQ(o.ExtraFields, "LYRICS=" + std::string(1000, 'l'));
    // A page holds at most 255 segments of 255 bytes, 65025 in all, so this value can't fit on
    // one.
    const std::string album(120000, 'a');
    o.Album = album;
    ASSERT_TRUE(o.Save(f));
    expectValidOgg(f);
    EXPECT_NE(vorbisComments(f).find("ALBUM=" + album + "\n"), std::string::npos);
    OggFileInfo info;
    ASSERT_TRUE(scanOgg(f, info));
    EXPECT_GE(info.headerPages, 2u);
    OggVorbisFile r;
    ASSERT_TRUE(r.Load(f));
    EXPECT_EQ(r.Album, album);
    EXPECT_EQ(r.Samples, 44100);
    EXPECT_EQ(r.ExtraFields, "LYRICS=" + std::string(1000, 'l'));

    r.Album.clear();
    ASSERT_TRUE(r.Save(f));
    expectValidOgg(f);
    // The size must return with the comments, so no padding or spare page may stay behind.
    EXPECT_EQ(std::filesystem::file_size(f), originalSize);
}

TEST_F(OggVorbis, Id3v2TagInFront) {
    const auto f = test::makeOgg(dir, "i.ogg", {"-c", "TITLE=Ogg title"});
    ASSERT_FALSE(f.empty());
    const auto oggSize = std::int64_t(std::filesystem::file_size(f));
    Id3v2Tag id3;
    id3.setTitle("ID3 title");
    ASSERT_TRUE(id3.Save(f));
    OggVorbisFile o;
    ASSERT_TRUE(o.Load(f));
    EXPECT_EQ(o.ID3v2Size, 4096);
    EXPECT_EQ(o.FileSize, oggSize + 4096);
    EXPECT_EQ(o.Title, "Ogg title");
    // The tag counts in FileSize but not in the bitrate, hence the size taken before it was added.
    EXPECT_EQ(o.Bitrate(), std::uint16_t(std::lround(oggSize / 125.0)));
    o.Title = "Changed";
    ASSERT_TRUE(o.Save(f));
    Id3v2Tag r;
    ASSERT_TRUE(r.Load(f));
    EXPECT_EQ(r.Title, "ID3 title");
    ASSERT_TRUE(o.Load(f));
    EXPECT_EQ(o.Title, "Changed");
    // ogginfo gets the file only after the tag is gone and it starts with an Ogg page again.
    ASSERT_TRUE(r.Strip(f));
    expectValidOgg(f);
}

TEST_F(OggVorbis, DamagedHeaderIsNotRewritten) {
    const auto f = test::makeOgg(dir, "d.ogg");
    ASSERT_FALSE(f.empty());
    OggFileInfo info;
    ASSERT_TRUE(scanOgg(f, info));
    // Cut inside the setup packet: still read, never rewritten.
    const std::string cut = readBytes(f).substr(0, std::size_t(info.secondPagePos) + 200);
    writeBytes(f, cut);
    OggVorbisFile o;
    ASSERT_TRUE(o.Load(f));
    o.Title = "x";
    EXPECT_FALSE(o.Save(f));
    EXPECT_EQ(readBytes(f), cut);
    EXPECT_FALSE(std::filesystem::exists(dir / "d.ogg~"));

    // A page of another stream between the headers: read, but left alone.
    const auto m = test::makeOgg(dir, "m.ogg", {"-c", "TITLE=Muxed"});
    ASSERT_FALSE(m.empty());
    const std::string bytes = readBytes(m);
    ASSERT_TRUE(scanOgg(m, info));
    // The foreign page is a copy of the first one with another serial and cleared header flags.
    // Its checksum is renewed so that the page is sound in itself and the refusal can't come from
    // a bad checksum.
    std::string other = bytes.substr(0, std::size_t(info.secondPagePos));
    other[14] = char(other[14] + 1); // serial
    other[5] = 0;
    other.replace(22, 4, std::string(4, '\0'));
    const std::uint32_t crc = oggCrc(other);
    other.replace(22, 4,
                  std::string({char(crc), char(crc >> 8), char(crc >> 16), char(crc >> 24)}));
    const std::string muxed = bytes.substr(0, std::size_t(info.secondPagePos)) + other +
                              bytes.substr(std::size_t(info.secondPagePos));
    writeBytes(m, muxed);
    ASSERT_TRUE(o.Load(m));
    EXPECT_EQ(o.Title, "Muxed");
    o.Title = "x";
    EXPECT_FALSE(o.Save(m));
    EXPECT_EQ(readBytes(m), muxed);
}

} // namespace
} // namespace velmora
