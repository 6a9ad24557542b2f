// The skins' colour shift and the skin list, without a display.

#include "options/skins/ColourShift.h"
#include "options/skins/SkinList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <tuple>

using namespace velmora::options::skins;
namespace fs = std::filesystem;

// Hue is a turn in degrees, and saturation is the share out of 256 that is taken away while the
// largest channel stays. At 128 red keeps ff, and its zero channels rise to 255 * (1 - 128/256) =
// 127.5, rounded to 0x80.
TEST(ColourShift, HueTurnsTheWheelAndSaturationTakesColourOut) {
    struct Case {
        Rgb in;
        int hue, saturation;
        Rgb out;
    };
    const Case cases[] = {
        {{0xff, 0, 0}, 120, 0, {0, 0xff, 0}},
        {{0xff, 0, 0}, 240, 0, {0, 0, 0xff}},
        {{0xff, 0, 0}, 360, 0, {0xff, 0, 0}},             // a full turn
        {{0x33, 0x66, 0xcc}, 0, 256, {0xcc, 0xcc, 0xcc}}, // grey of the same value
        {{0xff, 0, 0}, 0, 128, {0xff, 0x80, 0x80}},       // half the saturation
        {{0x80, 0x80, 0x80}, 200, 0, {0x80, 0x80, 0x80}}, // grey has no hue
        {{0x12, 0x34, 0x56}, 0, 0, {0x12, 0x34, 0x56}},
    };
    // Comparing hex texts makes a mismatch print both colours in readable form.
    for (const Case& c : cases)
        EXPECT_EQ(hexOf(shiftColour(c.in, c.hue, c.saturation)), hexOf(c.out))
            << hexOf(c.in) << " hue " << c.hue << " sat " << c.saturation;
}

// The selectors #add and #bad are valid hex digits but name widgets, so context decides what is a
// colour. The comment, the file name red.png and both alpha values must also come through
// unchanged; in #80ff0000 the alpha is the leading pair.
TEST(ColourShift, EveryColourOfASheetMovesAndNothingElse) {
    const std::string sheet = "/* #ff0000 in a comment */\n"
                              "QPushButton#add, #bad { color: #f00; background: #ff0000;\n"
                              "  border: 1px solid rgb(255, 0, 0); selection-color: #80ff0000;\n"
                              "  gridline-color: rgba(255,0,0,128); image: url(red.png); }\n";
    // At 0/0 every byte stays.
    EXPECT_EQ(shiftSheet(sheet, 0, 0), sheet);
    // A full turn must return the sheet byte for byte, not merely the same colours: a rewrite
    // would expand #f00 to six digits and respace the rgba() values.
    EXPECT_EQ(shiftSheet(sheet, 360, 0), sheet);
    EXPECT_EQ(shiftSheet(sheet, 120, 0),
              "/* #ff0000 in a comment */\n"
              "QPushButton#add, #bad { color: #00ff00; background: #00ff00;\n"
              "  border: 1px solid rgb(0, 255, 0); selection-color: #8000ff00;\n"
              "  gridline-color: rgba(0, 255, 0,128); image: url(red.png); }\n");
}

namespace {
// Calling this again on the same path replaces the old contents. The unnamed stream closes at the
// end of its statement, so the text is on disk before a test reads it. The default text is a
// complete sheet, which lets the skins made with it load as well as be listed.
void touch(const fs::path& p, const std::string& text = "QWidget { color: #000; }") {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}
} // namespace

TEST(SkinList, ListsFoldersPackedSkinsAndFirstLevelSubfolders) {
    velmora::test::TempDir dir("velmora-skins");
    const fs::path skins = dir.path() / "Skins";
    const fs::path data = dir.path() / "data" / "Skins";
    // An empty folder: the built-in skin alone, and the placeholder.
    fs::create_directories(skins);
    // The data folder does not exist yet, so this also covers a missing root.
    EXPECT_EQ(skinList({skins, data}),
              (std::vector<std::string>{kNoExternalSkins, kBuiltInShownName}));

    touch(skins / "Ocean" / "skin.qss");
    touch(skins / "amber" / "skin.qss");
    touch(skins / "Packed.asz");
    touch(skins / "Extra" / "One.asz");
    touch(skins / "Extra" / "two.ASZ");
    touch(skins / "Extra" / "Deeper" / "Hidden.asz"); // second level: not listed
    fs::create_directories(skins / "Empty");          // no skin.qss: not a skin
    touch(skins / "notes.txt");
    touch(data / "Shared" / "skin.qss");
    // Both roots merge into one list sorted without regard to case, with the built-in skin last
    // and the placeholder gone. A packed skin directly in a root drops its extension, while one in
    // a subfolder keeps its file name as written.
    EXPECT_EQ(skinList({skins, data}),
              (std::vector<std::string>{"amber", "Ocean", "One.asz", "Packed", "Shared", "two.ASZ",
                                        kBuiltInShownName}));

    // Every listed name loads from where it was found.
    for (const std::string& name : skinList({skins, data})) {
        auto files = findSkin(name, {skins, data});
        ASSERT_TRUE(files) << name;
        // The built-in skin's shown name must be found too, but only external skins go on to
        // loadSkin.
        if (files->builtIn) continue;
        std::string error;
        EXPECT_TRUE(loadSkin(*files, error)) << name << ": " << error;
    }
    EXPECT_TRUE(findSkin(kBuiltInStoredName, {skins})->builtIn);
    // The placeholder is a list entry only and must not resolve to a skin.
    EXPECT_FALSE(findSkin(kNoExternalSkins, {skins}));
    // Joined to the root, this path would reach the real Ocean folder, so a name must not be
    // followed as a path.
    EXPECT_FALSE(findSkin("../Skins/Ocean", {skins}));
    EXPECT_FALSE(findSkin("Missing", {skins}));
}

TEST(SkinList, LoadingResolvesImagesAndReadsThePaletteOrSaysWhy) {
    velmora::test::TempDir dir("velmora-skins");
    const fs::path skin = dir.path() / "Skins" / "Ocean";
    // The relative picture must gain the skin's folder, while the absolute one keeps its path and
    // its quotes. Neither picture exists, and that does not stop the load.
    touch(skin / "skin.qss",
          "QPushButton { image: url(play.png); } QSlider { image: url(\"/abs/x.png\"); }");
    touch(skin / "palette.ini", "[Palette]\nWindow=#102030\n; a comment\nButton = #abc\nBad=red\n");
    std::string error;
    auto loaded = loadSkin(*findSkin("Ocean", {dir.path() / "Skins"}), error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->sheet, "QPushButton { image: url(" + (skin / "play.png").string() +
                                 "); } QSlider { image: url(\"/abs/x.png\"); }");
    // Entries keep the file's order, spaces around the equals sign are dropped and #abc widens to
    // #aabbcc. The Bad entry is left out without failing the skin.
    EXPECT_EQ(loaded->palette, (std::vector<std::pair<std::string, std::string>>{
                                   {"Window", "#102030"}, {"Button", "#aabbcc"}}));

    touch(skin / "skin.qss", "QPushButton { color: #fff; ");
    EXPECT_FALSE(loadSkin(*findSkin("Ocean", {dir.path() / "Skins"}), error));
    EXPECT_NE(error.find("braces"), std::string::npos) << error;
}

// Each limit is inclusive: exactly 1 MiB of sheet or 16 MiB of picture loads, and one byte more is
// refused.
TEST(SkinList, ASkinPastTheLimitsIsRefusedBeforeItIsReadWhole) {
    velmora::test::TempDir dir("velmora-skin-limits");
    const fs::path skins = dir.path() / "Skins";
    // A sheet of n bytes (a valid one: braces match).
    const auto sheetOf = [](std::size_t n, const std::string& head = {}) {
        std::string s = head + "QWidget { color: #000; }\n";
        // Padding with spaces leaves the braces matched, and the max keeps a small n from cutting
        // the rule short.
        s.resize(std::max(n, s.size()), ' ');
        return s;
    };
    // The file must exist before it can be resized. Growing it fills it with zeros, so a 16 MiB
    // picture needs no data written here.
    const auto sparse = [](const fs::path& p, std::uintmax_t size) {
        fs::create_directories(p.parent_path());
        std::ofstream(p).close();
        fs::resize_file(p, size);
    };
    touch(skins / "Huge" / "skin.qss", sheetOf(2 * 1024 * 1024));
    touch(skins / "AtLimit" / "skin.qss", sheetOf(1024 * 1024));
    touch(skins / "Packed.asz", sheetOf(1024 * 1024 + 1));
    touch(skins / "Palette" / "skin.qss");
    // Semicolons make the whole palette a comment, so only its size can cause the refusal.
    touch(skins / "Palette" / "palette.ini", std::string(1024 * 1024 + 10, ';'));
    touch(skins / "BigPicture" / "skin.qss", "QWidget { image: url(big.png); }");
    sparse(skins / "BigPicture" / "big.png", 16 * 1024 * 1024 + 1);
    touch(skins / "Pictures" / "skin.qss",
          "QWidget { image: url(ok.png); border-image: url('gone.png'); }");
    sparse(skins / "Pictures" / "ok.png", 16 * 1024 * 1024);
    touch(skins / "Fifo" / "skin.qss", "QWidget { image: url(pipe.png); }");
    // Opening a pipe that has no writer blocks, so a loader that tried to read it would hang here.
    // The folder exists because the sheet was written first.
    ASSERT_EQ(::mkfifo((skins / "Fifo" / "pipe.png").c_str(), 0600), 0);

    struct Case {
        const char* name;
        const char* reason; // empty: the skin loads
    };
    // Sizes that are whole MiB are reported as such, others in bytes: 1024 * 1024 + 1 gives
    // 1048577.
    const Case cases[] = {
        {"Huge", "its style sheet skin.qss is 2 MiB, more than the 1 MiB a skin's style sheet"},
        {"AtLimit", ""},
        {"Packed", "its style sheet Packed.asz is 1048577 bytes, more than the 1 MiB"},
        {"Palette",
         "its palette palette.ini is 1048586 bytes, more than the 1 MiB a skin's palette"},
        {"BigPicture",
         "its picture big.png is 16777217 bytes, more than the 16 MiB a skin's picture"},
        {"Pictures", ""}, // at the limit, and one that is not there
        {"Fifo", "its picture pipe.png is not a file"},
    };
    for (const Case& c : cases) {
        const auto files = findSkin(c.name, {skins});
        ASSERT_TRUE(files) << c.name;
        std::string error;
        const auto loaded = loadSkin(*files, error);
        EXPECT_EQ(bool(loaded), std::string(c.reason).empty()) << c.name << ": " << error;
        if (!loaded) {
            // The reason is only part of the message, so text around it may change freely.
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        }
    }

    // Width and height come from the measure: past 8192 a side is refused.
    const auto files = findSkin("Pictures", {skins});
    // The measure passed to loadSkin supplies the dimensions, so the zero-filled ok.png never has
    // to be a real image. The two refused rows exceed the limit by width alone and by height
    // alone.
    for (const auto& [w, h, ok] : {std::tuple{8192, 8192, true}, std::tuple{8193, 10, false},
                                   std::tuple{10, 10000, false}}) {
        std::string error;
        const auto loaded = loadSkin(*files, error, [&](const fs::path& p) {
            // The sheet also names gone.png, which must be skipped before measuring.
            EXPECT_EQ(p.filename(), "ok.png"); // only pictures that are there
            return std::optional(std::pair{w, h});
        });
        EXPECT_EQ(bool(loaded), ok) << w << " x " << h << ": " << error;
        if (!ok) {
            EXPECT_NE(error.find("its picture ok.png is " + std::to_string(w) + " x " +
                                 std::to_string(h) + " pixels, more than the 8192 a side"),
                      std::string::npos)
                << error;
        }
    }
}
