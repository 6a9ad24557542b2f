/*
 * Checks that PlaylistEntry::make cuts the path to 250 bytes, the title to 50, the artist to 30
 * and the extension to 4, never inside a UTF-8 character.
 */
#include "common/PlaylistEntry.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(PlaylistEntry, FieldsAreCutToTheirByteLimits) {
    const std::string longPath = "/music/" + std::string(300, 'a') + ".mp3";
    const auto e =
        PlaylistEntry::make(longPath, std::string(60, 't'), 7, ".flac", std::string(40, 'r'));
    EXPECT_EQ(e.File.size(), 250u);
    EXPECT_EQ(e.File, longPath.substr(0, 250));
    EXPECT_EQ(e.Title.size(), 50u);
    EXPECT_EQ(e.Artist.size(), 30u);
    EXPECT_EQ(e.Ext, ".fla");
    EXPECT_EQ(e.Havetag, 1);
}

TEST(PlaylistEntry, MultiByteTextIsCutAtACharacterBoundary) {
    // 29 ASCII bytes then a two-byte character: the character would end at byte 31.
    const std::string artist = std::string(29, 'x') + "\xC3\xA9";
    const auto e = PlaylistEntry::make("/a.mp3", "", 0, ".mp3", artist);
    // A plain cut at 30 would keep \xC3 alone, so the whole character goes.
    EXPECT_EQ(e.Artist, std::string(29, 'x'));
}
