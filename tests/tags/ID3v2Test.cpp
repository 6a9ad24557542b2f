/*
 * Checks how ID3v2 tags of versions 2.2, 2.3 and 2.4 are read, and what a save or strip leaves in
 * the file. Tests build frame content, wrap it with frame() and tag(), put audio() behind it and
 * load the result with Id3v2Tag. After a save they load the file into a second object, and use
 * parseId3v2 where frames that feed no field matter. Loops over cases reuse one file name, so each
 * round must write the whole file before it loads. Tests with lame and eyeD3 compare with an
 * outside reader and skip when a program is missing.
 */
#include "Fixtures.h"
#include "tags/Id3v2Tag.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace velmora {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Seven bits go in each byte, so the top bit stays clear: 257 becomes 00 00 02 01, since 2 * 128 +
// 1 = 257. Values need to stay below 2^28; higher bits are lost.
std::string syncsafe(std::uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// Version 2 has a six-byte header, made of a three-letter id and a three-byte size, and ignores
// the flags. Versions 3 and 4 have ten bytes and differ in the size: plain big-endian in 3,
// syncsafe in 4. The id must have the length the version needs, as it is copied unchecked.
std::string frame(int version, const std::string& id, const std::string& content,
                  std::string flags = std::string(2, '\0')) {
    std::string f = id;
    if (version == 2) {
        const auto n = std::uint32_t(content.size());
        f += char(n >> 16);
        f += char(n >> 8);
        f += char(n);
        return f + content;
    }
    if (version == 4) {
        f += syncsafe(std::uint32_t(content.size()));
    } else {
        test::putBe32(f, std::uint32_t(content.size()));
    }
    return f + flags + content;
}

// The size in the header covers frames and padding but not the ten header bytes, so the whole tag
// takes ten more than the number stored. In flags, 0x80 marks unsynchronisation and 0x40 an
// extended header.
std::string tag(int version, const std::string& frames, std::size_t padding = 0, char flags = 0) {
    std::string t = "ID3";
    t += char(version);
    t += '\0';
    t += flags;
    t += syncsafe(std::uint32_t(frames.size() + padding));
    return t + frames + std::string(padding, '\0');
}

// Starts with an MPEG frame sync, not with "ID3", so a file holding only these bytes counts as
// untagged.
std::string audio() {
    std::string a = "\xFF\xFB\x90\x00";
    for (int i = 0; i < 500; ++i)
        a += char(i);
    return a;
}

// Writes no byte order mark; a caller that uses encoding 1 puts FF FE in front itself.
std::string utf16le(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        test::putLe16(out, std::uint16_t(c));
    return out;
}

TEST(ID3v2, TagSizeRule) {
    // The size is the whole tag with its header: 2 * 128 + 1 = 257, plus 10, or plus 20 when flag
    // 0x10 announces a footer. 7F 7F gives 16383, more than the 1000 bytes of the file, so the
    // answer is 0. The last byte 0x80 counts as 128, which shows that the top bit is not masked
    // off.
    struct Case {
        std::string header;
        std::uint64_t fileSize;
        std::int64_t size;
    } cases[] = {
        {std::string("ID3\x03\0\0\0\0\x02\x01", 10), 1000, 257 + 10},
        {std::string("ID3\x04\0\x10\0\0\x02\x01", 10), 1000, 257 + 20}, // footer
        {std::string("ID3\x03\0\0\0\0\x7F\x7F", 10), 1000, 0},          // larger than the file
        {std::string("ID3\x03\0\0\0\0\x00\x80", 10), 1000, 128 + 10},   // bit 7 taken whole
        {std::string("XYZ\x03\0\0\0\0\x02\x01", 10), 1000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(id3v2TagSize(c.header, c.fileSize), c.size);
}

TEST(ID3v2, TextEncodingsAndSlots) {
    // The first byte of each content names the encoding: 0 Windows-1252, 1 UTF-16 with a byte
    // order mark, 2 UTF-16BE, 3 UTF-8. Text ends at its terminator, so the "zz" in the second case
    // must not appear, and spaces around the text are trimmed.
    struct Case {
        std::string content;
        std::string text;
    } cases[] = {
        {std::string("\0Caf\xE9  \0\0", 9), "Café"},
        {"\x01\xFF\xFE" + utf16le(u"Ab\u00FF\u0416") + std::string(2, '\0') + "zz",
         "AbÿЖ"},                                     // low byte 0xFF kept
        {std::string("\x01\xFE\xFF\0A\0b", 7), "Ab"}, // BOM FE FF: big-endian
        {std::string("\x02\x04\x16\0x", 5), "Жx"},    // UTF-16BE without BOM
        {"\x03  \xE6\x9D\xB1\xE4\xBA\xAC ", "東京"},  // UTF-8
    };
    TempDir dir;
    for (const Case& c : cases) {
        const auto f = dir / "t.mp3";
        // Each content is tried as a title in a file and then directly, so a failure of only the
        // first check points to the frame walk rather than the decoder.
        writeBytes(f, tag(3, frame(3, "TIT2", c.content)) + audio());
        Id3v2Tag t;
        ASSERT_TRUE(t.Load(f));
        EXPECT_EQ(t.Title, c.text);
        EXPECT_EQ(id3v2DecodeText(c.content), c.text);
    }
}

TEST(ID3v2, FieldsFromFrames) {
    TempDir dir;
    const auto f = dir / "f.mp3";
    // Explicit lengths keep the zero bytes that would otherwise end the literal. Some literals are
    // split because an escape takes in the digits after it: "\03" would be a single byte, and
    // "\x01e" would read the e as a hex digit. Changing a text means counting its length again.
    const std::string frames =
        frame(3, "TIT1", std::string("\0Group", 6)) + frame(3, "TOAL", std::string("\0Orig", 5)) +
        frame(3, "TRCK",
              std::string("\0"
                          "3/12",
                          5)) +
        frame(3, "TCON", std::string("\0(17)Rock", 9)) +
        frame(3, "COMM", std::string("\0engdesc\0The comment", 19)) +
        frame(3, "COMM",
              "\x01"
              "eng\xFF\xFE" +
                  utf16le(u"d") + std::string(2, '\0') + "\xFF\xFE" + utf16le(u"Wide")) +
        frame(3, "WXXX", std::string("\0\0http://x.example/", 19)) +
        frame(3, "TDRC",
              std::string("\0"
                          "2004-05-06",
                          11)) +
        frame(3, "TPE1", std::string("\0First", 6)) + frame(3, "TPE1", std::string("\0Second", 7)) +
        frame(3, "TOPE", std::string("\0Orig Artist", 12)) +
        frame(3, "TXXX", std::string("\x05weird", 6)); // encoding 5: not a slot
    writeBytes(f, tag(3, frames, 100) + audio());
    Id3v2Tag t;
    ASSERT_TRUE(t.Load(f));
    EXPECT_TRUE(t.Exists);
    EXPECT_EQ(t.Version, 3);
    // 100 bytes of padding and the ten-byte tag header come on top of the frames.
    EXPECT_EQ(t.Size, std::int32_t(frames.size() + 110));
    // There is no TIT2 or TALB here, so TIT1 and TOAL stand in for title and album.
    EXPECT_EQ(t.Title, "Group");
    EXPECT_EQ(t.Album, "Orig");
    EXPECT_EQ(t.Track, 3);
    EXPECT_EQ(t.TrackText, "3/12");
    // The number in parentheses is dropped when a name follows it.
    EXPECT_EQ(t.Genre, "Rock");
    EXPECT_EQ(t.Comment, "Wide"); // the last COMM, UTF-16 text after its description
    EXPECT_EQ(t.Link, "http://x.example/");
    EXPECT_EQ(t.Year, "2004");
    // With two TPE1 frames the later one wins, as with COMM.
    EXPECT_EQ(t.Artist, "Second");
    EXPECT_EQ(t.OrigArtist, "Orig Artist");

    writeBytes(f, tag(3, frame(3, "TCON", std::string("\0(17)", 5))) + audio());
    ASSERT_TRUE(t.Load(f));
    // A bare number in parentheses leaves no genre name. The same object is loaded again, so this
    // also shows that "Rock" from the first load is not kept.
    EXPECT_EQ(t.Genre, "");
}

TEST(ID3v2, Version24SizesAreSyncsafe) {
    TempDir dir;
    const auto f = dir / "v4.mp3";
    // A picture of 5000 bytes (its syncsafe size differs from the plain reading)
    // followed by the title.
    const std::string pic = std::string("\0image/png\0\x03\0", 13) + std::string(5000, 'P');
    // The picture frame holds 13 + 5000 = 5013 bytes, stored syncsafe as 00 00 27 15. Read as a
    // plain number that is 10005, beyond the end of the tag, so the title is found only if the
    // size is read the right way.
    writeBytes(f, tag(4, frame(4, "APIC", pic) + frame(4, "TIT2", "\x03Title after picture") +
                             frame(4, "TPE1",
                                   std::string("\x03"
                                               "A\0B",
                                               4),
                                   std::string("\0\0", 2))) +
                      audio());
    Id3v2Tag t;
    ASSERT_TRUE(t.Load(f));
    EXPECT_EQ(t.Version, 4);
    EXPECT_EQ(t.Title, "Title after picture");
    EXPECT_EQ(t.Artist, std::string("A\0B", 3)); // two values; the zero between them is kept
}

// Some taggers wrote version 2.4 frame sizes as plain numbers: the walk that
// stays valid decides how the sizes are read.
TEST(ID3v2, Version24PlainSizesAreRecognised) {
    // Like frame() for version 4, except that the size is written as a plain big-endian number.
    auto plainFrame = [](const std::string& id, const std::string& content) {
        std::string f = id;
        test::putBe32(f, std::uint32_t(content.size()));
        return f + std::string(2, '\0') + content;
    };
    // The content is 5013 bytes, 0x1395 as a plain size, and its last byte 0x95 has the top bit
    // set.
    const std::string pic = std::string("\0image/png\0\x03\0", 13) + std::string(5000, 'P');
    // In the "zeros" case the wrong reading finds zero bytes where the next frame id should be,
    // which looks just like padding. A reader that accepts this as the end of the frames loses the
    // title.
    struct Case {
        const char* name;
        std::string frames;
        std::size_t padding;
    } cases[] = {
        // A size byte of 0x80 or more is no syncsafe number.
        {"picture", plainFrame("APIC", pic) + plainFrame("TIT2", std::string("\0Plain", 6)), 100},
        // 256 as syncsafe is 128 and lands inside the zeros of the content.
        {"zeros",
         plainFrame("PRIV", std::string(256, '\0')) + plainFrame("TIT2", std::string("\0Plain", 6)),
         0},
        // Syncsafe reading of 0x0100 lands inside the text.
        {"text",
         plainFrame("TXXX", std::string("\0d\0") + std::string(253, 'x')) +
             plainFrame("TIT2", std::string("\0Plain", 6)),
         0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = dir / "plain.mp3";
        writeBytes(f, tag(4, c.frames, c.padding) + audio());
        Id3v2Tag t;
        ASSERT_TRUE(t.Load(f));
        EXPECT_EQ(t.Title, "Plain");
        // Saved as 2.3, the tag keeps its other frames.
        t.setArtist("A");
        ASSERT_TRUE(t.Save(f));
        const std::string bytes = readBytes(f);
        const ParsedId3v2 parsed = parseId3v2(bytes, bytes.size());
        // The frame carried over, the title and the new artist.
        EXPECT_EQ(parsed.frames.size(), 3u);
        Id3v2Tag r;
        ASSERT_TRUE(r.Load(f));
        EXPECT_EQ(r.Title, "Plain");
        EXPECT_EQ(r.Artist, "A");
    }
}

TEST(ID3v2, UnsynchronisedAndExtendedHeaderTags) {
    TempDir dir;
    const auto f = dir / "u.mp3";
    // Tag-level unsynchronisation: FF 00 in the stored bytes stands for FF.
    std::string frames = frame(3, "TIT2", "\x01\xFF\xFE" + utf16le(u"Hi"));
    std::string stored;
    for (char c : frames) {
        stored += c;
        if (c == '\xFF') stored += '\0';
    }
    writeBytes(f, tag(3, stored, 0, char(0x80)) + audio());
    Id3v2Tag t;
    ASSERT_TRUE(t.Load(f));
    EXPECT_EQ(t.Title, "Hi");

    std::string ext;
    // In version 2.3 the extended header's size leaves out its own four bytes: 6 means ten bytes
    // in all, and the first frame starts after them.
    test::putBe32(ext, 6);
    ext += std::string(6, '\0');
    writeBytes(f, tag(3, ext + frame(3, "TIT2", std::string("\0Ext", 4)), 0, char(0x40)) + audio());
    ASSERT_TRUE(t.Load(f));
    EXPECT_EQ(t.Title, "Ext");
}

TEST(ID3v2, NoTagAndBadSizes) {
    TempDir dir;
    const auto f = dir / "n.mp3";
    writeBytes(f, audio());
    Id3v2Tag t;
    ASSERT_TRUE(t.Load(f));
    EXPECT_FALSE(t.Exists);
    // Strip reports false when there is no ID3v2 tag, unlike Id3v1Tag, which reports success for a
    // file without its tag.
    EXPECT_FALSE(t.Strip(f));
    EXPECT_EQ(readBytes(f), audio());
    EXPECT_FALSE(t.Load(dir / "missing.mp3"));
    // Three bytes are fewer than the ten of a tag header, so the load fails although the marker is
    // there.
    writeBytes(dir / "tiny.mp3", "ID3");
    EXPECT_FALSE(t.Load(dir / "tiny.mp3"));

    t.setTitle("  New title \n");
    ASSERT_TRUE(t.Save(f));
    std::string bytes = readBytes(f);
    // A small new tag is padded to 4096 bytes, header included, and the audio follows directly.
    ASSERT_EQ(bytes.size(), 4096 + audio().size());
    EXPECT_EQ(bytes.substr(4096), audio());
    Id3v2Tag r;
    ASSERT_TRUE(r.Load(f));
    EXPECT_EQ(r.Size, 4096);
    EXPECT_EQ(r.Version, 3);
    EXPECT_EQ(r.Title, "New title");

    // A declared size beyond the file: Size 0, nothing read; a save puts the
    // new tag in front and keeps the old bytes behind it.
    const std::string broken = std::string("ID3\x03\0\0\x7F\x7F\x7F\x7F", 10) + "rest";
    writeBytes(f, broken);
    ASSERT_TRUE(r.Load(f));
    EXPECT_TRUE(r.Exists);
    EXPECT_EQ(r.Size, 0);
    // This saves t, which holds the title from above, not r, which has just loaded the broken
    // file.
    ASSERT_TRUE(t.Save(f));
    bytes = readBytes(f);
    EXPECT_EQ(bytes.size(), 4096 + broken.size());
    EXPECT_EQ(bytes.substr(4096), broken);
}

TEST(ID3v2, PlacementAndPadding) {
    // The old tag is 10 bytes of header, 14 of title frame (10 + 4) and the padding, so the
    // paddings here make tags of exactly 2000 and 10000 bytes. The new title needs only 10 + 10 +
    // 1 + 5 = 26 bytes and fits in both.
    struct Case {
        std::size_t oldPadding;  // padding of the existing tag
        std::size_t newTagBytes; // expected size of the written tag
    } cases[] = {
        {2000 - 10 - 14, 2000},  // fits in the old 2000-byte tag: written at its size
        {10000 - 10 - 14, 4096}, // old tag above 4096: shrinks to 4096
    };
    TempDir dir;
    for (const Case& c : cases) {
        const auto f = dir / "p.mp3";
        writeBytes(f, tag(3, frame(3, "TIT2", std::string("\0Old", 4)), c.oldPadding) + audio());
        Id3v2Tag t;
        ASSERT_TRUE(t.Load(f));
        t.setTitle("Short");
        ASSERT_TRUE(t.Save(f));
        const std::string bytes = readBytes(f);
        EXPECT_EQ(bytes.size(), c.newTagBytes + audio().size());
        EXPECT_EQ(bytes.substr(c.newTagBytes), audio());
        Id3v2Tag r;
        ASSERT_TRUE(r.Load(f));
        EXPECT_EQ(r.Title, "Short");
        EXPECT_EQ(r.Size, std::int32_t(c.newTagBytes));
    }
    // Frames needing more than 4096 bytes: exact size, no padding.
    const auto f = dir / "big.mp3";
    writeBytes(f, audio());
    Id3v2Tag t;
    t.setComment(std::string(5000, 'c'));
    ASSERT_TRUE(t.Save(f));
    Id3v2Tag r;
    ASSERT_TRUE(r.Load(f));
    // Tag header, frame header, encoding byte, language, the terminator of the empty description
    // and the text: 5025 bytes.
    EXPECT_EQ(r.Size, 10 + 10 + 1 + 3 + 1 + 5000);
    EXPECT_EQ(r.Comment, std::string(5000, 'c')); // read whole, not cut at 500 bytes
    EXPECT_TRUE(r.Strip(f));
    EXPECT_EQ(readBytes(f), audio());
}

// Frames a save does not write survive it, converted to 2.3 where needed.
TEST(ID3v2, SaveKeepsOtherFrames) {
    // Only the signature is real; the filler makes the picture long enough to show a cut or a
    // shift.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, '\x11');
    // Every case holds an old title, a picture, lyrics and a described comment in the form of its
    // version. The frames that must not reach the 2.3 tag are TDRC and RVA2 in the version 4 case
    // and CRM in the version 2 case.
    struct Case {
        int version;
        std::string frames;
    } cases[] = {
        {3, frame(3, "TIT2", std::string("\0Old", 4)) +
                frame(3, "APIC", std::string("\0image/png\0\x03\0", 13) + png) +
                frame(3, "USLT", std::string("\0eng\0Lyrics line", 16)) +
                frame(3, "PRIV", std::string("owner\0data", 10)) +
                frame(3, "COMM", std::string("\0engiTunNORM\0 000", 17))},
        {4, frame(4, "TIT2", "\x03Old") +
                frame(4, "APIC", std::string("\x03image/png\0\x03\0", 13) + png) +
                frame(4, "USLT",
                      std::string("\x03"
                                  "eng\0Lyrics line",
                                  16)) +
                frame(4, "PRIV", std::string("owner\0data", 10)) +
                frame(4, "COMM",
                      std::string("\x03"
                                  "engiTunNORM\0 000",
                                  17)) +
                frame(4, "TDRC",
                      std::string("\x03"
                                  "2004-05-06T07:08",
                                  17)) +
                frame(4, "RVA2", "x")},
        {2, frame(2, "TT2", std::string("\0Old", 4)) +
                frame(2, "PIC", std::string("\0PNG\x03\0", 6) + png) +
                frame(2, "ULT", std::string("\0eng\0Lyrics line", 16)) +
                frame(2, "COM", std::string("\0engiTunNORM\0 000", 17)) +
                frame(2, "CRM", "secret")},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const auto f = dir / "k.mp3";
        writeBytes(f, tag(c.version, c.frames) + audio());
        Id3v2Tag t;
        ASSERT_TRUE(t.Load(f));
        t.setTitle("New ✓");
        t.setComment("Plain comment");
        ASSERT_TRUE(t.Save(f));
        const std::string bytes = readBytes(f);
        // The new tag's own size field has to lead exactly to the first audio byte.
        const std::int64_t size = id3v2TagSize(bytes, bytes.size());
        EXPECT_EQ(bytes.substr(std::size_t(size)), audio());
        const ParsedId3v2 parsed = parseId3v2(bytes, bytes.size());
        ASSERT_EQ(parsed.version, 3);
        // The map keeps just the last frame of each id, so the COMM frames, of which two are
        // expected, are collected separately.
        std::map<std::string, std::string> byId;
        std::vector<std::string> comments;
        for (const Id3v2Frame& fr : parsed.frames) {
            byId[fr.id] = fr.data;
            if (fr.id == "COMM") comments.push_back(fr.data);
        }
        ASSERT_TRUE(byId.count("APIC"));
        // The picture is compared from the end because the bytes before it change in conversion:
        // the three-letter "PNG" of version 2.2 becomes the type "image/png".
        EXPECT_EQ(byId["APIC"].substr(byId["APIC"].size() - png.size()), png);
        EXPECT_EQ(byId["APIC"].substr(1, 10), std::string("image/png\0", 10));
        ASSERT_TRUE(byId.count("USLT"));
        EXPECT_NE(byId["USLT"][0], '\x03'); // no UTF-8 in a 2.3 tag
        EXPECT_EQ(comments.size(), 2u);     // ours and the described one
        EXPECT_FALSE(byId.count("RVA2"));
        EXPECT_FALSE(byId.count("TDRC"));
        EXPECT_FALSE(byId.count("CRM"));
        // Version 2.3 has no single timestamp frame, so 2004-05-06T07:08 is split. TDAT holds day
        // and month, "0605", and TIME holds hour and minute, "0708".
        if (c.version == 4) {
            EXPECT_EQ(byId["TDAT"], std::string("\0"
                                                "0605",
                                                5));
            EXPECT_EQ(byId["TIME"], std::string("\0"
                                                "0708",
                                                5));
        }
        // The 2.2 case contains no PRIV frame to look for.
        if (c.version != 2) {
            EXPECT_EQ(byId["PRIV"], std::string("owner\0data", 10));
        }
        Id3v2Tag r;
        ASSERT_TRUE(r.Load(f));
        EXPECT_EQ(r.Title, "New ✓"); // not in Windows-1252: written as UTF-16
        EXPECT_EQ(byId["TIT2"].substr(0, 3), "\x01\xFF\xFE");
        // The described comment is also in the tag, yet the field must show the one that was set.
        EXPECT_EQ(r.Comment, "Plain comment");
    }
}

// A field the user clears stays clear although frames of the old tag could
// feed it (a described comment or link, TIT1 and TOAL for title and album).
TEST(ID3v2, ClearedFieldsStayClear) {
    // Each of these frames except PRIV can fill a field on loading. PRIV fills none and serves as
    // proof that a save drops only what would bring a cleared field back.
    const std::string described = frame(3, "COMM", std::string("\0engNote\0Old comment", 20)) +
                                  frame(3, "WXXX", std::string("\0Home\0http://old.example", 24)) +
                                  frame(3, "TIT1", std::string("\0Old group", 10)) +
                                  frame(3, "TOAL", std::string("\0Old album", 10)) +
                                  frame(3, "TDRC",
                                        std::string("\0"
                                                    "1999",
                                                    5)) +
                                  frame(3, "PRIV", std::string("owner\0data", 10));
    const std::string v22 = frame(2, "COM", std::string("\0engNote\0Old comment", 20)) +
                            frame(2, "WXX", std::string("\0Home\0http://old.example", 24)) +
                            frame(2, "TT1", std::string("\0Old group", 10)) +
                            frame(2, "TOT", std::string("\0Old album", 10));
    const std::string v24 = frame(4, "COMM",
                                  std::string("\x03"
                                              "engNote\0Old comment",
                                              20)) +
                            frame(4, "WXXX", std::string("\x03Home\0http://old.example", 24)) +
                            frame(4, "TIT1", std::string("\x03Old group", 10)) +
                            frame(4, "TOAL", std::string("\x03Old album", 10)) +
                            frame(4, "PRIV", std::string("owner\0data", 10));
    struct Case {
        int version;
        std::string frames;
    } cases[] = {{3, described}, {2, v22}, {4, v24}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const auto f = dir / "c.mp3";
        writeBytes(f, tag(c.version, c.frames) + audio());
        Id3v2Tag t;
        ASSERT_TRUE(t.Load(f));
        // These checks show that the old frames really feed the fields; without them the empty
        // values after the save would prove nothing.
        EXPECT_EQ(t.Comment, "Old comment");
        EXPECT_EQ(t.Link, "http://old.example");
        EXPECT_EQ(t.Title, "Old group");
        EXPECT_EQ(t.Album, "Old album");
        t.setComment("");
        t.setLink("");
        t.setTitle("");
        t.setAlbum("");
        t.setYear("");
        // One field is set, so the reload also shows that the save wrote a tag and did not simply
        // drop everything.
        t.setArtist("Kept artist");
        ASSERT_TRUE(t.Save(f));
        Id3v2Tag r;
        ASSERT_TRUE(r.Load(f));
        EXPECT_EQ(r.Comment, "");
        EXPECT_EQ(r.Link, "");
        EXPECT_EQ(r.Title, "");
        EXPECT_EQ(r.Album, "");
        EXPECT_EQ(r.Year, "");
        EXPECT_EQ(r.Artist, "Kept artist");
        if (c.version != 2) { // frames that feed no field survive
            const std::string bytes = readBytes(f);
            const ParsedId3v2 parsed = parseId3v2(bytes, bytes.size());
            EXPECT_TRUE(std::any_of(parsed.frames.begin(), parsed.frames.end(),
                                    [](const Id3v2Frame& fr) { return fr.id == "PRIV"; }));
        }
    }

    // With the fields set, the fallbacks feed nothing and stay; a described
    // link after ours would shadow it and goes.
    const auto f = dir / "s.mp3";
    writeBytes(f, tag(3, described) + audio());
    Id3v2Tag t;
    // The album is not touched below: it was loaded from TOAL, is saved as the album field and has
    // to read back the same.
    ASSERT_TRUE(t.Load(f));
    t.setTitle("New title");
    t.setLink("http://new.example");
    t.setComment("New comment");
    ASSERT_TRUE(t.Save(f));
    const std::string bytes = readBytes(f);
    const ParsedId3v2 parsed = parseId3v2(bytes, bytes.size());
    // Indexing an id that never occurred gives 0, so a lost frame fails the comparison below.
    std::map<std::string, int> count;
    for (const Id3v2Frame& fr : parsed.frames)
        ++count[fr.id];
    EXPECT_EQ(count["TIT1"], 1);
    EXPECT_EQ(count["TOAL"], 1);
    EXPECT_EQ(count["COMM"], 2); // ours and the described one
    EXPECT_EQ(count["WXXX"], 1);
    Id3v2Tag r;
    ASSERT_TRUE(r.Load(f));
    EXPECT_EQ(r.Title, "New title");
    EXPECT_EQ(r.Album, "Old album");
    EXPECT_EQ(r.Link, "http://new.example");
    EXPECT_EQ(r.Comment, "New comment");
}

// The same seen by eyeD3: the cleared comment and link are gone, the picture stays.
TEST(ID3v2, ClearedFieldsStayClearForEyeD3) {
    VELMORA_REQUIRE_PROGRAM("lame");
    VELMORA_REQUIRE_PROGRAM("eyeD3");
    TempDir dir;
    const auto mp3 = test::makeMp3(dir, "e.mp3");
    ASSERT_FALSE(mp3.empty());
    const auto png = dir / "cover.png";
    writeBytes(png, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'x'));
    // These options separate their parts with a colon, so the colon inside the URL is escaped.
    ASSERT_EQ(test::run({"eyeD3", "--quiet", "--to-v2.3", "--add-comment", "Old comment:Note",
                         "--user-url-frame", "Home:http\\://old.example", "--text-frame",
                         "TIT1:Group", "--add-image", png.string() + ":FRONT_COVER", mp3.string()}),
              0);
    Id3v2Tag t;
    ASSERT_TRUE(t.Load(mp3));
    // Assertions rather than expectations: if eyeD3 had not stored these values, their absence
    // from its output at the end would mean nothing.
    ASSERT_EQ(t.Comment, "Old comment");
    ASSERT_EQ(t.Link, "http://old.example");
    ASSERT_EQ(t.Title, "Group");
    t.setComment("");
    t.setLink("");
    t.setTitle("");
    ASSERT_TRUE(t.Save(mp3));
    const test::ProgramRun eyeD3 = test::runProgram({"eyeD3", "--no-color", mp3.string()});
    ASSERT_EQ(eyeD3.exitCode, 0) << eyeD3.err;
    const std::string& out = eyeD3.out;
    EXPECT_EQ(out.find("Old comment"), std::string::npos) << out;
    EXPECT_EQ(out.find("old.example"), std::string::npos) << out;
    EXPECT_NE(out.find("FRONT_COVER Image"), std::string::npos) << out;
}

TEST(ID3v2, IndependentReaderRoundTrip) {
    VELMORA_REQUIRE_PROGRAM("lame");
    VELMORA_REQUIRE_PROGRAM("eyeD3");
    TempDir dir;
    const auto mp3 = test::makeMp3(dir, "r.mp3");
    ASSERT_FALSE(mp3.empty());
    // Taken before eyeD3 adds a tag, as the reference for the strip at the end.
    const std::string audioBytes = readBytes(mp3);
    // eyeD3 writes a 2.4 tag with a picture and lyrics; we change the title.
    const auto lyrics = dir / "lyrics.txt";
    writeBytes(lyrics, "Sing along");
    const auto png = dir / "cover.png";
    writeBytes(png, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(4000, 'x'));
    ASSERT_EQ(
        test::run({"eyeD3", "--quiet", "--to-v2.4", "-a", "Ärtist", "-t", "Old", "--add-lyrics",
                   lyrics.string(), "--add-image", png.string() + ":FRONT_COVER", mp3.string()}),
        0);
    Id3v2Tag t;
    ASSERT_TRUE(t.Load(mp3));
    // Confirms that the starting point is a 2.4 tag, so the save below really has to convert the
    // picture and lyrics to 2.3.
    EXPECT_EQ(t.Version, 4);
    EXPECT_EQ(t.Artist, "Ärtist");
    t.setTitle("Заголовок");
    t.setTrack(9);
    t.setYear("2021");
    ASSERT_TRUE(t.Save(mp3));
    const test::ProgramRun eyeD3 = test::runProgram({"eyeD3", "--no-color", mp3.string()});
    ASSERT_EQ(eyeD3.exitCode, 0) << eyeD3.err;
    const std::string& out = eyeD3.out;
    EXPECT_NE(out.find("ID3 v2.3"), std::string::npos) << out;
    EXPECT_NE(out.find("title: Заголовок"), std::string::npos) << out;
    EXPECT_NE(out.find("artist: Ärtist"), std::string::npos) << out;
    EXPECT_NE(out.find("track: 9"), std::string::npos) << out;
    // 8 signature bytes and 4000 of filler: the picture came through the conversion at its full
    // length.
    EXPECT_NE(out.find("FRONT_COVER Image: [Size: 4008 bytes]"), std::string::npos) << out;
    EXPECT_NE(out.find("Sing along"), std::string::npos) << out;
    // Stripping gives back the audio as lame wrote it.
    ASSERT_TRUE(t.Strip(mp3));
    EXPECT_EQ(readBytes(mp3), audioBytes);
}

} // namespace
} // namespace velmora
