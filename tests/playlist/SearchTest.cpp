#include "playlist/Search.h"
#include "playlist/Playlist.h"

#include <gtest/gtest.h>

using namespace velmora::playlist;

namespace {

Playlist sample() {
    Playlist list;
    list.AddEntry("/music/Rock/one.ogg", "Hello", 1, ".ogg", "Abba");
    list.AddEntry("/music/MP3s/two.wav", "Crazy LOVE", 1, ".wav", "Björk");
    list.AddEntry("/music/three.mp3", "", 0, ".mp3", ""); // never drawn
    list.AddEntry("/music/four.ogg", "Love me", 1, ".ogg", "ÉDITH");
    return list;
}

} // namespace

TEST(Search, QueriesByField) {
    struct Case {
        const char* query;
        int found;
    } cases[] = {
        {"tlove", 1},   // title, any case
        {"TLOVE", 1},   // the prefix is lower-cased too
        {"nmp3", 1},    // the whole path, folders included
        {"nthree", 2},  // paths of rows never drawn are found
        {"tthree", -1}, // their titles are still empty
        {"abjö", 1},    // non-ASCII lower case
        {"aédith", 3},
        {"a", -1},     // empty term
        {"", -1},      // empty box
        {"xlove", -1}, // any other prefix
        {"Read the help to understand how to use the search engine", -1},
    };
    for (const Case& c : cases) {
        Playlist list = sample();
        EXPECT_EQ(SearchDown(list, c.query, 0, list.count() - 1), c.found) << c.query;
        EXPECT_EQ(list.selectedCount(), c.found >= 0 ? 1 : 0) << c.query;
    }
}

TEST(Search, HitsAddToTheSelectionAndNeverMoveTheFocus) {
    Playlist list = sample();
    list.setItemIndex(0);
    // Typing "tlo" then "tlov" finds the same row; Down from the focused row finds it twice.
    EXPECT_EQ(SearchDown(list, "tl", 0, 3), 0); // "Hello"
    EXPECT_EQ(SearchDown(list, "tlo", 0, 3), 0);
    EXPECT_EQ(SearchDown(list, "tlov", 0, 3), 1);
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(SearchDown(list, "tlove", list.itemIndex() + 1, 3), 1);
    EXPECT_EQ(SearchDown(list, "tlove", list.itemIndex() + 1, 3), 1);
    EXPECT_EQ(SearchUp(list, "tlove", 3, 0), 3);
    EXPECT_EQ(SearchUp(list, "tlove", 0, 0), -1);
    EXPECT_EQ(list.itemIndex(), 0);
    EXPECT_EQ(SearchDown(list, "tlove", 5, 3), -1); // from > to
}
