#include "common/TextEncoding.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(TextEncoding, Windows1252RoundTripsEveryByte) {
    std::string all;
    // Includes the five bytes to which Windows-1252 assigns no character, such as 0x81; they must
    // survive the round trip too. Zero is left out.
    for (int b = 1; b < 256; ++b)
        all += char(b);
    const std::string utf8 = windows1252ToUtf8(all);
    EXPECT_TRUE(isValidUtf8(utf8));
    EXPECT_EQ(utf8ToWindows1252(utf8), all);
}

TEST(TextEncoding, Windows1252Mapping) {
    EXPECT_EQ(windows1252ToUtf8("\x80"), "\xE2\x82\xAC");   // euro sign
    EXPECT_EQ(windows1252ToUtf8("caf\xE9"), "caf\xC3\xA9"); // e acute
    EXPECT_EQ(utf8ToWindows1252("\xE2\x80\x9C"
                                "x"
                                "\xE2\x80\x9D"),
              "\x93x\x94");
    // Characters the code page lacks become '?'.
    EXPECT_EQ(utf8ToWindows1252("\xE6\x97\xA5\xE6\x9C\xAC"), "??");
    EXPECT_TRUE(fitsWindows1252("Caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_FALSE(fitsWindows1252("\xD0\x96")); // Cyrillic Zhe
}

TEST(TextEncoding, Utf8Validation) {
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x8E\xB5")); // U+1F3B5
    EXPECT_TRUE(isValidUtf8("\xEF\xBF\xBD"));     // a real U+FFFD
    EXPECT_FALSE(isValidUtf8("caf\xE9"));
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));     // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80")); // surrogate
    EXPECT_FALSE(isValidUtf8("\xE2\x82"));     // truncated
    // Invalid UTF-8 is read as Windows-1252; valid text, as in the next line, comes back as it is
    // and is not encoded twice.
    EXPECT_EQ(utf8OrWindows1252("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(utf8OrWindows1252("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(TextEncoding, Utf16BothOrders) {
    const std::string text = "A\xC3\xA9\xF0\x9F\x8E\xB5"; // A, e acute, U+1F3B5
    const std::string le = utf8ToUtf16(text, Utf16Order::LittleEndian);
    // The length is given because of the zero bytes. U+1F3B5 becomes the pair D83C DFB5, with the
    // bytes of each half swapped here.
    EXPECT_EQ(le, std::string("A\0\xE9\0\x3C\xD8\xB5\xDF", 8));
    EXPECT_EQ(utf16ToUtf8(le, Utf16Order::LittleEndian), text);
    const std::string be = utf8ToUtf16(text, Utf16Order::BigEndian);
    EXPECT_EQ(be, std::string("\0A\0\xE9\xD8\x3C\xDF\xB5", 8));
    EXPECT_EQ(utf16ToUtf8(be, Utf16Order::BigEndian), text);
    // A lone surrogate and an odd trailing byte do not break the rest.
    EXPECT_EQ(utf16ToUtf8(std::string("\x00\xD8"
                                      "B\0"
                                      "C",
                                      5),
                          Utf16Order::LittleEndian),
              "\xEF\xBF\xBD"
              "B");
}

TEST(TextEncoding, CutAtCharacterBoundary) {
    const std::string s = "ab\xC3\xA9\xE2\x82\xAC"; // a b e-acute euro: 2 + 2 + 3 bytes
    EXPECT_EQ(cutUtf8(s, 10), s);
    EXPECT_EQ(cutUtf8(s, 7), s);
    EXPECT_EQ(cutUtf8(s, 6), "ab\xC3\xA9");
    EXPECT_EQ(cutUtf8(s, 5), "ab\xC3\xA9");
    EXPECT_EQ(cutUtf8(s, 3), "ab");
    EXPECT_EQ(cutUtf8(s, 0), "");
    EXPECT_EQ(cutUtf8("\xF0\x9F\x8E\xB5!", 3), ""); // a 4-byte character

    // A Windows-1252 name of symbols is all continuation bytes: it lost
    // everything up to its first letter, and a long path with such a run
    // over the limit became empty (found by fuzzing the playlist writers).
    const std::string symbols = "/" + std::string(300, '\xB9');
    EXPECT_EQ(cutUtf8(symbols, 250), symbols.substr(0, 250));
    EXPECT_EQ(cutUtf8("ab\x80\x80\x80\x80", 4), "ab\x80\x80");
    EXPECT_EQ(cutUtf8("\x80\x80", 1), "\x80");
}
