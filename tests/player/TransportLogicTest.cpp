/*
 * Pins down the arithmetic and text building behind a player's transport controls: slider ranges,
 * progress scales, mouse positions, time labels and the moving title. Each test feeds literal
 * values to free functions and compares exact results, so neither audio nor a window is involved.
 * The same scale is used in both directions, from byte position to bar and back. TitleMotion is
 * the one object that carries state from call to call, so the order of the steps in its test
 * matters.
 */
#include "player/TransportLogic.h"

#include <gtest/gtest.h>

using namespace velmora::player;

TEST(TransportLogic, RoundingIsHalfToEven) {
    // Only exact ties go to the even neighbour: 2.5 gives 2, while 2.5001 gives 3.
    const std::pair<double, std::int64_t> cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},   {3.5, 4},
                                                     {-2.5, -2}, {2.4999, 2}, {2.5001, 3}};
    for (auto [in, out] : cases)
        EXPECT_EQ(roundHalfEven(in), out) << in;
}

TEST(TransportLogic, SampleRateBarRange) {
    // The bar spans 30 % to either side of the file's own rate, 44100 * 0.7 = 30870 and 44100 *
    // 1.3 = 57330, with a tick of 1 %.
    const SampleRateRange r = sampleRateRange(44100);
    EXPECT_EQ(r.minimum, 30870);
    EXPECT_EQ(r.maximum, 57330);
    EXPECT_EQ(r.tick, 441);
    const SampleRateRange m = sampleRateRange(22050);
    EXPECT_EQ(m.minimum, 15435);
    EXPECT_EQ(m.maximum, 28665);
    EXPECT_EQ(m.tick, 220); // 220.5 rounds to even
}

TEST(TransportLogic, ProgressScaleFitsEveryLength) {
    const ProgressScale small = progressForBytes(1'764'000);
    // The maximum is the last byte position, length - 1; with shift 0 one bar unit is one byte.
    EXPECT_EQ(small.maximum, 1'763'999);
    EXPECT_EQ(small.shift, 0u);
    EXPECT_EQ(small.toBar(1000), 1000);
    // 2^31 bytes and more: the bar is scaled, not wrapped to a negative maximum.
    for (std::int64_t length : {std::int64_t(1) << 31, (std::int64_t(1) << 33) + 12345}) {
        const ProgressScale big = progressForBytes(length);
        EXPECT_GT(big.maximum, 1'000'000'000) << length;
        EXPECT_EQ(big.toBar(length - 1), big.maximum);
        EXPECT_NEAR(big.toBar(length / 2), big.maximum / 2, 1) << length;
        // A trip to the bar and back may lose up to one bar unit, which is 1 << shift bytes.
        EXPECT_NEAR(double(big.toBytes(big.toBar(length / 2))), double(length / 2),
                    double(std::int64_t(1) << big.shift));
    }
    // An empty stream gives 0, not -1.
    EXPECT_EQ(progressForBytes(0).maximum, 0);
    EXPECT_EQ(progressForSeconds(3'725'400).maximum, 3725);
}

TEST(TransportLogic, MousePositionOnTheProgressBar) {
    // 1000 * 162 / 324 = 500. Positions outside the bar are held to its ends, and a zero width
    // gives 0 instead of a division by zero.
    EXPECT_EQ(barPositionAt(1000, 324, 162), 500);
    EXPECT_EQ(barPositionAt(1000, 324, -5), 0);
    EXPECT_EQ(barPositionAt(1000, 324, 400), 1000);
    EXPECT_EQ(barPositionAt(1000, 0, 10), 0);
}

TEST(TransportLogic, TimeAndTitleTexts) {
    const TimeTexts init = showTimeTexts(true, 0, 3725, 0, "Artist", "Title");
    EXPECT_EQ(init.titleLabel, "Artist - Title [ 01:02:05 ]");
    EXPECT_EQ(init.totalLabel, "of 01:02:05");
    // Mode 1 shows what remains: 3725 - 5 = 3720 seconds, or 01:02:00.
    EXPECT_EQ(showTimeTexts(false, 5, 3725, 1, "", "").timeLabel, "- 01:02:00");
    EXPECT_EQ(showTimeTexts(false, 5.5, 3725, 0, "", "").timeLabel, "00:00:06");
    // A stored mode of 2 shows elapsed time in the periodic display...
    EXPECT_EQ(showTimeTexts(false, 5, 3725, 2, "", "").timeLabel, "00:00:05");
    // ...but remaining time while dragging.
    EXPECT_EQ(seekPreviewText(5, 3725, 2), "- 01:02:00");
    EXPECT_EQ(seekPreviewText(5, 3725, 0), "00:00:05");
    const std::string sixty(60, 'x');
    // 30 + 3 + 27 makes 60 characters; the text is cut to 50, so 17 of the title remain before the
    // dots.
    const TimeTexts longTitle =
        showTimeTexts(true, 0, 10, 0, sixty.substr(0, 30), sixty.substr(0, 27));
    EXPECT_EQ(longTitle.titleLabel,
              std::string(30, 'x') + " - " + std::string(17, 'x') + "... [ 00:00:10 ]");
    // Characters, not bytes: a title of accented letters is not split in the middle.
    std::string accents;
    // Each letter takes two bytes. The separator uses 3 of the 50 characters even without an
    // artist, which leaves 47 letters, or 94 bytes.
    for (int i = 0; i < 60; ++i)
        accents += "\xC3\xA9";
    const std::string t = showTimeTexts(true, 0, 1, 0, "", accents).titleLabel;
    EXPECT_EQ(t.substr(0, 3 + 47 * 2), " - " + accents.substr(0, 47 * 2));
    EXPECT_EQ(t.substr(3 + 47 * 2, 3), "...");
}

TEST(TransportLogic, TitleMotion) {
    // The first value picks the kind of motion, the second is the direction. Kind 0 moves two
    // pixels left per step.
    TitleMotion scroll{0, 0};
    EXPECT_EQ(stepTitle(scroll, 20, 3, 163, 13), 18);
    // Right edge at the panel's left (32): no overlap any more, jump to 230.
    EXPECT_EQ(stepTitle(scroll, 32 - 163, 3, 163, 13), 230);
    EXPECT_EQ(stepTitle(scroll, 34 - 163, 3, 163, 13), 32 - 163);
    TitleMotion still{1, 0};
    // Kind 1 puts the title at 5 wherever it was.
    EXPECT_EQ(stepTitle(still, 100, 3, 163, 13), 5);
    TitleMotion bounce{2, 0};
    EXPECT_EQ(stepTitle(bounce, 197, 3, 163, 13), 199);
    EXPECT_EQ(bounce.direction, 0);
    // The step that reaches 201 still moves right and flips the direction, so the next one goes
    // back to 199.
    EXPECT_EQ(stepTitle(bounce, 199, 3, 163, 13), 201);
    EXPECT_EQ(bounce.direction, 1);
    EXPECT_EQ(stepTitle(bounce, 201, 3, 163, 13), 199);
    // A kind of 7 bounces just as 2 does.
    TitleMotion other{7, 1};
    EXPECT_EQ(stepTitle(other, -161, 3, 163, 13), -163);
    EXPECT_EQ(other.direction, 0);
}
