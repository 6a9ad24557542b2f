/*
 * Checks the conversions between hot key text, numeric codes and X keysyms, then the table that
 * turns a code into an action and the volume step. Text becomes a code through textToHotKey, and
 * that code drives both hotKeyToText and hotKeyAction, so a parsing error shows up in the table
 * test as well. Zero stands for no key throughout.
 */
#include "platform/HotKeyText.h"

#include <gtest/gtest.h>
#include <set>

using namespace velmora::platform;

// A code is the virtual key in the low byte plus modifier bits: Shift 0x2000, Ctrl 0x4000, Alt
// 0x8000, Win 0x10000. Ctrl+Alt+A is 0x4000 + 0x8000 + 0x41 = 0xC041. The text read back has a
// fixed modifier order, whatever order was typed.
TEST(HotKeyText, TextToCodeAndBack) {
    struct Case {
        const char* text;
        HotKeyCode code;
        const char* back; // what the code reads as
    } cases[] = {
        {"Ctrl+Alt+A", 0xC041, "CTRL+ALT+A"},
        {"ctrl+alt+a", 0xC041, "CTRL+ALT+A"},
        {"CTRL+ALT+z", 0xC05A, "CTRL+ALT+Z"},
        {"Shift+Win+F5", 0x12074, "SHIFT+WIN+F5"},
        {"Alt+Ctrl+Shift+Win+7", 0x1E037, "CTRL+SHIFT+ALT+WIN+7"},
        {"Ctrl+Space", 0x4020, "CTRL+SPACE"},
        {"Alt+PageUp", 0x8021, "ALT+PGUP"},
        {"F24", 0x87, "F24"},
        {"Alt+", 0, ""},
        {"Foo+A", 0, ""},
        {"Ctrl+Alt+", 0, ""},
        {"Ctrl+Alt+AB", 0, ""},
        {"Ctrl+Alt+F25", 0, ""},
        {"Ctrl+Alt+F0", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textToHotKey(c.text), c.code) << c.text;
        if (c.code) {
            EXPECT_EQ(hotKeyToText(c.code), c.back) << c.text;
        }
    }
    // Ctrl and Alt without a key have no text.
    EXPECT_EQ(hotKeyToText(0xC000), "");
}

TEST(HotKeyText, KeysymsAndVirtualKeys) {
    struct Case {
        std::uint32_t vk, keysym;
    } cases[] = {{'A', 0x61},    {'Z', 0x7a},  {'0', 0x30},   {0x70, 0xffbe},
                 {0x87, 0xffd5}, {0x20, 0x20}, {0x2E, 0xffff}};
    for (const Case& c : cases) {
        EXPECT_EQ(keysymOfVirtualKey(c.vk), c.keysym) << c.vk;
        EXPECT_EQ(virtualKeyOfKeysym(c.keysym), c.vk) << c.vk;
    }
    // Keysyms 0x51 and 0x71 both give 'Q', while the way back gives only the lower-case one.
    EXPECT_EQ(virtualKeyOfKeysym('Q'), std::uint32_t('Q')); // the shifted keysym too
    EXPECT_EQ(keysymOfVirtualKey(0x5B), 0u);
}

// Every row's registered text gives a code whose own text is the row's
// recognised text, so each pressed key finds its row; the sixteen codes
// are distinct; other combinations find none.
TEST(HotKeyText, TheTableMatchesOnItsOwnNames) {
    std::set<HotKeyCode> codes;
    for (const HotKeyRow& row : hotKeyTable()) {
        const HotKeyCode code = textToHotKey(row.registeredAs);
        ASSERT_NE(code, 0u) << row.registeredAs;
        EXPECT_EQ(hotKeyToText(code), row.recognisedAs);
        EXPECT_EQ(hotKeyAction(code), row.action) << row.registeredAs;
        codes.insert(code);
    }
    // A set drops duplicates, so two rows sharing a code would make it smaller.
    EXPECT_EQ(codes.size(), 16u);
    EXPECT_EQ(hotKeyTable()[0].action, HotKeyAction::Previous);
    EXPECT_EQ(hotKeyTable()[15].action, HotKeyAction::Magnifier);
    EXPECT_EQ(hotKeyAction(textToHotKey("Ctrl+Alt+B")), HotKeyAction::None);
    EXPECT_EQ(hotKeyAction(textToHotKey("Ctrl+Shift+A")), HotKeyAction::None);
    // An extra modifier must prevent a match, even though Ctrl+Alt+A is contained in it.
    EXPECT_EQ(hotKeyAction(textToHotKey("Ctrl+Alt+Shift+A")), HotKeyAction::None);
}

// One step is 5, clamped to 0..100: 98 + 5 stops at 100 and 3 - 5 at 0.
TEST(HotKeyText, VolumeKeysStayInRange) {
    EXPECT_EQ(volumeAfterHotKey(98, HotKeyAction::VolumeUp), 100);
    EXPECT_EQ(volumeAfterHotKey(90, HotKeyAction::VolumeUp), 95);
    EXPECT_EQ(volumeAfterHotKey(3, HotKeyAction::VolumeDown), 0);
    EXPECT_EQ(volumeAfterHotKey(50, HotKeyAction::VolumeDown), 45);
    EXPECT_EQ(volumeAfterHotKey(50, HotKeyAction::Play), 50);
}
