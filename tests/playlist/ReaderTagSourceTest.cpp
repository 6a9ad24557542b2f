// The artist and title rules over the real tag readers and the engine's
// module loading, on files made at test time (ffmpeg, a hand-written module).

#include "playlist/ReaderTagSource.h"
#include "TestDir.h"
#include "playlist/Playlist.h"
#include "support/Process.h"

#include <gtest/gtest.h>

#include <taglib/apefile.h>
#include <taglib/apetag.h>

#include <vector>

using namespace velmora::playlist;
using velmora::test::run;

namespace {

bool makeAudio(const std::string& out, std::vector<std::string> extra) {
    std::vector<std::string> args = {"ffmpeg", "-v",    "error", "-y",
                                     "-f",     "lavfi", "-i",    "sine=frequency=440:duration=0.2"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(out);
    return run(args) == 0;
}

} // namespace

TEST(ReaderTagSource, TaggedFilesThroughTheRealReaders) {
    TestDir dir;
    // ID3v1 and ID3v2 both: ID3v1 wins.
    const std::string both = dir / "Name Artist - Name Title.mp3";
    ASSERT_TRUE(
        makeAudio(both, {"-c:a", "libmp3lame", "-write_id3v1", "1", "-id3v2_version", "3",
                         "-metadata", "artist=Tag Artist", "-metadata", "title=Tag Title"}));
    // ID3v2 only (2.4, as most programs write it today): its artist and title.
    const std::string v2only = dir / "Other - Song.mp3";
    ASSERT_TRUE(makeAudio(v2only, {"-c:a", "libmp3lame", "-id3v2_version", "4", "-metadata",
                                   "artist=V2 Ärtist", "-metadata", "title=V2 Title"}));
    const std::string ogg = dir / "plain.ogg";
    ASSERT_TRUE(makeAudio(ogg, {"-c:a", "libvorbis", "-metadata", "ARTIST=Vorbis Artist"}));
    const std::string wma = dir / "w.wma";
    ASSERT_TRUE(makeAudio(
        wma, {"-c:a", "wmav2", "-metadata", "title=Wma Title", "-metadata", "author=Wma Author"}));
    const std::string fakeWma = dir.write("Fake - One.wma", "not an ASF file at all");

    ReaderTagSource tags;
    Playlist list;
    for (const std::string& p : {both, v2only, ogg, wma, fakeWma})
        list.AddFile(p);
    list.AddFile(dir / "gone.mp3");
    for (int i = 0; i < list.count(); ++i)
        list.ResolveEntryInfo(i, tags);

    EXPECT_EQ(list.GetEntryArtist(0), "Tag Artist");
    EXPECT_EQ(list.GetEntryTitle(0), "Tag Title");
    EXPECT_EQ(list.GetEntryArtist(1), "V2 Ärtist");
    EXPECT_EQ(list.GetEntryTitle(1), "V2 Title");
    EXPECT_EQ(list.GetEntryArtist(2), "Vorbis Artist");
    EXPECT_EQ(list.GetEntryTitle(2), "plain");
    EXPECT_EQ(list.GetEntryTitle(3), "Wma Title");
    EXPECT_EQ(list.GetEntryHavetag(3), 1);
    EXPECT_EQ(list.GetEntryHavetag(4), 0); // an invalid WMA file is looked at again
    EXPECT_EQ(list.GetEntryArtist(5), "Unknown Artist");
    EXPECT_EQ(list.GetEntryTitle(5), "gone");
    EXPECT_EQ(list.GetEntryHavetag(5), 1);
}

// The formats without a reader of their own take artist and title from
// their own tags (Vorbis comments, APEv2, MP4 atoms) through TagLib.
TEST(ReaderTagSource, OtherFormatsThroughTagLib) {
    TestDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> args; // ffmpeg arguments; empty: made below
    } cases[] = {
        {"a.flac", {"-c:a", "flac"}},
        {"a.wv", {"-c:a", "wavpack"}},
        {"a.m4a", {"-c:a", "aac"}},
        {"a.opus", {"-c:a", "libopus"}},
        {"a.spx", {"-c:a", "libspeex", "-ar", "32000", "-ac", "1", "-f", "ogg"}},
        {"a.tta", {"-c:a", "tta"}},
        {"a.mpc", {}},
        {"a.ape", {}},
    };
    ReaderTagSource tags;
    Playlist list;
    for (const Case& c : cases) {
        const std::string path = dir / c.name;
        const std::string artist = std::string("Artist ") + c.name;
        const std::string title = std::string("Title ✓ ") + c.name;
        if (c.args.empty()) {
            const std::string wav = dir / "in.wav";
            ASSERT_TRUE(makeAudio(wav, {"-ac", "2"}));
            if (std::string_view(c.name).ends_with(".mpc")) {
                // Musepack through mpcenc, which writes an APEv2 tag.
                ASSERT_EQ(run({"mpcenc", "--silent", "--overwrite", "--artist", artist, "--title",
                               title, wav, path}),
                          0);
            } else {
                // Monkey's Audio through jmac, tagged (APEv2) by TagLib.
                ASSERT_EQ(run({"jmac", "c2000", wav, path}), 0);
                TagLib::APE::File ape(path.c_str());
                ASSERT_TRUE(ape.isValid());
                ape.APETag(true)->setArtist(TagLib::String(artist, TagLib::String::UTF8));
                ape.APETag(true)->setTitle(TagLib::String(title, TagLib::String::UTF8));
                ASSERT_TRUE(ape.save());
            }
        } else {
            std::vector<std::string> args = c.args;
            for (const char* field : {"artist=Artist ", "title=Title ✓ "}) {
                args.push_back("-metadata");
                args.push_back(field + std::string(c.name));
            }
            ASSERT_TRUE(makeAudio(path, args)) << c.name;
        }
        list.AddFile(path);
    }
    // Not valid as its format: the name rules.
    list.AddFile(dir.write("Name Artist - Name Title.flac", "not a FLAC file"));
    list.AddFile(dir.write("Ann - Song.ape", "not an APE file"));
    // Tagged but without artist: the name gives it.
    const std::string untitled = dir / "From Name - Untitled.flac";
    ASSERT_TRUE(makeAudio(untitled, {"-c:a", "flac", "-metadata", "title=Only Title"}));
    list.AddFile(untitled);

    for (int i = 0; i < list.count(); ++i)
        EXPECT_TRUE(list.ResolveEntryInfo(i, tags)) << i;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(list.GetEntryArtist(int(i)), std::string("Artist ") + cases[i].name);
        EXPECT_EQ(list.GetEntryTitle(int(i)), std::string("Title ✓ ") + cases[i].name);
    }
    const int n = int(std::size(cases));
    EXPECT_EQ(list.GetEntryArtist(n), "Name Artist ");
    EXPECT_EQ(list.GetEntryTitle(n), " Name Title");
    EXPECT_EQ(list.GetEntryArtist(n + 1), "Ann ");
    EXPECT_EQ(list.GetEntryTitle(n + 1), " Song");
    EXPECT_EQ(list.GetEntryArtist(n + 2), "From Name ");
    EXPECT_EQ(list.GetEntryTitle(n + 2), "Only Title");
}
