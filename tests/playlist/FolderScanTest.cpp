/*
 * Checks how folders, music files and playlists dropped on the player turn into rows. Real files
 * are created in temporary folders, scanned, and the resulting paths compared, mostly in exact
 * order. scanFolderTree does the walk and reports through two callbacks, one for each file found
 * and one for progress that can also stop it. addSortedPath sits above it and decides what a
 * dropped path is. The link tests cover cycles and system folders, which a walk must not get lost
 * in.
 */
#include "playlist/FolderScan.h"
#include "TestDir.h"
#include "playlist/Extensions.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmora::playlist;

namespace {

// Returns the rows relative to the test folder, so expectations do not depend on where it was
// created. A row from elsewhere keeps its full path, because the prefix is removed just when it
// stands at position 0.
std::vector<std::string> rows(const Playlist& list, const TestDir& dir) {
    std::vector<std::string> out;
    const std::string root = dir.path().string() + "/";
    for (int i = 0; i < list.count(); ++i) {
        std::string p(list.rowText(i));
        if (p.rfind(root, 0) == 0) p.erase(0, root.size());
        out.push_back(p);
    }
    return out;
}

std::vector<std::string> scanned(const TestDir& dir, bool recurse) {
    // A fresh list for each scan keeps rows of an earlier one out of the result.
    Playlist list;
    addSortedPath(list, dir.path().string(), recurse);
    return rows(list, dir);
}

} // namespace

TEST(FolderScan, OneWalkGivesTheExtensionOrderThenFolderOrder) {
    TestDir dir;
    // One file per folder keeps the order independent of how the file system lists names.
    dir.write("b.ogg");
    dir.write("sub/c.mp3");
    dir.write("sub/deeper/d.MP3");
    dir.write("sub/deeper/.hidden.wav");
    dir.write("a.mp3/x.mp3"); // a folder with a dot in its name is walked as a folder
    // The one file that is not playable: seven are written and six are expected. The hidden .wav
    // does count.
    dir.write("notes.txt");
    dir.write("song.flac");
    const auto all = scanned(dir, true);
    // An assertion rather than an expectation, since the code below indexes up to all[5].
    ASSERT_EQ(all.size(), 6u);
    // ".mp3" files first (the top folder's own before the subfolders'), then ".wav", ".ogg",
    // ".flac".
    std::vector<std::string> mp3(all.begin(), all.begin() + 3);
    // Gives 3 for a name that is not among the three, so "less than 3" means it was found.
    const auto at = [&](const char* n) {
        return std::find(mp3.begin(), mp3.end(), n) - mp3.begin();
    };
    EXPECT_LT(at("a.mp3/x.mp3"), 3);
    EXPECT_LT(at("sub/c.mp3"),
              at("sub/deeper/d.MP3")); // a folder's own files before its subfolders'
    EXPECT_LT(at("sub/deeper/d.MP3"), 3);
    EXPECT_EQ(all[3], "sub/deeper/.hidden.wav");
    EXPECT_EQ(all[4], "b.ogg");
    EXPECT_EQ(all[5], "song.flac");

    // Without recursion just the top folder's files remain, and the folder called a.mp3 is not
    // taken for a file.
    EXPECT_EQ(scanned(dir, false), (std::vector<std::string>{"b.ogg", "song.flac"}));
}

TEST(FolderScan, MatchesTheThirtySixSeparateScans) {
    TestDir dir;
    const char* names[] = {"a.wma",        "b.mp1",       "f1/c.it",  "f1/d.mp1", "f1/f2/e.wma",
                           "f1/f2/f.aiff", "f1/f2/g.aif", "f3/h.tta", "f3/i.mp+"};
    for (const char* n : names)
        dir.write(n);
    std::vector<std::string> perExtension;
    // Builds the reference order with a separate walk for each extension, in the table's order.
    // The single walk must give the same sequence, grouped by extension first and by folder
    // second.
    for (std::string_view ext : PlayableExtensions)
        ScanFolder(dir.path().string(), ext, true, [&](const std::string& p) {
            perExtension.push_back(p);
            return true;
        });
    std::vector<std::string> oneWalk;
    scanFolderTree(dir.path().string(), true, [&](const std::string& p) {
        oneWalk.push_back(p);
        return true;
    });
    EXPECT_EQ(oneWalk, perExtension);
    // Two empty lists would also compare equal, so the number of files is checked as well.
    EXPECT_EQ(oneWalk.size(), std::size(names));
}

TEST(FolderScan, ALinkBackToAParentIsWalkedOnce) {
    TestDir dir;
    dir.write("music/a.mp3");
    // One link makes a cycle inside music, the other gives the folder a second name beside it.
    // Which name is met first depends on the file system, so the test counts rows and does not
    // compare paths.
    std::filesystem::create_directory_symlink(dir.path() / "music", dir.path() / "music/loop");
    std::filesystem::create_directory_symlink(dir.path() / "music", dir.path() / "again");
    const auto all = scanned(dir, true);
    EXPECT_EQ(all.size(), 1u);
}

TEST(FolderScan, PseudoFileSystemsAreToldByTheirType) {
    TestDir dir;
    for (const char* folder : {"/proc", "/proc/self", "/sys", "/sys/kernel", "/dev/pts"})
        EXPECT_TRUE(onPseudoFileSystem(folder)) << folder;
    EXPECT_FALSE(onPseudoFileSystem(dir.path().string()));
    // The root is an ordinary folder even though /proc and /sys hang below it, and a path that
    // does not exist is answered with false.
    EXPECT_FALSE(onPseudoFileSystem("/"));
    EXPECT_FALSE(onPseudoFileSystem(dir / "missing"));
}

TEST(FolderScan, LinksIntoPseudoFileSystemsAreNotWalkedOthersAre) {
    TestDir dir, elsewhere;
    dir.write("music/a.mp3");
    elsewhere.write("b.mp3");
    const std::pair<const char*, const char*> links[] = {
        {"/proc", "proc"}, {"/proc/self", "self"}, {"/sys", "sys"}, {"/dev", "dev"}};
    for (const auto& [target, name] : links)
        std::filesystem::create_directory_symlink(target, dir.path() / "music" / name);
    // A link to an ordinary folder is followed, and its files are reported under the link's name,
    // music/more/b.mp3.
    std::filesystem::create_directory_symlink(elsewhere.path(), dir.path() / "music/more");
    std::vector<std::string> found;
    int progressCalls = 0; // one for every 256 entries walked
    EXPECT_TRUE(scanFolderTree((dir / "music"), true,
                               [&](const std::string& f) {
                                   found.push_back(f);
                                   return true;
                               },
                               [&] { return ++progressCalls > 0; }));
    EXPECT_EQ(found, (std::vector<std::string>{dir / "music/a.mp3", dir / "music/more/b.mp3"}));
    // The test's own tree is far below 256 entries. Walking into a linked /proc or /sys could
    // easily pass that number, and a call would show it.
    EXPECT_EQ(progressCalls, 0);
}

TEST(FolderScan, StoppingEndsTheWalk) {
    TestDir dir;
    // 600 entries pass the progress marks at 256 and 512. The second call returns false, so the
    // walk must end there, report that it did not finish and make no third call.
    for (int i = 0; i < 600; ++i)
        dir.write(std::to_string(i).append(".mp3"));
    int calls = 0;
    const bool finished = scanFolderTree(
        dir.path().string(), true, [](const std::string&) { return true; },
        [&] { return ++calls < 2; });
    EXPECT_FALSE(finished);
    EXPECT_EQ(calls, 2);
}

TEST(FolderScan, SortingDroppedPaths) {
    TestDir dir;
    const std::string a = dir.write("a.mp3"), b = dir.write("b.WAV"), c = dir.write("c.ogg");
    dir.write("Music.2020/x.mp3");
    Playlist playlist;
    playlist.AddFile("/from/the/list.mp3");
    const std::string pls = dir / "list.pls";
    ASSERT_EQ(WritePlaylistFile(playlist, pls), PlaylistIoResult::Ok);
    const std::string m3u = dir.write("other.m3u", "/only/this.mp3\n");

    Playlist list;
    // A dropped path is judged by its extension first, so this folder adds nothing although it
    // holds an mp3. A dotted folder met during a walk is entered.
    addSortedPath(list, dir / "Music.2020", true); // its "extension" is ".2020"
    addSortedPath(list, dir.write("readme.txt"), true);
    EXPECT_EQ(list.count(), 0);
    addSortedPath(list, b, true);
    // The stored extension is in lower case, although the file is named b.WAV.
    EXPECT_EQ(list.GetEntryExt(0), ".wav");

    // Three music files then a playlist: only the playlist's entries are left.
    for (const std::string& p : {a, b, c, pls})
        addSortedPath(list, p, true);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.rowText(0), "/from/the/list.mp3");
    // Two playlists: the second one's entries only.
    addSortedPath(list, pls, true);
    // Loading a playlist replaces the rows, so the order of the dropped paths decides what is left
    // at the end.
    addSortedPath(list, m3u, true);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.rowText(0), "/only/this.mp3");
}
