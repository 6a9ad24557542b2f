// eqpreset.ini: the list, load, save and delete, checked on the file's bytes.

#include "equalizer/PresetFile.h"

#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using namespace velmora;
using namespace velmora::equalizer;

namespace {

Preset preset(const std::string& name, int base, int reverb) {
    Preset p;
    p.name = name;
    for (int j = 0; j < kBandCount; ++j)
        p.bands[std::size_t(j)] = base + j - 5;
    p.reverb = reverb;
    return p;
}

// The lines of a preset section as a save writes them.
std::string keysOf(const Preset& p) {
    std::string text = "Name=" + p.name + "\n";
    for (int j = 0; j < kBandCount; ++j)
        text += "EQ" + std::to_string(j + 1) + "=" + std::to_string(p.bands[std::size_t(j)]) + "\n";
    return text + "EQ11=" + std::to_string(p.reverb) + "\n";
}

std::string section(int k, const Preset& p) {
    return "[Preset" + std::to_string(k) + "]\n" + keysOf(p);
}

TEST(PresetFile, SaveNewSaveOtherCaseThenDeleteFirstAndLast) {
    ProfileFile f;
    const Preset rock = preset("Rock", 0, 5), jazz = preset("Jazz", 2, 20),
                 pop = preset("Pop", -3, 0);
    EXPECT_EQ(savePreset(f, presetNames(f), rock), 1);
    // A new file: the preset's section first, the list's section after it.
    EXPECT_EQ(f.text(), section(1, rock) + "[EqPresets]\nCount=1\n");
    EXPECT_EQ(savePreset(f, presetNames(f), jazz), 2);
    EXPECT_EQ(savePreset(f, presetNames(f), pop), 3);
    EXPECT_EQ(f.text(),
              section(1, rock) + "[EqPresets]\nCount=3\n" + section(2, jazz) + section(3, pop));

    // The name of preset 2 in other letter case: Preset2 rewritten in place
    // with the name as typed, Count stays 3.
    const Preset jazz2 = preset("JAZZ", 7, 11);
    EXPECT_EQ(savePreset(f, presetNames(f), jazz2), 2);
    EXPECT_EQ(f.text(),
              section(1, rock) + "[EqPresets]\nCount=3\n" + section(2, jazz2) + section(3, pop));
    EXPECT_EQ(presetNames(f), (std::vector<std::string>{"Rock", "JAZZ", "Pop"}));

    // Deleting the first: the others move up, Preset3 keeps only its header.
    deletePreset(f, 3, 1);
    EXPECT_EQ(f.text(),
              section(1, jazz2) + "[EqPresets]\nCount=2\n" + section(2, pop) + "[Preset3]\n");
    EXPECT_EQ(presetNames(f), (std::vector<std::string>{"JAZZ", "Pop"}));

    // Deleting the last.
    deletePreset(f, 2, 2);
    EXPECT_EQ(f.text(), section(1, jazz2) + "[EqPresets]\nCount=1\n[Preset2]\n[Preset3]\n");
    // A save now fills the kept header again.
    EXPECT_EQ(savePreset(f, presetNames(f), rock), 2);
    EXPECT_EQ(f.text(),
              section(1, jazz2) + "[EqPresets]\nCount=2\n" + section(2, rock) + "[Preset3]\n");
}

TEST(PresetFile, DeleteInTheMiddleKeepsForeignLinesAndSpelling) {
    const Preset a = preset("A", 0, 1), b = preset("B", 1, 2), c = preset("C", 2, 3);
    ProfileFile f = ProfileFile::parse("; mine\n[eqpresets]\ncount=3\n" + section(1, a) +
                                       section(2, b) + "Extra=1\n" + section(3, c));
    deletePreset(f, 3, 2);
    // Preset2's keys go, then C's are written at the end of the section
    // (after the foreign key); Preset3 is left with its header.
    EXPECT_EQ(f.text(), "; mine\n[eqpresets]\ncount=2\n" + section(1, a) + "[Preset2]\nExtra=1\n" +
                            keysOf(c) + "[Preset3]\n");
    deletePreset(f, 2, 0); // no row
    deletePreset(f, 2, 3); // beyond the rows
    EXPECT_EQ(presetNames(f), (std::vector<std::string>{"A", "C"}));
}

TEST(PresetFile, MissingKeysReadAsDefaults) {
    const ProfileFile f =
        ProfileFile::parse("[EqPresets]\nCount=2\n[Preset1]\nName=Flat\nEQ1=-15\nEQ10=15\n");
    EXPECT_EQ(presetNames(f), (std::vector<std::string>{"Flat", "no name"}));
    const Preset p = readPreset(f, 1);
    EXPECT_EQ(p.bands[0], -15);
    EXPECT_EQ(p.bands[1], 0);
    EXPECT_EQ(p.bands[9], 15);
    EXPECT_EQ(p.reverb, 0); // no EQ11: the strongest reverb
    EXPECT_EQ(readPreset(f, 2).name, "no name");
}

TEST(PresetFile, CountIsBounded) {
    struct Case {
        const char* text;
        std::size_t rows;
    };
    const Case cases[] = {
        {"", 0},
        {"[EqPresets]\nCount=-5\n[Preset1]\nName=A\n", 0},
        {"[EqPresets]\nCount=$10\n", 16},
        {"[EqPresets]\nCount=2000000000\n[Preset1]\nName=A\n", 1001},
        {"[EqPresets]\nCount=2147483647\n", 1000},
        // One stray high section does not open the list to its number: no more
        // rows than sections there plus 1000.
        {"[EqPresets]\nCount=2000000000\n[Preset999999999]\nName=A\n", 1002},
    };
    for (const Case& c : cases) {
        const auto names = presetNames(ProfileFile::parse(c.text));
        EXPECT_EQ(names.size(), c.rows) << c.text;
        if (c.rows > 1) {
            EXPECT_EQ(names[1], "no name");
        }
    }
}

TEST(PresetFile, NamesMatchWithoutRegardToCaseBeyondAscii) {
    ProfileFile f;
    savePreset(f, presetNames(f), preset("Über Bass", 0, 0));
    EXPECT_EQ(savePreset(f, presetNames(f), preset("über bass", 1, 1)), 1);
    EXPECT_EQ(presetNames(f), std::vector<std::string>{"über bass"});
}

TEST(PresetFile, ANameStaysOnItsLine) {
    ProfileFile f;
    savePreset(f, {}, preset("two\nlines\r", 0, 0));
    EXPECT_EQ(presetNames(ProfileFile::parse(f.text())), std::vector<std::string>{"two lines"});
    EXPECT_EQ(ProfileFile::parse(f.text()).sections(),
              (std::vector<std::string>{"Preset1", "EqPresets"}));
}

TEST(PresetFile, AHundredThousandPresetsAreReadAndDeletedWithTheirValues) {
    constexpr int kRows = 100000;
    std::string text = "[EqPresets]\nCount=" + std::to_string(kRows) + "\n";
    for (int k = 1; k <= kRows; ++k) {
        if (k == 60000) continue; // a row without a section: "no name", all 0
        // Rows 500 and 501 share a name; one header is in capitals.
        std::ostringstream s;
        s << (k == 42 ? "[PRESET" : "[Preset") << k << "]\nName=";
        if (k == 500 || k == 501)
            s << "Twin";
        else
            s << 'P' << k;
        s << "\nEQ1=" << k % 31 - 15 << "\nEQ10=" << k % 7 << "\nEQ11=" << k % 21 << "\n";
        text += s.str();
    }
    // A second [Preset777] later in the file: the first one counts.
    text += "[Preset777]\nName=Shadow\nEQ1=9\n";
    ProfileFile f = ProfileFile::parse(text);

    const std::vector<Preset> all = readAllPresets(f);
    ASSERT_EQ(all.size(), std::size_t(kRows));
    EXPECT_EQ(presetNames(f).size(), std::size_t(kRows));
    const auto check = [&](int k, const std::string& name, int eq1, int eq10, int reverb) {
        const Preset& p = all[std::size_t(k - 1)];
        EXPECT_EQ(p.name, name) << k;
        EXPECT_EQ(p.bands[0], eq1) << k;
        EXPECT_EQ(p.bands[1], 0) << k;
        EXPECT_EQ(p.bands[9], eq10) << k;
        EXPECT_EQ(p.reverb, reverb) << k;
    };
    check(1, "P1", 1 - 15, 1, 1);
    check(42, "P42", 42 % 31 - 15, 0, 0);
    check(500, "Twin", 500 % 31 - 15, 500 % 7, 500 % 21);
    check(501, "Twin", 501 % 31 - 15, 501 % 7, 501 % 21);
    check(777, "P777", 777 % 31 - 15, 0, 777 % 21);
    check(50000, "P50000", 50000 % 31 - 15, 50000 % 7, 50000 % 21);
    check(60000, "no name", 0, 0, 0);
    check(kRows, "P100000", kRows % 31 - 15, kRows % 7, kRows % 21);

    // A save under the twins' name replaces the first of them.
    std::vector<std::string> rows = presetNames(f);
    EXPECT_EQ(savePreset(f, rows, preset("TWIN", 3, 4)), 500);
    // Deleting the first row moves every other one up by one.
    deletePreset(f, kRows, 1);
    const ProfileFile reread = ProfileFile::parse(f.text());
    const std::vector<Preset> after = readAllPresets(reread);
    ASSERT_EQ(after.size(), std::size_t(kRows - 1));
    EXPECT_EQ(after[0].name, "P2");
    EXPECT_EQ(after[498].name, "TWIN");
    EXPECT_EQ(after[499].name, "Twin");
    EXPECT_EQ(after[59998].name, "no name");
    EXPECT_EQ(after.back().name, "P100000");
    EXPECT_EQ(after.back().reverb, kRows % 21);
    EXPECT_EQ(reread.keys("Preset100000"), std::vector<std::string>{});
}

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PresetStore, EachOperationWritesTheWholeFileOnce) {
    test::TempDir dir;
    PresetStore store(dir.path() / "eqpreset.ini");
    EXPECT_TRUE(store.names().empty()); // a missing file: no presets
    std::string error;
    ASSERT_TRUE(store.save(store.names(), preset("One", 0, 3), &error)) << error;
    ASSERT_TRUE(store.save(store.names(), preset("Two", 1, 4), &error)) << error;
    EXPECT_EQ(readAll(store.path()), section(1, preset("One", 0, 3)) + "[EqPresets]\nCount=2\n" +
                                         section(2, preset("Two", 1, 4)));
    EXPECT_EQ(store.load(2).reverb, 4);
    ASSERT_TRUE(store.remove(2, 1, &error)) << error;
    EXPECT_EQ(store.names(), std::vector<std::string>{"Two"});
    // No stray temporary files beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(PresetStore, AFailedWriteIsReportedAndKeepsTheOldFile) {
    test::TempDir dir;
    const auto path = dir.path() / "eqpreset.ini";
    PresetStore store(path);
    std::string error;
    ASSERT_TRUE(store.save({}, preset("Kept", 0, 0), &error));
    const std::string before = readAll(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_FALSE(store.save(store.names(), preset("New", 0, 0), &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(store.remove(1, 1, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readAll(path), before);
    ::chmod(path.c_str(), 0644);

    // A file that is there but cannot be read (a folder in its place) is not
    // replaced by one holding only the new preset.
    PresetStore folder(dir.path() / "folder.ini");
    std::filesystem::create_directory(folder.path());
    error.clear();
    EXPECT_FALSE(folder.save({}, preset("X", 0, 0), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder.path()));
}

} // namespace
