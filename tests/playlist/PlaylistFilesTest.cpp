/*
 * Checks the three playlist formats, .vpl, .pls and .m3u, from both sides: the exact bytes written
 * and the rows that come back. The format and parse functions are called on strings in memory,
 * which lets a test feed damaged or foreign text directly, while WritePlaylistFile and
 * ReadPlaylistFile go through the disk and pick the format by the file's extension. Tests that
 * touch the disk make their own TestDir and every test its own lists, so none depends on another
 * or on their order. The last tests cover failures: what is returned, what the error text holds
 * and what is left in the list.
 */
#include "playlist/PlaylistFiles.h"
#include "TestDir.h"
#include "common/AtomicFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace velmora::playlist;

namespace {

// The result of the read is not checked here, so a failed read shows up only in the caller's
// comparison of the content.
std::string readAll(const std::string& path) {
    std::string content;
    velmora::readWholeFile(path, content);
    return content;
}

} // namespace

TEST(PlaylistFiles, VplRoundTripKeepsEveryFieldAndTheCutLengths) {
    TestDir dir;
    Playlist list;
    // 260 bytes in all, ten more than the path field of a record holds, so the row must come back
    // cut to 250.
    const std::string longPath = "/" + std::string(259, 'p');
    list.AddEntry(longPath, "Title é", 1, ".fla", "Artist");
    list.AddEntry("/b.mp3", "", 0, ".mp3", "");
    ASSERT_EQ(WritePlaylistFile(list, dir / "a.vpl"), PlaylistIoResult::Ok);
    // Records have a fixed size and the file has no header or count, so its size alone gives the
    // number of rows: 678 bytes for two.
    EXPECT_EQ(std::filesystem::file_size(dir / "a.vpl"), 2u * 339u);

    Playlist back;
    // Set to a row that neither list has, so that any write to it while reading would show.
    back.CurrentSong = 4;
    ASSERT_EQ(ReadPlaylistFile(back, dir / "a.vpl"), PlaylistIoResult::Ok);
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.rowText(0), longPath.substr(0, 250));
    EXPECT_EQ(back.GetEntryTitle(0), "Title é");
    EXPECT_EQ(back.GetEntryArtist(0), "Artist");
    EXPECT_EQ(back.GetEntryExt(0), ".fla");
    EXPECT_EQ(back.GetEntryHavetag(0), 1);
    EXPECT_EQ(back.GetEntryHavetag(1), 0);
    EXPECT_EQ(back.CurrentSong, 4); // reading leaves the current song alone
}

// A record is a length byte and 250 bytes of path, the same with 50 bytes for the title, 30 for
// the artist and 4 for the extension, then one byte for the tag flag: 251 + 51 + 31 + 5 + 1 = 339.
// The offsets below follow from these sums, so a change to any field's width moves all that come
// after it.
TEST(PlaylistFiles, VplRecordsByteByByte) {
    Playlist list;
    list.AddEntry("/a.mp3", "T", 1, ".mp3", "A");
    const std::string bytes = formatVpl(list);
    ASSERT_EQ(bytes.size(), 339u);
    EXPECT_EQ(bytes[0], 6);
    EXPECT_EQ(bytes.substr(1, 6), "/a.mp3");
    EXPECT_EQ(bytes[7], '\0'); // unused bytes are zeros
    EXPECT_EQ(bytes[251], 1);
    EXPECT_EQ(bytes[252], 'T');
    EXPECT_EQ(bytes[302], 1);
    EXPECT_EQ(bytes[303], 'A');
    EXPECT_EQ(bytes[333], 4);
    EXPECT_EQ(bytes.substr(334, 4), ".mp3");
    EXPECT_EQ(bytes[338], 1);

    // A trailing partial record is ignored; a length byte past its field is held to it;
    // 8-bit text from older files reads as Windows-1252.
    std::string damaged = bytes;
    // The length claims 255 bytes where the field has 250; without the limit the path would run on
    // into the title's bytes. The zeros after the name count as text here, which is why the size
    // below is 250 and not 6.
    damaged[0] = char(255);
    damaged[252] = char(0xE9);
    damaged += std::string(100, 'z');
    Playlist back;
    parseVpl(damaged, back);
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.rowText(0).size(), 250u);
    EXPECT_EQ(back.GetEntryTitle(0), "é");

    Playlist empty;
    EXPECT_EQ(formatVpl(empty), "");
    parseVpl("", empty);
    EXPECT_EQ(empty.count(), 0);
}

TEST(PlaylistFiles, PlsAsWrittenAndReadBack) {
    TestDir dir;
    Playlist list;
    list.AddEntry("/m/a.mp3", "Tí", 1, ".mp3", "Ar");
    ASSERT_EQ(WritePlaylistFile(list, dir / "l.pls"), PlaylistIoResult::Ok);
    // Compared byte for byte: the order of the keys, their spelling, the CRLF line ends and the
    // count after the entries are all part of the format.
    EXPECT_EQ(readAll(dir / "l.pls"), "[Playlist]\r\nFile1=/m/a.mp3\r\nTitle1=Tí\r\nArtist1=Ar\r\n"
                                      "Lenght1=0\r\nNumberOfEntries=1\r\n");
    Playlist back;
    ASSERT_EQ(ReadPlaylistFile(back, dir / "l.pls"), PlaylistIoResult::Ok);
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.rowText(0), "/m/a.mp3");
    EXPECT_EQ(back.GetEntryTitle(0), "Tí");
    EXPECT_EQ(back.GetEntryHavetag(0), 0); // no Havetag line is written
}

TEST(PlaylistFiles, PlsReadingRules) {
    Playlist list;
    // The count of 5 bounds the numbers looked up, not the rows made: 1, 3 and 4 give rows, 2 has
    // no File line, 5 stands in another section and 9 is past the count. The rows close up, so
    // File3 becomes row 1. Section and key names match in any case.
    parsePls("\xEF\xBB\xBF[playlist]\n"
             "numberofentries=5\n"
             "FILE1=a.mp3\nHavetag1=true\nArtist1=Ann\nTitle1=\xFF\xFE\n"
             "Title2=no file\n" // a number without a File line is skipped
             "File3=http://radio.example/stream\nHavetag3=True\n"
             "File4=/abs/d.OGG\n"
             "File9=/beyond/the/count.mp3\n"
             "[Other]\nFile5=/other/section.mp3\n",
             list, "/lists");
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.rowText(0), "/lists/a.mp3"); // relative to the playlist's folder
    EXPECT_EQ(list.GetEntryHavetag(0), 1);
    EXPECT_EQ(list.GetEntryArtist(0), "Ann");
    EXPECT_EQ(list.GetEntryTitle(0), ""); // not UTF-8: empty
    EXPECT_EQ(list.rowText(1), "http://radio.example/stream");
    EXPECT_EQ(list.GetEntryHavetag(1), 0); // "true" only, case-sensitive
    EXPECT_EQ(list.rowText(2), "/abs/d.OGG");
    EXPECT_EQ(list.GetEntryExt(2), ".ogg");

    Playlist none;
    parsePls("[Playlist]\nFile1=/a.mp3\n", none); // no NumberOfEntries: no entries
    EXPECT_EQ(none.count(), 0);
}

TEST(PlaylistFiles, M3uAsWrittenAndRead) {
    Playlist list;
    list.AddEntry("/m/a.mp3", "Title", 1, ".mp3", "Artist");
    EXPECT_EQ(formatM3u(list), "#EXTM3U\r\n#EXTINF:0,Artist - Title\r\n/m/a.mp3\r\n");

    Playlist back;
    // CRLF and bare LF ends are mixed, and the last line has none. Spaces around a path are
    // dropped, and ".." is resolved against the given folder, so "../two.ogg" under /lists/mine
    // becomes /lists/two.ogg.
    parseM3u("#EXTM3U\r\n"
             "#EXTINF:123,Someone - Something\r\n"
             "  sub/one.mp3  \r\n"
             "\r\n"
             "# a comment\n"
             "#EXTVLCOPT:network-caching=1000\n"
             "../two.ogg\n"
             "/abs/three.wav\n"
             "http://host/stream.mp3",
             back, "/lists/mine");
    ASSERT_EQ(back.count(), 4);
    EXPECT_EQ(back.rowText(0), "/lists/mine/sub/one.mp3");
    EXPECT_EQ(back.GetEntryTitle(0), ""); // the information text is not used
    EXPECT_EQ(back.GetEntryHavetag(0), 0);
    EXPECT_EQ(back.rowText(1), "/lists/two.ogg");
    EXPECT_EQ(back.rowText(2), "/abs/three.wav");
    EXPECT_EQ(back.rowText(3), "http://host/stream.mp3");
}

TEST(PlaylistFiles, LineBreaksInTagsAndNamesAddNoRowsToPlsOrM3u) {
    // A tag's text or a file name may hold line breaks; written as they
    // were, they started rows and keys of their own (found by fuzzing).
    Playlist list;
    list.AddEntry("/m/one\n/etc/passwd.mp3", "T\r\nFile2=/etc/shadow", 1, ".mp3",
                  "Ann\nNumberOfEntries=9");
    list.AddEntry("/m/two.mp3", "Two", 1, ".mp3", "\x02\n");
    for (const std::string name : {"l.pls", "l.m3u"}) {
        TestDir dir;
        ASSERT_EQ(WritePlaylistFile(list, dir / name), PlaylistIoResult::Ok) << name;
        Playlist back;
        ASSERT_EQ(ReadPlaylistFile(back, dir / name), PlaylistIoResult::Ok) << name;
        ASSERT_EQ(back.count(), 2) << name;
        EXPECT_EQ(back.rowText(0), "/m/one /etc/passwd.mp3") << name;
        EXPECT_EQ(back.rowText(1), "/m/two.mp3") << name;
        if (name == "l.pls") {
            // Each line break character becomes one space, so the CR LF pair leaves two.
            EXPECT_EQ(back.GetEntryTitle(0), "T  File2=/etc/shadow");
            EXPECT_EQ(back.GetEntryArtist(0), "Ann NumberOfEntries=9");
        }
    }
}

TEST(PlaylistFiles, ALongPathInAnotherEncodingKeepsItsRow) {
    // Over 250 bytes of Windows-1252 symbols (all UTF-8 continuation bytes):
    // the entry's File was cut to nothing, so the row was written empty
    // (found by fuzzing).
    Playlist list;
    list.AddEntry("/" + std::string(300, '\xB9') + ".mp3", "", 0, ".mp3", "");
    for (const std::string name : {"l.vpl", "l.m3u"}) {
        TestDir dir;
        ASSERT_EQ(WritePlaylistFile(list, dir / name), PlaylistIoResult::Ok) << name;
        Playlist back;
        ASSERT_EQ(ReadPlaylistFile(back, dir / name), PlaylistIoResult::Ok) << name;
        ASSERT_EQ(back.count(), 1) << name;
        // At least, not exactly, 250: a byte such as 0xB9 takes two bytes once converted from
        // Windows-1252 to UTF-8.
        EXPECT_GE(back.rowText(0).size(), 250u) << name; // read as Windows-1252
    }
}

TEST(PlaylistFiles, FailuresAndOtherExtensions) {
    TestDir dir;
    Playlist list;
    list.AddFile("/a.mp3");
    std::string error;
    EXPECT_EQ(WritePlaylistFile(list, dir / "a.txt"), PlaylistIoResult::UnknownFormat);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.txt"));
    EXPECT_EQ(WritePlaylistFile(list, dir / "no/such/a.pls", &error), PlaylistIoResult::Failed);
    EXPECT_EQ(error, kRecordError);
    EXPECT_EQ(WritePlaylistFile(list, dir / "no/such/a.m3u", &error), PlaylistIoResult::Failed);
    EXPECT_EQ(error, kRecordError);
    EXPECT_EQ(WritePlaylistFile(list, dir / "no/such/a.vpl", &error), PlaylistIoResult::Failed);
    EXPECT_NE(error.find("a.vpl"), std::string::npos);

    // Reading empties the list first; a missing .vpl or .m3u says so, a missing .pls does not.
    EXPECT_EQ(ReadPlaylistFile(list, dir / "missing.vpl", &error), PlaylistIoResult::Failed);
    EXPECT_NE(error.find("missing.vpl"), std::string::npos);
    EXPECT_EQ(list.count(), 0);
    // Filled again before the reads that follow, so that an empty list afterwards proves the read
    // cleared it, even for an extension it does not know.
    list.AddFile("/a.mp3");
    EXPECT_EQ(ReadPlaylistFile(list, dir / "missing.m3u"), PlaylistIoResult::Failed);
    list.AddFile("/a.mp3");
    EXPECT_EQ(ReadPlaylistFile(list, dir / "missing.pls"), PlaylistIoResult::Ok);
    EXPECT_EQ(list.count(), 0);
    list.AddFile("/a.mp3");
    EXPECT_EQ(ReadPlaylistFile(list, dir / "list.txt"), PlaylistIoResult::UnknownFormat);
    EXPECT_EQ(list.count(), 0);
}

TEST(PlaylistFiles, ReplacingKeepsTheFilesPermissions) {
    TestDir dir;
    const std::string path = dir.write("keep.m3u", "old");
    ::chmod(path.c_str(), 0640);
    Playlist list;
    ASSERT_EQ(WritePlaylistFile(list, path), PlaylistIoResult::Ok);
    struct stat st {};
    ::stat(path.c_str(), &st);
    // 0640 differs from the usual modes of a new file, 0644 or 0600, so a replacement that did not
    // take over the old mode would fail here. The mask removes the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(readAll(path), "#EXTM3U\r\n");
}

TEST(PlaylistFiles, UnreadableFilesOfEveryFormatFailWithTheReason) {
    // Each also as root: a folder, a link to a file whose read fails, a link loop.
    struct Case {
        const char* kind;
        int err;
    };
    // Missing permissions would not do as a case, since root reads such files anyway. A missing
    // .pls reads as an empty list, but one that exists and cannot be read must fail like the other
    // formats.
    const Case cases[] = {{"folder", EISDIR}, {"mem", EIO}, {"loop", ELOOP}};
    for (const char* ext : {".vpl", ".pls", ".m3u"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.kind) + ext);
            // A new folder for each case, because the three cases of a format use the same file
            // name and create_symlink throws when the name is taken.
            TestDir dir;
            const std::filesystem::path path = dir / (std::string("list") + ext);
            if (c.err == EISDIR)
                std::filesystem::create_directory(path);
            else if (c.err == EIO)
                std::filesystem::create_symlink("/proc/self/mem", path);
            else
                std::filesystem::create_symlink(path, path);
            Playlist list;
            list.AddFile("/a.mp3");
            std::string error;
            EXPECT_EQ(ReadPlaylistFile(list, path, &error), PlaylistIoResult::Failed);
            EXPECT_EQ(list.count(), 0);
            EXPECT_NE(error.find(path.string()), std::string::npos) << error;
            EXPECT_NE(error.find(std::strerror(c.err)), std::string::npos) << error;
        }
    }
}
