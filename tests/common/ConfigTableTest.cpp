/*
 * Checks the table that gives each setting its section, name, default and place in the written
 * file. A ConfigReader takes parsed text and a screen size and answers with the stored value or
 * the default; readAll collects the values, and applyConfigValues puts them into a ProfileFile.
 * Gain in EQ is the exception the tests keep returning to: it is read but never written.
 */
#include "common/ConfigTable.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {
const ScreenSize kScreen{1920, 1080};
ConfigReader readerOf(const char* text) {
    return ConfigReader(ProfileFile::parse(text), kScreen);
}
} // namespace

TEST(ConfigTable, SeventyFourWrittenKeysInTableOrderPlusGain) {
    const auto& table = configTable();
    // Each written flag adds 0 or 1, so the sum is the number of rows that are saved.
    std::size_t written = 0;
    for (const auto& row : table)
        written += row.written;
    EXPECT_EQ(written, 74u);
    EXPECT_EQ(table.front().name, "Top");
    EXPECT_EQ(table[73].name, "DspSelection");
    EXPECT_EQ(configRow(ConfigKey::EqGain).section, "EQ");
    EXPECT_FALSE(configRow(ConfigKey::EqGain).written);
}

TEST(ConfigTable, DefaultsOfAMissingFile) {
    const auto r = readerOf("");
    // The window is centred as 402 by 166, giving top 457 and left 759, although the default size
    // below is 400 by 170.
    EXPECT_EQ(r.integer(ConfigKey::GeneralTop), 1080 / 2 - 166 / 2);
    EXPECT_EQ(r.integer(ConfigKey::GeneralLeft), 1920 / 2 - 402 / 2);
    EXPECT_EQ(r.integer(ConfigKey::GeneralWidth), 400);
    EXPECT_EQ(r.integer(ConfigKey::GeneralHeight), 170);
    EXPECT_EQ(r.integer(ConfigKey::GeneralSpectrumStyle), 2);
    EXPECT_EQ(r.integer(ConfigKey::PlaybackVolume), 82);
    EXPECT_EQ(r.integer(ConfigKey::PlaybackSamplerate), 44100);
    EXPECT_FALSE(r.boolean(ConfigKey::PlaybackRepeat));
    EXPECT_EQ(r.text(ConfigKey::EqGenOnOff), "On");
    EXPECT_EQ(r.integer(ConfigKey::EqBar11), 20);
    EXPECT_EQ(r.colour(ConfigKey::EqIndicatorColor), 0xFFFF00u);
    EXPECT_TRUE(r.boolean(ConfigKey::PlaylistAddSubFolder));
    EXPECT_EQ(r.integer(ConfigKey::PlaylistFormat), 1);
    EXPECT_EQ(r.integer(ConfigKey::VisGenHeight), 170);
    EXPECT_EQ(r.integer(ConfigKey::VisGenWidth), 400);
    EXPECT_EQ(r.text(ConfigKey::OptionsLoadSkins), "WMP11 (internal)");
    EXPECT_EQ(r.colour(ConfigKey::OptionsOscilloscopeColor), 0x0000FFu);
    EXPECT_TRUE(r.boolean(ConfigKey::OptionsCircleScopeMode));
    EXPECT_EQ(r.integer(ConfigKey::OptionsScreenRes), 3);
    EXPECT_EQ(r.integer(ConfigKey::EqGain), 0);
}

TEST(ConfigTable, CentreIsHalvedTowardZero) {
    EXPECT_EQ(centredOffset(1081, 167), 540 - 83);
    // Gives -151. Rounding -303 / 2 down instead of toward zero would give -152.
    EXPECT_EQ(centredOffset(100, 403), 50 - 201); // window wider than the screen
}

TEST(ConfigTable, HandWrittenValues) {
    const auto r = readerOf("[playback]\nVolume=0x40\nRepeat=2\nTempo=abc\n"
                            "[eq]\nBar3=5\nGain=7\n");
    EXPECT_EQ(r.integer(ConfigKey::PlaybackVolume), 64);
    // A number other than 0 counts as true.
    EXPECT_TRUE(r.boolean(ConfigKey::PlaybackRepeat));
    EXPECT_EQ(r.integer(ConfigKey::PlaybackTempo), 0);
    EXPECT_EQ(r.integer(ConfigKey::EqBar3), 5);
    EXPECT_EQ(r.integer(ConfigKey::EqGain), 7);
    // Text that is no number gives the key's own default. Tempo above cannot show this, since its
    // default is 0.
    EXPECT_EQ(readerOf("[Playback]\nVolume=abc\n").integer(ConfigKey::PlaybackVolume), 82);
}

TEST(ConfigTable, StoredTellsAStoredKeyFromADefault) {
    const auto r = readerOf("[playlist]\ntop=5\n[EQGen]\nLeft=\n");
    EXPECT_TRUE(r.stored(ConfigKey::PlaylistTop));
    EXPECT_FALSE(r.stored(ConfigKey::PlaylistLeft));
    // The key counts as stored by its presence alone, whatever its value.
    EXPECT_TRUE(r.stored(ConfigKey::EqGenLeft)); // empty, but there
    EXPECT_FALSE(r.stored(ConfigKey::GeneralTop));
}

TEST(ConfigTable, WritingAllValuesGivesTheTableOrderAndNeverGain) {
    // Starts from values that must change on the way out: Repeat=2 is saved as 1, and Gain is
    // dropped.
    auto values = readerOf("[Playback]\nRepeat=2\n[EQ]\nGain=7\n").readAll();
    ProfileFile out;
    applyConfigValues(out, values);
    EXPECT_EQ(out.sections(), (std::vector<std::string>{"General", "Playback", "EQGen", "EQ",
                                                        "Playlist", "VisGen", "Options"}));
    std::vector<std::string> keys;
    for (const auto& s : out.sections())
        for (const auto& k : out.keys(s))
            keys.push_back(s + "/" + k);
    // An ASSERT, because the loop below indexes keys once for each written row and would run past
    // the end of a shorter list.
    ASSERT_EQ(keys.size(), 74u);
    std::size_t i = 0;
    for (const auto& row : configTable())
        if (row.written) {
            EXPECT_EQ(keys[i++], std::string(row.section) + "/" + std::string(row.name));
        }
    EXPECT_EQ(out.readString("Playback", "Repeat", ""), "1");
    EXPECT_FALSE(out.value("EQ", "Gain").has_value());
    EXPECT_EQ(out.readString("VisGen", "Height", ""), "170");
    EXPECT_EQ(out.keys("VisGen"),
              (std::vector<std::string>{"Visible", "Top", "Left", "Height", "Width"}));
}

TEST(ConfigTable, RewritingAnExistingFileKeepsGainAndForeignLines) {
    // The section is spelled eq here but EQ in the table, so the save must find it regardless of
    // case and not add a second one.
    auto file = ProfileFile::parse("[eq]\nGain=7\nBar3=5\n; note\n[Mine]\nx=1\n");
    auto values = ConfigReader(file, kScreen).readAll();
    values.setInteger(ConfigKey::EqBar3, 6);
    applyConfigValues(file, values);
    // Gain keeps its 7 because the save leaves its line alone, not because it writes the value
    // again.
    EXPECT_EQ(file.readInteger("EQ", "Gain", 0), 7);
    EXPECT_EQ(file.readInteger("EQ", "Bar3", 0), 6);
    EXPECT_EQ(file.readInteger("Mine", "x", 0), 1);
    EXPECT_NE(file.text().find("; note"), std::string::npos);
}
