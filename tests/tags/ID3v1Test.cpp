/*
 * Checks Id3v1Tag against files whose last 128 bytes are built by hand, and the genre table it
 * draws on. Most tests write audio() with or without a block() behind it, let the tag load, save
 * or strip the file, and compare the bytes as well as the fields. The audio is always 1000 bytes
 * there, so a tagged file has 1128 and a field lies at 1000 plus its offset in the block. The last
 * test lets eyeD3 read a saved tag, so that an error shared by our reader and writer cannot hide.
 */
#include "Fixtures.h"
#include "tags/Genres.h"
#include "tags/Id3v1Tag.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Neighbouring bytes differ by 7 modulo 256, so the text "TAG" cannot occur in the audio by
// chance, and a shift by the 128 bytes of a tag changes the content and is noticed.
std::string audio(std::size_t n = 1000) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char(i * 7 + 1);
    return s;
}

// Offsets: title 3, artist 33, comment 97 to 126, genre 127; album and year stay zero. Bytes 125
// and 126 are the last two of the comment, or the separator and track in version 1.1. The title
// must fit in 30 bytes, or it runs into the artist field.
std::string block(std::string_view title, char b125, char b126, char genre = 12) {
    std::string b(128, '\0');
    b.replace(0, 3, "TAG");
    b.replace(3, title.size(), title);
    b.replace(33, 6, "Artist");
    b.replace(97, 28, std::string(28, 'c'));
    b[125] = b125;
    b[126] = b126;
    b[127] = genre;
    return b;
}

// The size is asserted first because the loop indexes the table directly. Entries 79 and 80 stand
// on both sides of the border between the standard list and the Winamp extensions. The spellings
// are compared exactly, so correcting one in the table breaks this test.
TEST(GenreNames, PublishedTableWithWinampExtensions) {
    ASSERT_EQ(GenreNames.size(), 148u);
    const std::pair<int, const char*> spots[] = {
        {0, "Blues"},       {12, "Other"}, {40, "AlternRock"},   {67, "Psychadelic"},
        {79, "Hard Rock"},  {80, "Folk"},  {85, "Bebob"},        {92, "Progessive Rock"},
        {123, "A capella"}, {126, "Goa"},  {144, "Trash Metal"}, {147, "Synthpop"}};
    for (const auto& [index, name] : spots)
        EXPECT_EQ(GenreNames[std::size_t(index)], name) << index;
    // The lookup ignores case: "rock" finds entry 17, and an unknown name gives -1.
    EXPECT_EQ(genreIndex("rock"), 17);
    EXPECT_EQ(genreIndex("Nope"), -1);
}

TEST(ID3v1, VersionRuleAndFields) {
    // Version 2 stands for ID3v1.1 and version 1 for 1.0. In the second case the track is the byte
    // 'x', 120.
    struct Case {
        char b125, b126;
        int version, track;
        std::size_t commentLength;
    } cases[] = {
        {0, 5, 2, 5, 28},        // 1.1: zero separator and a track
        {0x20, 'x', 2, 'x', 28}, // a space at 125 and something else at 126 counts as 1.1
        {0, 0, 1, 0, 28},        // 1.0: comment of 28 bytes, padding zero
        {'a', 'b', 1, 0, 30},    // 1.0: all 30 comment bytes
        {0x20, 0x20, 1, 0, 28},  // trailing spaces trimmed
    };
    TempDir dir;
    for (const Case& c : cases) {
        const auto f = dir / "v.mp3";
        // The title ends in two spaces and a control byte, and all three must be trimmed. The
        // genre goes through char(200), which must come back as 200 and not as a negative number.
        writeBytes(f, audio() + block("Title  \x01", c.b125, c.b126, char(200)));
        Id3v1Tag t;
        ASSERT_TRUE(t.Load(f));
        EXPECT_TRUE(t.Exists);
        EXPECT_EQ(t.Version, c.version) << int(c.b125) << "/" << int(c.b126);
        EXPECT_EQ(t.Track, c.track);
        EXPECT_EQ(t.Comment.size(), c.commentLength);
        EXPECT_EQ(t.Title, "Title");
        EXPECT_EQ(t.Artist, "Artist");
        EXPECT_EQ(t.Genre, 200); // no name, kept as is
    }
}

TEST(ID3v1, ShortFileAndFileWithoutTag) {
    TempDir dir;
    const auto small = dir / "small.mp3";
    writeBytes(small, std::string(100, 'x'));
    Id3v1Tag t;
    // The title set here must be gone after the failed Load: a failure clears the fields too.
    t.setTitle("x");
    EXPECT_FALSE(t.Load(small));
    EXPECT_EQ(t.Title, "");
    EXPECT_FALSE(t.Strip(small));
    EXPECT_FALSE(t.Save(small));
    EXPECT_EQ(readBytes(small), std::string(100, 'x'));
    EXPECT_FALSE(t.Load(dir / "missing.mp3"));

    const auto bare = dir / "bare.mp3";
    writeBytes(bare, audio());
    // A file without a tag still loads; only Exists tells the difference. Strip also succeeds then
    // and changes nothing.
    ASSERT_TRUE(t.Load(bare));
    EXPECT_FALSE(t.Exists);
    EXPECT_EQ(t.Version, 1);
    EXPECT_EQ(t.Genre, 255);
    EXPECT_TRUE(t.Strip(bare));
    EXPECT_EQ(readBytes(bare), audio());
    t.setTitle("New");
    ASSERT_TRUE(t.Save(bare));
    EXPECT_EQ(readBytes(bare).size(), 1128u);
    EXPECT_EQ(readBytes(bare).substr(0, 1000), audio());
}

TEST(ID3v1, SaveReplacesTagAndKeepsAudio) {
    TempDir dir;
    const auto f = dir / "s.mp3";
    writeBytes(f, audio() + block("Old", 0, 0));
    ::chmod(f.c_str(), 0640);
    // This object never loaded the file, so Save has to find the old tag itself; otherwise the
    // file would grow to 1256 bytes.
    Id3v1Tag t;
    t.setTitle("  A title that is longer than thirty bytes   ");
    t.setArtist("Café Müller\t ");
    t.setYear("19999");
    t.setComment(std::string(30, 'k'));
    t.setTrack(7);
    t.setGenre(17);
    ASSERT_TRUE(t.Save(f));
    const std::string bytes = readBytes(f);
    ASSERT_EQ(bytes.size(), 1128u);
    EXPECT_EQ(bytes.substr(0, 1000), audio());
    EXPECT_EQ(bytes.substr(1000 + 33, 12),
              std::string("Caf\xE9 M\xFCller\0", 12)); // Windows-1252 in the file
    EXPECT_FALSE(std::filesystem::exists(dir / "s.mp3~"));
    struct stat st {};
    ::stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    Id3v1Tag r;
    ASSERT_TRUE(r.Load(f));
    // The cut at 30 bytes falls just after "than ", and the space left at the end is trimmed on
    // reading, which gives 29 bytes. Leading spaces stay.
    EXPECT_EQ(r.Title, "  A title that is longer than");
    EXPECT_EQ(r.Artist, "Café Müller");
    EXPECT_EQ(r.Year, "1999");
    EXPECT_EQ(r.Version, 2);
    EXPECT_EQ(r.Track, 7);
    EXPECT_EQ(r.Comment, std::string(28, 'k')); // the track takes the last two bytes
    EXPECT_EQ(r.Genre, 17);

    // Track 0 keeps all 30 comment bytes; the tag then reads as 1.0.
    r.setTrack(0);
    ASSERT_TRUE(r.Save(f));
    Id3v1Tag again;
    ASSERT_TRUE(again.Load(f));
    EXPECT_EQ(again.Version, 1);
    // Still 28 bytes, because r had already loaded the shortened comment.
    EXPECT_EQ(again.Comment, std::string(28, 'k'));

    // Characters the code page lacks become '?'; zero bytes inside a text stay.
    Id3v1Tag u;
    u.setTitle("東京");
    u.setAlbum(std::string("a\0b", 3));
    ASSERT_TRUE(u.Save(f));
    ASSERT_TRUE(again.Load(f));
    // One '?' for each character, not for each of its three UTF-8 bytes.
    EXPECT_EQ(again.Title, "??");
    EXPECT_EQ(again.Album, std::string("a\0b", 3));
    EXPECT_EQ(readBytes(f).size(), 1128u);

    EXPECT_TRUE(again.Strip(f));
    EXPECT_EQ(readBytes(f), audio());
}

TEST(ID3v1, FailedSaveLeavesFileAlone) {
    TempDir dir;
    const auto f = dir / "f.mp3";
    writeBytes(f, audio() + block("Old", 0, 0));
    // A read-only file is not replaced behind its permissions, for root as for a user.
    ::chmod(f.c_str(), 0444);
    Id3v1Tag t;
    t.setTitle("New");
    EXPECT_FALSE(t.Save(f));
    EXPECT_FALSE(t.Strip(f));
    EXPECT_EQ(readBytes(f), audio() + block("Old", 0, 0));
}

TEST(ID3v1, IndependentReaderSeesOurTag) {
    VELMORA_REQUIRE_PROGRAM("lame");
    VELMORA_REQUIRE_PROGRAM("eyeD3");
    TempDir dir;
    const auto mp3 = test::makeMp3(dir, "e.mp3");
    ASSERT_FALSE(mp3.empty());
    Id3v1Tag t;
    t.setTitle("Crème brûlée");
    t.setArtist("Artist One");
    t.setTrack(4);
    t.setGenre(17);
    ASSERT_TRUE(t.Save(mp3));
    // The option -1 limits eyeD3 to the ID3v1 tag.
    const test::ProgramRun eyeD3 = test::runProgram({"eyeD3", "--no-color", "-1", mp3.string()});
    ASSERT_EQ(eyeD3.exitCode, 0) << eyeD3.err;
    const std::string& out = eyeD3.out;
    EXPECT_NE(out.find("title: Crème brûlée"), std::string::npos) << out;
    EXPECT_NE(out.find("artist: Artist One"), std::string::npos) << out;
    EXPECT_NE(out.find("track: 4"), std::string::npos) << out;
    EXPECT_NE(out.find("Rock"), std::string::npos) << out;
}

} // namespace
} // namespace velmora
