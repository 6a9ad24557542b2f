/*
 * Checks the WMA reader and the tag writer, first on ASF files put together byte by byte, then on
 * files encoded by ffmpeg. The helpers nest: text and numbers become object contents, objects get
 * an id and a size, and a header wraps them ahead of a dummy data object. The read-only tests load
 * such files and check validity, duration and text. The tag tests load into a data struct, edit
 * it, save and load again, also making sure that attributes nobody edited and the audio come
 * through.
 */
#include "Fixtures.h"
#include "tags/AsfHeader.h"
#include "tags/WmaFile.h"

#include <gtest/gtest.h>
#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <unistd.h>

namespace velmora {
namespace {

using test::putLe16;
using test::putLe32;
using test::putLe64;
using test::readBytes;
using test::runProgram;
using test::TempDir;
using test::writeBytes;

// The size counts the object's own 24-byte head, 16 for the id and 8 for the size, so an empty
// object says 24.
std::string object(const std::string& guid, const std::string& content) {
    std::string o = guid;
    putLe64(o, 24 + content.size());
    return o + content;
}

// Widens each byte to 16 bits, which is right for ASCII only; a UTF-8 letter of two bytes would
// become two characters. The terminator is part of the string and counts in the lengths written by
// the callers.
std::string utf16(const std::string& ascii, bool terminator = true) {
    std::string s;
    for (char c : ascii)
        putLe16(s, std::uint16_t(static_cast<unsigned char>(c)));
    if (terminator) s += std::string(2, '\0');
    return s;
}

// The two rates agree by default: 16000 bytes/s * 8 = 128000 bit/s. The validity test breaks one
// value at a time.
struct Stream {
    std::uint32_t maxBitrate = 128000;
    std::uint16_t channels = 2;
    std::uint32_t sampleRate = 48000;
    std::uint32_t bytesPerSecond = 16000;
};

// The bitrate takes the last four bytes of a 104-byte object. Its offset of 100 counts from the
// object's start, so the 24-byte head is taken off to index the content: bytes 76 to 79, lowest
// first.
std::string fileProperties(std::uint32_t maxBitrate) {
    std::string c(80, '\0');
    for (int i = 0; i < 4; ++i)
        c[std::size_t(100 - 24 + i)] = char((maxBitrate >> (8 * i)) & 0xFF);
    return object(asf::kFileProperties, c);
}

std::string streamProperties(const Stream& s) {
    // 24 bytes of head + 54 = 78.
    std::string c(54, '\0'); // up to the audio format data at offset 78
    putLe16(c, 0x161);
    putLe16(c, s.channels);
    putLe32(c, s.sampleRate);
    putLe32(c, s.bytesPerSecond);
    c += std::string(6, '\0');
    return object(asf::kStreamProperties, c);
}

// The value must be encoded to suit the type: the tests use 0 for UTF-16 text, 1 for raw bytes, 2
// for a flag in four bytes and 3 for a 32-bit number.
struct Descriptor {
    std::string name;
    std::uint16_t type;
    std::string value;
};

std::string extended(const std::vector<Descriptor>& ds) {
    std::string c;
    putLe16(c, std::uint16_t(ds.size()));
    for (const Descriptor& d : ds) {
        const std::string n = utf16(d.name);
        // Lengths are in bytes and include the terminator: "WM/TRACK" has 8 characters and is
        // written as 18. The value length has 16 bits too, so a value can't exceed 65535 bytes.
        putLe16(c, std::uint16_t(n.size()));
        c += n;
        putLe16(c, d.type);
        putLe16(c, std::uint16_t(d.value.size()));
        c += d.value;
    }
    return object(asf::kExtendedContentDescription, c);
}

std::string contentDescription(const std::string& title, const std::string& author) {
    std::string c;
    const std::string t = utf16(title), a = utf16(author);
    // All five lengths come before the first string. The last three are zero, so no bytes follow
    // for them; the title and author must follow in the order of their lengths.
    putLe16(c, std::uint16_t(t.size()));
    putLe16(c, std::uint16_t(a.size()));
    putLe16(c, 0);
    putLe16(c, 0);
    putLe16(c, 0);
    return object(asf::kContentDescription, c + t + a);
}

// An extension with nothing in it: the final 32-bit zero is the size of the objects it holds. The
// writer needs this object to place values too long for the extended description.
std::string headerExtension() {
    std::string c = asfGuid("ABD3D211-A9BA-11CF-8EE6-00C00C205365");
    putLe16(c, 6);
    putLe32(c, 0);
    return object(asf::kHeaderExtension, c);
}

std::string asfFile(const std::vector<std::string>& objects) {
    std::string body;
    for (const std::string& o : objects)
        body += o;
    std::string h = asf::kHeader;
    // The header's own part is 16 + 8 + 4 + 2 = 30 bytes. The size covers the objects passed in,
    // but not the data object, which follows the header as a neighbour.
    putLe64(h, 30 + body.size());
    putLe32(h, std::uint32_t(objects.size()));
    h += "\x01\x02";
    return h + body +
           object(asfGuid("75B22636-668E-11CF-A6D9-00AA0062CE6C"), std::string(600, 'd'));
}

// Every row after the first differs from it in a single value, so a wrong verdict points to one
// rule. 40000 bytes/s stands for 320 kbit/s.
TEST(WmaFile, ValidityRules) {
    struct Case {
        Stream s;
        bool valid;
    } cases[] = {
        {{128000, 2, 48000, 16000}, true},  {{128000, 7, 48000, 16000}, false},
        {{128000, 2, 4000, 16000}, false},  {{128000, 2, 48000, 40000}, false},
        {{320000, 2, 48000, 16000}, false}, {{0, 2, 48000, 16000}, false},
    };
    TempDir dir;
    const auto f = dir / "v.wma";
    for (const Case& c : cases) {
        writeBytes(f, asfFile({fileProperties(c.s.maxBitrate), streamProperties(c.s),
                               contentDescription("Title", "Author")}));
        WmaFile w;
        ASSERT_TRUE(w.Load(f));
        EXPECT_EQ(w.Valid, c.valid) << c.s.channels << " " << c.s.sampleRate;
        // A file found invalid still loads, but nothing of it may show, not even the title it
        // really contains.
        if (!c.valid) {
            EXPECT_EQ(w.SampleRate, 0u);
            EXPECT_EQ(w.Title, "");
            continue;
        }
        const auto size = std::filesystem::file_size(f);
        EXPECT_EQ(w.FileSize, size);
        EXPECT_EQ(w.Bitrate, 128);
        EXPECT_EQ(w.Channels, 2);
        EXPECT_EQ(w.SampleRate, 48000u);
        // The duration comes from the size of the whole file, headers included, at 128000 bit/s.
        EXPECT_DOUBLE_EQ(w.Duration, size * 8.0 / 128000);
        EXPECT_EQ(w.Title, "Title");
        EXPECT_EQ(w.Artist, "Author");
    }
}

TEST(WmaFile, ExtendedDescriptorsAndBadFiles) {
    TempDir dir;
    const auto f = dir / "e.wma";
    std::string dword;
    putLe32(dword, 7);
    // The names are matched without regard to case or outer spaces, and text is cut to 250
    // characters. The year comes last on purpose: it is found only if the reader steps over the
    // full 602 bytes of the album, not just the part it keeps.
    writeBytes(f, asfFile({fileProperties(128000), streamProperties({}),
                           extended({{"WM/TRACK", 3, dword},
                                     {" wm/genre ", 0, utf16("Jazz")},
                                     {"WM/AlbumTitle", 0, utf16(std::string(300, 'x'))},
                                     {"WM/Year", 0, utf16("1999")}})}));
    WmaFile w;
    ASSERT_TRUE(w.Load(f));
    ASSERT_TRUE(w.Valid);
    EXPECT_EQ(w.Track, 0); // a number descriptor is skipped by its length
    EXPECT_EQ(w.Genre, "Jazz");
    EXPECT_EQ(w.Album, std::string(250, 'x'));
    EXPECT_EQ(w.Year, "1999");

    // The object was valid before, so this also shows that a new load resets the flag. Foreign
    // content counts as read but invalid, whereas a file that ends too early makes the load itself
    // fail.
    writeBytes(f, std::string(100, 'n'));
    ASSERT_TRUE(w.Load(f));
    EXPECT_FALSE(w.Valid);
    // The header takes 30 bytes and the object 104, so byte 80 lies inside the object.
    writeBytes(f, asfFile({fileProperties(128000)}).substr(0, 80)); // cut inside an object
    EXPECT_FALSE(w.Load(f));
    EXPECT_FALSE(w.Load(dir / "missing.wma"));
}

// At 256 MiB the size in bits reaches 2^31 and no longer fits a signed 32-bit number. Here
// 314572800 bytes * 8 / 128000 gives 19660.8 s.
TEST(WmaFile, DurationOfFilesBeyond256MiB) {
    TempDir dir;
    const auto f = dir / "big.wma";
    writeBytes(f, asfFile({fileProperties(128000), streamProperties({})}));
    const std::uint64_t size = 300ull << 20; // sparse
    // Growing the file this way leaves a hole, so on common file systems the test needs little
    // disk space.
    ASSERT_EQ(::truncate(f.c_str(), off_t(size)), 0);
    WmaFile w;
    ASSERT_TRUE(w.Load(f));
    ASSERT_TRUE(w.Valid);
    EXPECT_DOUBLE_EQ(w.Duration, size * 8.0 / 128000);
}

// The hour shows up only from 3600000 ms on, and the minutes get two digits only behind an hour:
// 3725000 ms is 1 h, 2 min and 5 s, so "1:02:05".
TEST(FormatDurationMs, Forms) {
    struct Case {
        std::int64_t ms;
        bool withMs;
        const char* text;
    } cases[] = {{3599999, true, "59:59.999"}, {3600000, true, "1:00:00.000"},
                 {61005, true, "1:01.005"},    {0, true, "0:00.000"},
                 {61005, false, "1:01"},       {3725000, false, "1:02:05"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatDurationMs(c.ms, c.withMs), c.text);
}

TEST(WmaTags, ReadModifyAddDelete) {
    TempDir dir;
    const auto f = dir / "t.wma";
    std::string dword;
    putLe32(dword, 5);
    const std::string original =
        asfFile({fileProperties(128000), headerExtension(), streamProperties({}),
                 contentDescription("T", "A"),
                 extended({{"WM/TrackNumber", 3, dword},
                           {"WM/Genre", 0, utf16("Rock")},
                           {"X/Private", 1, std::string("\x01\x02\x03", 3)},
                           {"IsVBR", 2, std::string("\x01\0\0\0", 4)},
                           {"WMFSDKVersion", 0, utf16("12.0")}})});
    writeBytes(f, original);
    WmaTagsData d;
    ASSERT_TRUE(LoadWmaTags(f, d));
    EXPECT_EQ(d.Title, "T");
    EXPECT_EQ(d.Author, "A");
    EXPECT_EQ(d.Genre, "Rock");
    EXPECT_EQ(d.TrackNumber, "5");
    EXPECT_EQ(d.SdkVersion, "12.0");
    EXPECT_TRUE(d.IsVbr);
    EXPECT_EQ(d.FileSize, std::int64_t(original.size()));

    // Unchanged: the file comes back as it was (the track number as text).
    d.TrackNumber.clear();
    // Without a path the save goes to the file that the load noted in d.
    ASSERT_TRUE(SaveWmaTags(d));
    // Set again in memory only; the later save has to add it as a new attribute, since the file no
    // longer has one.
    d.TrackNumber = "5";
    WmaTagsData again;
    ASSERT_TRUE(LoadWmaTags(f, again));
    EXPECT_EQ(again.TrackNumber, "");

    d.Title = "Заголовок";              // not in Windows-1252
    d.Author.clear();                   // deleted
    d.Composer = "Comp";                // added
    // In UTF-16 these are 80000 bytes, more than a 16-bit length can state.
    d.Lyrics = std::string(40000, 'l'); // too long for the extended object
    // Without a Header Extension object there is no room for it: refused.
    const auto bare = dir / "bare.wma";
    const std::string bareBytes = asfFile({fileProperties(128000), streamProperties({})});
    writeBytes(bare, bareBytes);
    EXPECT_FALSE(SaveWmaTags(bare, d));
    EXPECT_EQ(readBytes(bare), bareBytes);
    EXPECT_FALSE(std::filesystem::exists(dir / "bare.wma~"));
    // The same data is accepted here because this file was built with a Header Extension.
    ASSERT_TRUE(SaveWmaTags(f, d));
    EXPECT_FALSE(std::filesystem::exists(dir / "t.wma~"));
    WmaTagsData r;
    ASSERT_TRUE(LoadWmaTags(f, r));
    EXPECT_EQ(r.Title, "Заголовок");
    EXPECT_EQ(r.Author, "");
    EXPECT_EQ(r.Composer, "Comp");
    EXPECT_EQ(r.Genre, "Rock");
    EXPECT_EQ(r.TrackNumber, "5");
    EXPECT_EQ(r.Lyrics, std::string(40000, 'l'));
    const std::string bytes = readBytes(f);
    EXPECT_NE(bytes.find(std::string("\x01\x02\x03", 3)), std::string::npos); // kept
    // The data object is the last 24 + 600 = 624 bytes. It must be unchanged although the header
    // before it has grown.
    EXPECT_EQ(bytes.substr(bytes.size() - 624), original.substr(original.size() - 624));
    EXPECT_EQ(r.FileSize, std::int64_t(bytes.size()));
}

TEST(WmaTags, MissingFile) {
    TempDir dir;
    WmaTagsData d;
    EXPECT_FALSE(LoadWmaTags(dir / "none.wma", d));
    EXPECT_FALSE(SaveWmaTags(dir / "none.wma", d));
    writeBytes(dir / "n.wma", "not asf");
    EXPECT_FALSE(LoadWmaTags(dir / "n.wma", d));
    // After a failed load the save must be refused as well, leaving the seven bytes in place.
    EXPECT_FALSE(SaveWmaTags(d));
    EXPECT_EQ(readBytes(dir / "n.wma"), "not asf");
}

TEST(WmaTags, FfmpegFileRoundTrip) {
    VELMORA_REQUIRE_PROGRAM("ffmpeg");
    VELMORA_REQUIRE_PROGRAM("ffprobe");
    TempDir dir;
    const auto wav = dir / "s.wav";
    writeBytes(wav, test::sineWav(44100, 2, 0.5));
    const auto f = dir / "f.wma";
    ASSERT_EQ(test::run({"ffmpeg", "-v", "error", "-i", wav.string(), "-c:a", "wmav2", "-b:a",
                         "64k", "-metadata", "title=Old", "-metadata", "artist=Someone",
                         "-metadata", "mood=calm", "-fflags", "+bitexact", f.string()}),
              0);
    const std::string original = readBytes(f);
    WmaFile w;
    ASSERT_TRUE(w.Load(f));
    EXPECT_TRUE(w.Valid);
    EXPECT_EQ(w.SampleRate, 44100u);
    EXPECT_EQ(w.Channels, 2);
    EXPECT_EQ(w.Bitrate, 64);
    WmaTagsData d;
    ASSERT_TRUE(LoadWmaTags(f, d));
    EXPECT_EQ(d.Title, "Old");
    EXPECT_EQ(d.Author, "Someone");
    // Has to come before the edits, as it is compared with the encoder's bytes. It shows that
    // loading and saving lose nothing, including the mood attribute.
    ASSERT_TRUE(SaveWmaTags(d));
    EXPECT_EQ(readBytes(f), original); // an unchanged save rewrites the same bytes

    d.Title = "Ünïcødé ✓";
    d.Author.clear();
    d.AlbumTitle = "Album";
    ASSERT_TRUE(SaveWmaTags(d));
    const test::ProgramRun probe = runProgram({"ffprobe", "-v", "error", "-show_entries",
                                               "format_tags", "-of", "default=nw=1", f.string()});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    const std::string& out = probe.out;
    EXPECT_NE(out.find("TAG:title=Ünïcødé ✓\n"), std::string::npos) << out;
    EXPECT_NE(out.find("TAG:album=Album\n"), std::string::npos) << out;
    EXPECT_NE(out.find("TAG:mood=calm\n"), std::string::npos) << out;
    // An emptied field is removed from the file, not written as an empty attribute.
    EXPECT_EQ(out.find("TAG:artist="), std::string::npos) << out;
    // The audio still decodes in full.
    const test::ProgramRun decoded =
        runProgram({"ffmpeg", "-v", "error", "-xerror", "-i", f.string(), "-f", "null", "-"},
                   test::Errors::WithOutput);
    ASSERT_EQ(decoded.exitCode, 0) << decoded.out;
    EXPECT_EQ(decoded.out, "");
}

// ffmpeg keeps a comment as an extended "Description" attribute. The reader
// shows it, and a save puts the new comment into the Content Description as
// well, where other programs look for it.
TEST(WmaTags, CommentGoesToTheContentDescription) {
    VELMORA_REQUIRE_PROGRAM("ffmpeg");
    VELMORA_REQUIRE_PROGRAM("ffprobe");
    TempDir dir;
    const auto f = dir / "c.wma";
    ASSERT_EQ(test::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=0.5", "-c:a",
                         "wmav2", "-metadata", "comment=Old comment", f.string()}),
              0);
    WmaFile w;
    ASSERT_TRUE(w.Load(f));
    EXPECT_EQ(w.Comment, "Old comment");
    WmaTagsData d;
    ASSERT_TRUE(LoadWmaTags(f, d));
    EXPECT_EQ(d.Description, "Old comment");

    // Asks two independent readers: the ffprobe listing goes into the argument, TagLib's comment
    // is returned as UTF-8. EXPECT is used because a lambda that returns a value can't hold an
    // ASSERT.
    auto others = [&](std::string& ffprobeTags) {
        const test::ProgramRun probe =
            runProgram({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of",
                        "default=nw=1", f.string()});
        EXPECT_EQ(probe.exitCode, 0) << probe.err;
        ffprobeTags = probe.out;
        TagLib::ASF::File file(f.c_str());
        EXPECT_TRUE(file.isValid());
        return file.tag()->comment().to8Bit(true);
    };
    d.Description = "New comment ✓";
    ASSERT_TRUE(SaveWmaTags(d));
    std::string out;
    EXPECT_EQ(others(out), "New comment ✓");
    EXPECT_NE(out.find("TAG:comment=New comment ✓\n"), std::string::npos) << out;
    // The old extended attribute must not stay beside the new comment, or programs would disagree
    // on which one is current.
    EXPECT_EQ(out.find("Old comment"), std::string::npos) << out;
    ASSERT_TRUE(w.Load(f));
    EXPECT_EQ(w.Comment, "New comment ✓");
    WmaTagsData r;
    ASSERT_TRUE(LoadWmaTags(f, r));
    EXPECT_EQ(r.Description, "New comment ✓");

    d.Description.clear(); // every copy goes
    ASSERT_TRUE(SaveWmaTags(d));
    EXPECT_EQ(others(out), "");
    EXPECT_EQ(out.find("TAG:comment="), std::string::npos) << out;
    ASSERT_TRUE(w.Load(f));
    EXPECT_EQ(w.Comment, "");
}

} // namespace
} // namespace velmora
