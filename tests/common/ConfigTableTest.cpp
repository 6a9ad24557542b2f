/*
 * Checks how the key table decides what is read from config.ini and what goes back into it. The
 * helpers parse a small text into a ProfileFile and wrap it in a ConfigReader with a fixed screen
 * size, which answers by key with the stored value, a default or a value held to the key's range.
 * For writing, readAll collects the values and applyConfigValues puts those of the written rows
 * into a ProfileFile. The tests share only constants and those helpers, so they can run in any
 * order.
 */
#include "common/ConfigTable.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {
// The default window place is computed from this size, so changing it moves the expected Top and
// Left below.
const ScreenSize kScreen{1920, 1080};
ConfigReader readerOf(const char* text) {
    return ConfigReader(ProfileFile::parse(text), kScreen);
}
// A config.ini holding one key.
ConfigReader readerOf(const ConfigRow& row, std::string_view stored) {
    // The value is pasted in as raw text, so spellings such as "$80000000" or "1e9" go through the
    // same parsing as a hand-edited file.
    std::string text;
    text.append("[").append(row.section).append("]\n");
    text.append(row.name).append("=").append(stored).append("\n");
    return ConfigReader(ProfileFile::parse(text), kScreen);
}
} // namespace

// A new written key changes this count and the 74 in the write test below; placed before
// DspSelection, it also shifts index 73.
TEST(ConfigTable, SeventyFourWrittenKeysInTableOrderPlusGain) {
    const auto& table = configTable();
    std::size_t written = 0;
    // The flag adds 0 or 1 per row, so the sum is the number of keys that get written.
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
    // The centre of the screen less half a window: 540 - 83 = 457 here, and 960 - 201 = 759 for
    // Left.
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
    // The result is -151. Rounding half of 100 - 403 = -303 downward would give -152 instead.
    EXPECT_EQ(centredOffset(100, 403), 50 - 201); // window wider than the screen
}

TEST(ConfigTable, HandWrittenValues) {
    const auto r = readerOf("[playback]\nVolume=0x40\nRepeat=2\nTempo=abc\n"
                            "[eq]\nBar3=5\nGain=7\n");
    EXPECT_EQ(r.integer(ConfigKey::PlaybackVolume), 64);
    EXPECT_TRUE(r.boolean(ConfigKey::PlaybackRepeat));
    // Text that is no number gives the key's own default, which is 0 here but 82 for the volume
    // below; the second case shows it is not just a failed parse read as zero.
    EXPECT_EQ(r.integer(ConfigKey::PlaybackTempo), 0);
    EXPECT_EQ(r.integer(ConfigKey::EqBar3), 5);
    EXPECT_EQ(r.integer(ConfigKey::EqGain), 7);
    EXPECT_EQ(readerOf("[Playback]\nVolume=abc\n").integer(ConfigKey::PlaybackVolume), 82);
}

TEST(ConfigTable, StoredTellsAStoredKeyFromADefault) {
    const auto r = readerOf("[playlist]\ntop=5\n[EQGen]\nLeft=\n");
    EXPECT_TRUE(r.stored(ConfigKey::PlaylistTop));
    EXPECT_FALSE(r.stored(ConfigKey::PlaylistLeft));
    EXPECT_TRUE(r.stored(ConfigKey::EqGenLeft)); // empty, but there
    EXPECT_FALSE(r.stored(ConfigKey::GeneralTop));
}

TEST(ConfigTable, WritingAllValuesGivesTheTableOrderAndNeverGain) {
    // Only two keys are stored, so the other values written below come from defaults, such as the
    // VisGen height of 170.
    auto values = readerOf("[Playback]\nRepeat=2\n[EQ]\nGain=7\n").readAll();
    ProfileFile out;
    applyConfigValues(out, values);
    EXPECT_EQ(out.sections(), (std::vector<std::string>{"General", "Playback", "EQGen", "EQ",
                                                        "Playlist", "VisGen", "Options"}));
    std::vector<std::string> keys;
    for (const auto& s : out.sections())
        for (const auto& k : out.keys(s))
            keys.push_back(s + "/" + k);
    // Must stop the test on a mismatch, because the loop below indexes keys without a bounds
    // check.
    ASSERT_EQ(keys.size(), 74u);
    std::size_t i = 0;
    for (const auto& row : configTable())
        if (row.written) {
            EXPECT_EQ(keys[i++], std::string(row.section) + "/" + std::string(row.name));
        }
    // The stored 2 was read as true, and true is written as 1.
    EXPECT_EQ(out.readString("Playback", "Repeat", ""), "1");
    // Asks for the value itself, since readString with an empty fallback could not tell a missing
    // key from an empty one.
    EXPECT_FALSE(out.value("EQ", "Gain").has_value());
    EXPECT_EQ(out.readString("VisGen", "Height", ""), "170");
    EXPECT_EQ(out.keys("VisGen"),
              (std::vector<std::string>{"Visible", "Top", "Left", "Height", "Width"}));
}

TEST(ConfigTable, RewritingAnExistingFileKeepsGainAndForeignLines) {
    // The section is spelled in lower case on purpose: the write to "EQ" has to find it and change
    // Bar3 there.
    auto file = ProfileFile::parse("[eq]\nGain=7\nBar3=5\n; note\n[Mine]\nx=1\n");
    auto values = ConfigReader(file, kScreen).readAll();
    values.setInteger(ConfigKey::EqBar3, 6);
    applyConfigValues(file, values);
    // Gain is read but not written, so the 7 survives only because its line is left alone.
    EXPECT_EQ(file.readInteger("EQ", "Gain", 0), 7);
    EXPECT_EQ(file.readInteger("EQ", "Bar3", 0), 6);
    EXPECT_EQ(file.readInteger("Mine", "x", 0), 1);
    EXPECT_NE(file.text().find("; note"), std::string::npos);
}

// A hand-edited config.ini may hold any number. Every integer key reads as a
// value within its range, nearest the stored one, so that what the windows
// do with it (a place, a row number plus one, a sum of two) cannot
// overflow; numbers beyond 32 bits and text give the default; colours and
// Booleans are read as stored.
TEST(ConfigTable, NumbersOutOfRangeAreHeldToTheKeysRange) {
    struct Case {
        ConfigKey key;
        const char* stored;
        std::int32_t read;
    };
    constexpr std::int32_t kMax = 2147483647;
    // Built by subtraction because 2147483648 does not fit a 32-bit int, so the minimum cannot be
    // spelled as a plain negated int literal.
    constexpr std::int32_t kMin = -kMax - 1;
    // Places are held to -32768..32767, sizes to 0..32767 and the current song to -1..2^30.
    // Hexadecimal is taken as a 32-bit pattern first: "$80000000" becomes -2147483648 and is then
    // raised to -32768, while "$FFFFFFFF" is -1 and already within the song's range.
    const Case cases[] = {
        {ConfigKey::GeneralTop, "2147483647", 32767},
        {ConfigKey::GeneralTop, "-2147483648", -32768},
        {ConfigKey::GeneralTop, "-1", -1},
        {ConfigKey::PlaylistLeft, "$80000000", -32768},
        {ConfigKey::GeneralWidth, "2147483647", 32767},
        {ConfigKey::GeneralWidth, "-1", 0},
        {ConfigKey::VisGenHeight, "-2147483648", 0},
        {ConfigKey::PlaylistCurrentSong, "2147483647", 1 << 30},
        {ConfigKey::PlaylistCurrentSong, "-2147483648", -1},
        {ConfigKey::PlaylistCurrentSong, "-2", -1},
        {ConfigKey::PlaylistCurrentSong, "-1", -1},
        {ConfigKey::PlaylistCurrentSong, "$FFFFFFFF", -1},
        {ConfigKey::OptionsFadingTime, "2147483647", 1 << 30},
        {ConfigKey::OptionsFrequency, "-2147483648", -(1 << 30)},
        {ConfigKey::PlaybackVolume, "99999999999", 82}, // beyond 32 bits: the default
        {ConfigKey::PlaybackVolume, "1e9", 82},
        {ConfigKey::PlaybackVolume, "150", 150}, // within +-2^30: the volume bar holds it
        {ConfigKey::OptionsBackgroundColor, "$FFFFFFFF", -1},
        {ConfigKey::OptionsCircleColor, "-2147483648", kMin},
        {ConfigKey::PlaylistRandom, "-2147483648", kMin}, // true, as any value but 0
    };
    for (const Case& c : cases) {
        const ConfigRow& row = configRow(c.key);
        SCOPED_TRACE(testing::Message() << row.section << "/" << row.name << "=" << c.stored);
        EXPECT_EQ(readerOf(row, c.stored).integer(c.key), c.read);
    }
    // Every integer key, at both ends of the 32-bit range.
    for (const ConfigRow& row : configTable()) {
        // Colours and Booleans have no range to be held to; they are read as stored.
        if (row.type != ConfigType::Integer) continue;
        for (const std::int32_t stored : {kMax, kMin}) {
            const std::int32_t read = readerOf(row, std::to_string(stored)).integer(row.key);
            SCOPED_TRACE(testing::Message() << row.section << "/" << row.name << "=" << stored);
            // The fixed limit is checked apart from the table: a range widened past 2^30 would
            // still match its own maximum below, but fails here.
            EXPECT_LE(read, 1 << 30);
            EXPECT_GE(read, -(1 << 30));
            EXPECT_LE(read, configRange(row.key).maximum);
            EXPECT_EQ(read,
                      stored > 0 ? configRange(row.key).maximum : configRange(row.key).minimum);
        }
    }
}
