/*
 * Checks the playlist model and the text shown for its rows. The model tests build short lists,
 * then change them by removing, selecting, dragging or shuffling, and look at three things that
 * move separately: the rows, the focused index and CurrentSong. The row text tests pass in a
 * function that measures width, so path shortening is checked without a font.
 */
#include "playlist/Playlist.h"
#include "playlist/RowText.h"

#include <gtest/gtest.h>

#include <map>

using namespace velmora::playlist;

namespace {

// The number in each path is the row's first position, which lets the tests see where a row has
// moved.
Playlist listOf(int n) {
    Playlist list;
    for (int i = 0; i < n; ++i)
        list.AddFile("/m/" + std::to_string(i) + ".mp3");
    return list;
}

// One pixel per byte keeps the width rule easy to follow.
int bytes(std::string_view t) {
    return int(t.size());
}

} // namespace

TEST(Playlist, EntriesAreCutButTheRowKeepsTheWholePath) {
    Playlist list;
    // 1 + 295 + 5 = 301 bytes: the row text keeps them, the entry's file field holds 250, and the
    // extension is cut to four characters.
    const std::string longPath = "/" + std::string(295, 'p') + ".flac";
    list.AddFile(longPath);
    list.AddFile("/x/Song.MP3");
    // A tag flag of 7 is stored as 1.
    list.AddEntry("/y/z.ogg", std::string(60, 't'), 7, ".ogg", std::string(40, 'a'));
    EXPECT_EQ(list.rowText(0), longPath);
    EXPECT_EQ(list.GetEntryFile(0), longPath.substr(0, 250));
    EXPECT_EQ(list.GetEntryExt(0), ".fla");
    EXPECT_EQ(list.GetEntryExt(1), ".mp3");
    EXPECT_EQ(list.GetEntryTitle(2).size(), 50u);
    EXPECT_EQ(list.GetEntryArtist(2).size(), 30u);
    EXPECT_EQ(list.GetEntryHavetag(2), 1);
    // AddFile focuses the first row added to an unfocused list, and only that one.
    EXPECT_EQ(list.itemIndex(), 0);
    // Indexes outside the list are ignored.
    list.DeleteEntry(5);
    list.DeleteEntry(-1);
    EXPECT_EQ(list.count(), 3);
    list.DeleteEntry(1);
    EXPECT_EQ(list.rowText(1), "/y/z.ogg");
}

TEST(Playlist, RemoveSelectedMakesTheOldFocusedPositionCurrent) {
    Playlist list = listOf(10);
    // Three of ten rows go. The focus stays at position 5, which still exists among the seven
    // left, and CurrentSong takes that position. The row that was current at 8 also lands on 5
    // here, as three rows above it are gone.
    list.setSelectedRange(3, 5, true);
    list.setItemIndex(5);
    list.CurrentSong = 8;
    list.RemoveSelected();
    EXPECT_EQ(list.count(), 7);
    EXPECT_EQ(list.itemIndex(), 5);
    EXPECT_EQ(list.CurrentSong, 5);
    EXPECT_EQ(list.rowText(3), "/m/6.mp3");

    // Focused past the new end: moved back to the last row; empty list: -1.
    Playlist tail = listOf(4);
    tail.setSelectedRange(2, 3, true);
    // Position 3 no longer exists once two rows are left, so focus and current song fall back to
    // row 1.
    tail.setItemIndex(3);
    tail.RemoveSelected();
    EXPECT_EQ(tail.CurrentSong, 1);
    tail.selectAll();
    tail.RemoveSelected();
    EXPECT_EQ(tail.CurrentSong, -1);
    EXPECT_EQ(tail.itemIndex(), -1);
}

TEST(Playlist, InverseSwitchesBetweenAllAndNone) {
    Playlist list = listOf(3);
    // A row selected by hand does not change the select state. The inversion looks at that state
    // and not at the single rows, so row 1 ends up selected with the others.
    list.setSelected(1, true);
    list.inverseSelection(); // select state 0 at start: selects everything
    EXPECT_EQ(list.selectedCount(), 3);
    list.inverseSelection();
    EXPECT_EQ(list.selectedCount(), 0);
    // Both commands also set the state that the next inversion starts from.
    list.selectAll();
    EXPECT_EQ(list.selectState(), 1);
    list.selectNone();
    EXPECT_EQ(list.selectState(), 0);
}

TEST(Playlist, CopyFileListsTheSelectedRowsLastFirst) {
    Playlist list = listOf(5);
    EXPECT_TRUE(list.copyFileList().empty());
    // Rows are selected in rising order and come back in falling order, so the result does not
    // follow the order of selection.
    list.setSelected(1, true);
    list.setSelected(3, true);
    EXPECT_EQ(list.copyFileList(), (std::vector<std::string>{"/m/3.mp3", "/m/1.mp3"}));
}

TEST(Playlist, DraggingMovesTheRowWithThePointer) {
    Playlist list = listOf(5);
    list.setItemIndex(0);
    list.CurrentSong = 0;
    // Each call moves the focused row to the given position and takes the focus along; the rows
    // between close up. After both calls the order is 1, 2, 0, 3, 4.
    list.dragOver(1);
    list.dragOver(2);
    EXPECT_EQ(list.itemIndex(), 2);
    EXPECT_EQ(list.rowText(2), "/m/0.mp3");
    EXPECT_EQ(list.rowText(0), "/m/1.mp3");
    // Dropping where the row now stands changes nothing; below the last row moves it to the end.
    EXPECT_EQ(list.dropMove(2, 2), 2);
    EXPECT_EQ(list.rowText(2), "/m/0.mp3");
    // count() is one past the last row. The row is taken out before it is put in, so it ends at 4
    // and row 3 moves up to position 2.
    EXPECT_EQ(list.dropMove(2, list.count()), 4);
    EXPECT_EQ(list.rowText(4), "/m/0.mp3");
    EXPECT_EQ(list.rowText(2), "/m/3.mp3");
    EXPECT_EQ(list.dropMove(4, 0), 0);
    EXPECT_EQ(list.rowText(0), "/m/0.mp3");
    EXPECT_EQ(list.CurrentSong, 0); // not adjusted by dragging
}

TEST(Playlist, ShuffleIsUniformAndFollowsTheCurrentSong) {
    std::mt19937 rng(1234);
    std::map<std::string, int> firstRow;
    constexpr int kRuns = 6000;
    for (int run = 0; run < kRuns; ++run) {
        // Each run starts from the same order. Shuffling one list again and again would even out a
        // bias and hide it.
        Playlist list = listOf(3);
        list.CurrentSong = 1;
        list.ShuffleList(rng);
        ++firstRow[std::string(list.rowText(0))];
        // CurrentSong must point to the same file after the shuffle, wherever it went, and the
        // focus goes with it.
        ASSERT_EQ(list.rowText(list.CurrentSong), "/m/1.mp3");
        ASSERT_EQ(list.itemIndex(), list.CurrentSong);
    }
    // Each row leads about a third of the time (a biased swap gives 0.30/0.37/0.33).
    for (const auto& [row, n] : firstRow)
        EXPECT_NEAR(double(n) / kRuns, 1.0 / 3, 0.025) << row;
}

TEST(Playlist, ChangeListenerRunsOncePerUpdate) {
    Playlist list;
    int calls = 0;
    list.setChangeListener([&] { ++calls; });
    {
        // While the guard lives, changes are collected. The listener runs when the block ends, so
        // the count has to be read after it.
        UpdateGuard guard(list);
        for (int i = 0; i < 100; ++i)
            list.AddFile("/a.mp3");
    }
    EXPECT_EQ(calls, 1);
}

TEST(RowText, CounterAndCpuMeter) {
    // Row indexes start at 0 and the text counts from 1; -1, no row, shows as 0. Five digits are a
    // minimum, so longer numbers are not cut.
    EXPECT_EQ(counterText(11, 345), "00012 of 00345");
    EXPECT_EQ(counterText(-1, 7), "00000 of 00007");
    EXPECT_EQ(counterText(-1, 0), "00000 of 00000");
    EXPECT_EQ(counterText(0, 123456), "00001 of 123456");
    EXPECT_EQ(cpuMeterValue(3.0), 300);
    // The load is rounded to whole percent before it is scaled by 100: 2.6 becomes 3 and then 300,
    // not 260.
    EXPECT_EQ(cpuMeterValue(2.6), 300);
    EXPECT_EQ(cpuMeterValue(0.2), 0);
}

TEST(RowText, PathEllipsisDropsFoldersThenTheRootNeverTheName) {
    // The path is 24 bytes long, and the widths below sit at the edges. 23 just fits the text
    // without "home"; at 18 the 19 bytes with "Music" no longer fit, so that folder goes too.
    const std::string path = "/home/ann/Music/Song.mp3";
    struct Case {
        int width;
        std::string expected;
    } cases[] = {
        {100, "/home/ann/Music/Song.mp3"},
        {23, "/.../ann/Music/Song.mp3"},
        {19, "/.../Music/Song.mp3"},
        {18, "/.../Song.mp3"},
        {12, ".../Song.mp3"},
        {11, "Song.mp3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathEllipsis(path, c.width, bytes), c.expected) << c.width;
    // The file name stays whole even when it is wider than the space.
    EXPECT_EQ(pathEllipsis("Song.mp3", 2, bytes), "Song.mp3");
}

TEST(RowText, TheThreeFormatsWithAndWithoutTheCounter) {
    Playlist list;
    // The spaces around artist and title are trimmed for display, so the result is "A - B".
    list.AddEntry("/home/ann/Music/A - B.mp3", " B ", 1, ".mp3", "A ");
    list.Counter = false;
    list.Format = Playlist::FormatFileNames;
    EXPECT_EQ(rowDisplayText(list, 0, 100, bytes), "A - B.mp3");
    list.Format = Playlist::FormatArtistTitle;
    EXPECT_EQ(rowDisplayText(list, 0, 100, bytes), "A - B");
    list.Format = Playlist::FormatFullPaths;
    // The counter is not part of the width given to the path. At 20 the path shrinks to exactly 20
    // bytes, and "1. " comes on top, 23 in total.
    list.Counter = true;
    EXPECT_EQ(rowDisplayText(list, 0, 100, bytes), "1. /home/ann/Music/A - B.mp3");
    // A long path keeps its number and its name and loses folders first.
    EXPECT_EQ(rowDisplayText(list, 0, 20, bytes), "1. /.../Music/A - B.mp3");
}
