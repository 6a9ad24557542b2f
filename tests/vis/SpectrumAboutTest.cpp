#include "VisTestSupport.h"
#include "vis/AboutBars.h"

#include <array>
#include <gtest/gtest.h>
#include <limits>

using namespace velmora;
using namespace velmora::vis;
using namespace velmora::vis::test;

namespace {

constexpr ColourValue kTop = rgb(117, 11, 11);

float magnitudeFor(int h) {
    return (float(h) + 0.5f) / 500.0f;
}

// The About page's strip: 342 x 36, drawn with X 2 and Y 0 (foot below row 35).
struct AboutStrip : ::testing::Test {
    AboutBars bars{342, 36};
    Surface target{342, 36};
    std::array<float, 513> fft{};
    void frame() { bars.Draw(target, fft, 2, 0); }
    float& bin(int column) { return fft[std::size_t(5 + column * bars.BinStep)]; }
};

TEST(SpectrumAbout, StartsWithItsDefaults) {
    AboutBars s(342, 36);
    EXPECT_EQ(s.Buffer.width(), 342);
    EXPECT_EQ(s.Gradient.width(), 342);
    EXPECT_EQ(s.Gradient.height(), 36);
    EXPECT_EQ(s.BackgroundColor, 0x000000u);
    EXPECT_EQ(s.BarLimit, 24);
    EXPECT_EQ(s.TopColor, 0x0B0B75u);
    EXPECT_EQ(s.BinStep, 3);
    EXPECT_TRUE(s.ClearFrame);
    EXPECT_EQ(s.TopFall, 1);
    EXPECT_EQ(s.BarFall, 3);
    EXPECT_EQ(s.BarWidth, 6);
}

TEST(SpectrumAbout, GradientRunsFromOrangeRedThroughYellowToYellowGreen) {
    struct Row {
        int y, red, green;
    };
    const Row table[] = {{0, 255, 32},   {1, 255, 64},   {6, 255, 224},  {7, 255, 255},
                         {8, 255, 255},  {10, 255, 255}, {11, 245, 255}, {12, 235, 255},
                         {23, 125, 255}, {24, 0, 0},     {35, 0, 0}};
    AboutBars s(342, 36);
    for (const Row& r : table)
        for (int x : {0, 170, 341})
            EXPECT_EQ(s.Gradient.colourAt(x, r.y),
                      rgb(std::uint8_t(r.red), std::uint8_t(r.green), 0))
                << "row " << r.y << " x " << x;

    AboutBars small(5, 3); // only the rows that exist
    EXPECT_EQ(small.Gradient.colourAt(4, 2), rgb(255, 96, 0));
    small.Resize(8, 30); // painted again at the new size
    EXPECT_EQ(small.Gradient.colourAt(7, 23), rgb(125, 255, 0));
    EXPECT_EQ(small.Gradient.colourAt(7, 24), 0u);
}

TEST_F(AboutStrip, ABarShowsTheGradientsTopRowsUnderItsTopLine) {
    bin(2) = magnitudeFor(20); // column 2: left edge 2 + 2 x 8 = 18
    frame();
    // x 18 .. 24 (BarWidth + 1), rows 16 .. 35 copied from gradient rows
    // 0 .. 19; the top line on row 16 over the same 7 pixels covers row 0.
    Surface want(342, 36);
    for (int y = 17; y < 36; ++y)
        for (int x = 18; x <= 24; ++x)
            want.setPixel(x, y, bars.Gradient.colourAt(0, y - 16));
    want.fillRect(18, 16, 25, 17, kTop);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 342; ++x)
            ASSERT_EQ(target.colourAt(x, y), want.colourAt(x, y)) << x << "," << y;
    EXPECT_EQ(target.colourAt(20, 17), rgb(255, 64, 0));  // gradient row 1 below the top
    EXPECT_EQ(target.colourAt(20, 35), rgb(165, 255, 0)); // row 19 at the foot

    bin(2) = 0.0f;
    frame(); // bar 17, top 19
    EXPECT_EQ(target.colourAt(18, 16), 0u);
    EXPECT_EQ(target.colourAt(24, 17), kTop);
    EXPECT_EQ(target.colourAt(24, 18), 0u);
    EXPECT_EQ(target.colourAt(24, 19), rgb(255, 32, 0)); // gradient row 0 atop the bar
    EXPECT_EQ(target.colourAt(25, 19), 0u);              // the gap between columns
    EXPECT_EQ(bars.Bars[2], 17);
    EXPECT_EQ(bars.Tops[2], 19);
}

TEST_F(AboutStrip, SilenceLeavesOnlyTheBackgroundTopsRestBelowTheStrip) {
    bars.BackgroundColor = 0x224466;
    frame();
    EXPECT_EQ(litPixels(target, 0x224466).size(), 0u);
}

TEST_F(AboutStrip, FullBarsStopAtTheLimitAndTheLastColumnIsClipped) {
    fft.fill(std::numeric_limits<float>::infinity());
    frame();
    for (int i = 0; i < AboutBars::kColumns; ++i)
        ASSERT_EQ(bars.Bars[std::size_t(i)], 24);
    // Columns of 7 pixels every 8 from x = 2; column 42 at 338 .. 344 keeps 338 .. 341.
    for (int x = 0; x < 342; ++x) {
        const bool inColumn = x >= 2 && (x - 2) % 8 < 7;
        EXPECT_EQ(target.colourAt(x, 12), inColumn ? kTop : 0u) << x;
        EXPECT_EQ(target.colourAt(x, 35), inColumn ? rgb(125, 255, 0) : 0u) << x;
        EXPECT_EQ(target.colourAt(x, 11), 0u) << x;
    }
}

} // namespace
