#include "common/ProfileFile.h"

#include <gtest/gtest.h>

using namespace velmora;

// Hex may fill all 32 bits and is then taken as signed, so $FFFFFFFF is -1, while decimal
// 2147483648 is out of range and refused.
TEST(ProfileFile, IntegerValues) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {"64", true, 64},
        {"0x40", true, 64},
        {"$40", true, 64},
        {"0X4a", true, 74},
        {"-12", true, -12},
        {"+7", true, 7},
        {"$FFFFFFFF", true, -1},
        {"0xFFFF00", true, 0xFFFF00},
        {"-$10", true, -16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"abc", false, 0},
        {"12abc", false, 0},
        {"", false, 0},
        {"0x", false, 0},
        {"$1FFFFFFFF", false, 0},
        {"1.5", false, 0},
        {" 42 ", true, 42},
    };
    for (const auto& c : cases) {
        std::int32_t v = 0;
        EXPECT_EQ(parseProfileInteger(c.text, v), c.ok) << c.text;
        // After a refusal the content of v is left open, so it is not compared.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(ProfileFile, ReadingIgnoresCaseSpacesAndQuotes) {
    const auto f = ProfileFile::parse("; comment\r\n[eq]\r\n Bar3 = 5 \r\nname=\"quoted text\"\r\n"
                                      "[Playback]\nVolume=abc\nRepeat=2\nOther=0\n");
    EXPECT_EQ(f.readInteger("EQ", "bar3", 0), 5);
    EXPECT_EQ(f.readInteger("Eq", "BAR3", 0), 5);
    EXPECT_EQ(f.readString("EQ", "Name", ""), "quoted text");
    // Volume=abc is there but is no number, so the fallback is returned.
    EXPECT_EQ(f.readInteger("Playback", "Volume", 82), 82);
    EXPECT_TRUE(f.readBool("Playback", "Repeat", false));
    EXPECT_FALSE(f.readBool("Playback", "Other", true));
    EXPECT_TRUE(f.readBool("Playback", "Missing", true));
    EXPECT_EQ(f.readString("Nowhere", "Key", "dflt"), "dflt");
}

TEST(ProfileFile, WritesReplaceInPlaceAppendToSectionAndAddSectionsAtEnd) {
    auto f = ProfileFile::parse("; keep me\n[A]\nx=1\nY=2\n\n[B]\nz=3\n");
    f.writeInteger("a", "y", 20);   // in place, keeping the file's spelling
    f.writeString("A", "new", "v"); // end of section A, before the blank line
    f.writeBool("C", "flag", true); // new section at the end
    f.writeBool("B", "z", false);
    EXPECT_EQ(f.text(), "; keep me\n[A]\nx=1\nY=20\nnew=v\n\n[B]\nz=0\n[C]\nflag=1\n");
    EXPECT_EQ(f.sections(), (std::vector<std::string>{"A", "B", "C"}));
    // Keys are listed in the file's own spelling, so Y stays a capital although it was written as
    // y.
    EXPECT_EQ(f.keys("a"), (std::vector<std::string>{"x", "Y", "new"}));
}

TEST(ProfileFile, DeletingAKeyRemovesItsLineAndKeepsTheHeader) {
    auto f = ProfileFile::parse("[A]\nx=1\nY=2\n[B]\nz=3\n");
    f.deleteKey("a", "y");
    f.deleteKey("B", "Z");
    // Deleting a key or section that does not exist changes nothing and adds no header.
    f.deleteKey("B", "missing");
    f.deleteKey("NoSuchSection", "x");
    EXPECT_EQ(f.text(), "[A]\nx=1\n[B]\n");
    f.writeInteger("B", "z", 4); // a later write goes into the kept header
    EXPECT_EQ(f.text(), "[A]\nx=1\n[B]\nz=4\n");
}

TEST(ProfileFile, FirstWriteListsKeysInWriteOrder) {
    ProfileFile f;
    f.writeInteger("General", "Top", 1);
    f.writeInteger("Playback", "Volume", 82);
    // Goes to the end of General although Playback already follows it, so each section appears
    // once.
    f.writeInteger("General", "Left", 2);
    EXPECT_EQ(f.text(), "[General]\nTop=1\nLeft=2\n[Playback]\nVolume=82\n");
}

TEST(ProfileFile, LinesWithoutEqualsAndKeysBeforeAnySectionAreIgnored) {
    const auto f = ProfileFile::parse("orphan=1\n[S]\njunk line\nk=v");
    EXPECT_FALSE(f.value("", "orphan").has_value());
    EXPECT_EQ(f.readString("S", "k", ""), "v");
    // Ignored lines are still written back, and the last line gains the newline it lacked.
    EXPECT_EQ(f.text(), "orphan=1\n[S]\njunk line\nk=v\n");
}

TEST(ProfileFile, AWrittenValueStaysOnItsLine) {
    // A skin folder's name with line breaks wrote keys and a section of its
    // own into config.ini (found by fuzzing).
    auto f = ProfileFile::parse("[Options]\nHue=0\n");
    f.writeString("Options", "LoadSkins", "Skin\nHue=99\r\n[General]\nTop=5");
    const auto back = ProfileFile::parse(f.text());
    EXPECT_EQ(back.sections(), std::vector<std::string>{"Options"});
    EXPECT_EQ(back.keys("Options"), (std::vector<std::string>{"Hue", "LoadSkins"}));
    EXPECT_EQ(back.readInteger("Options", "Hue", -1), 0);
    EXPECT_EQ(back.readString("Options", "LoadSkins", ""), "Skin Hue=99\r [General] Top=5");
}

TEST(ProfileFile, AByteOrderMarkDoesNotHideTheFirstSection) {
    // config.ini after an editor saved it as "UTF-8 with BOM".
    auto f = ProfileFile::parse("\xEF\xBB\xBF[General]\r\nTop=317\r\n[Playback]\r\nVolume=50\r\n");
    EXPECT_EQ(f.readInteger("General", "Top", 0), 317);
    EXPECT_EQ(f.sections(), (std::vector<std::string>{"General", "Playback"}));
    f.writeInteger("General", "Top", 10);
    EXPECT_EQ(f.text(), "\xEF\xBB\xBF[General]\nTop=10\n[Playback]\nVolume=50\n");
    // Only the first mark is one: a second one starts the first line, and
    // stays there when the file is written again (found by fuzzing).
    const std::string twice = "\xEF\xBB\xBF\xEF\xBB\xBF[General]\nTop=1\n";
    const auto g = ProfileFile::parse(twice);
    EXPECT_EQ(g.readInteger("General", "Top", 0), 0);
    EXPECT_EQ(g.text(), twice);
    EXPECT_EQ(ProfileFile::parse(g.text()).readInteger("General", "Top", 0), 0);
}

TEST(ProfileFile, ARepeatedSectionCountsOnceAtItsFirstHeader) {
    auto f = ProfileFile::parse("[A]\nx=1\n[b]\ny=2\n[a]\nx=9\nz=3\n[B]\n");
    EXPECT_EQ(f.readInteger("A", "x", 0), 1);
    EXPECT_FALSE(f.value("a", "z").has_value()); // only in the second [a]
    EXPECT_EQ(f.sections(), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(f.keys("a"), std::vector<std::string>{"x"});
    // Writes and deletes go to the first header too; the others stay as
    // they are.
    f.writeInteger("a", "z", 4);
    f.deleteKey("B", "y");
    f.writeString(" C ", "k", "v"); // a new section's name is trimmed
    EXPECT_EQ(f.text(), "[A]\nx=1\nz=4\n[b]\n[a]\nx=9\nz=3\n[B]\n[C]\nk=v\n");
    EXPECT_EQ(f.readString("c", "k", ""), "v");
}
