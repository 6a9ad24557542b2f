#include "vis/Spectrum.h"
#include "VisTestSupport.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace velmora;
using namespace velmora::vis;
using namespace velmora::vis::test;

namespace {

constexpr ColourValue kBackground = 0x102030;
constexpr ColourValue kBar = 0x808080;
constexpr ColourValue kTop = 0x00FFFF;

// A magnitude that gives a column of height h (half a pixel above it, so no
// rounding of the single-precision value can pull it below h).
float magnitudeFor(int h) {
    return (float(h) + 0.5f) / 500.0f;
}

// The spectrum as the main window sets it up and calls it: a 101 x 70 box,
// X 2 and Y -1, so the foot of every column is row 69.
struct MainSpectrum : ::testing::Test {
    Spectrum spectrum{101, 70};
    Surface target{101, 70};
    std::array<float, 513> fft{};

    MainSpectrum() {
        spectrum.BarLimit = 80;
        spectrum.BinStep = 2;
        spectrum.BarWidth = 1;
        spectrum.ShowTops = true;
        spectrum.BackgroundColor = kBackground;
        spectrum.BarColor = kBar;
        spectrum.TopColor = kTop;
    }
    void frame() { spectrum.Draw(target, fft, 2, -1); }
    // Bin that feeds column i.
    float& bin(int column) { return fft[std::size_t(5 + column * spectrum.BinStep)]; }
    Surface background() const {
        Surface s(101, 70);
        s.fill(kBackground);
        return s;
    }
};

void expectSame(const Surface& got, const Surface& want) {
    ASSERT_EQ(got.width(), want.width());
    ASSERT_EQ(got.height(), want.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            ASSERT_EQ(got.colourAt(x, y), want.colourAt(x, y)) << "at " << x << "," << y;
}

TEST(Spectrum, StartsWithItsDefaults) {
    Spectrum s(101, 70);
    EXPECT_EQ(s.Buffer.width(), 101);
    EXPECT_EQ(s.Buffer.height(), 70);
    EXPECT_EQ(s.BackgroundColor, 0x000000u);
    EXPECT_EQ(s.BarLimit, 100);
    EXPECT_EQ(s.BarColor, 0xFFFFFFu);
    EXPECT_EQ(s.TopColor, 0x00FFFFu);
    EXPECT_EQ(s.Style, 0);
    EXPECT_EQ(s.BinStep, 1);
    EXPECT_TRUE(s.ClearFrame);
    EXPECT_EQ(s.TopFall, 1);
    EXPECT_EQ(s.BarFall, 3);
    EXPECT_EQ(s.BarWidth, 5);
    EXPECT_TRUE(s.ShowTops);
    for (int i = 0; i < Spectrum::kColumns; ++i) {
        EXPECT_EQ(s.Tops[std::size_t(i)], 0);
        EXPECT_EQ(s.Bars[std::size_t(i)], 0);
    }
}

TEST_F(MainSpectrum, OneBinDrawsOneLineWithItsTopAboveIt) {
    bin(10) = 0.1f; // 50 pixels
    frame();
    // Every column (x = 2 .. 102, clipped at 100) shows its top at the foot
    // row; column 10 a line from the foot up to row 20 (its end, row 19, is
    // left out) with its top pixel on row 19.
    Surface want = background();
    want.fillRect(2, 69, 101, 70, kBar);
    want.fillRect(12, 19, 13, 70, kBar);
    expectSame(target, want);
    EXPECT_EQ(spectrum.Bars[10], 50);
    EXPECT_EQ(spectrum.Tops[10], 50);
}

TEST_F(MainSpectrum, BarsFallByThreeAndTopsByOneAValueEqualToTheBarKeepsIt) {
    struct Step {
        int input, bar, top;
    };
    const Step steps[] = {
        {50, 50, 50}, // rises at once
        {0, 47, 49},  // falls
        {47, 47, 48}, // equal to the bar: no fall this frame
        {0, 44, 47},  //
        {46, 46, 46}, // lifts the bar, meets the falling top
        {45, 43, 45}, // below both
    };
    for (const Step& s : steps) {
        bin(0) = s.input == 0 ? 0.0f : magnitudeFor(s.input);
        frame();
        EXPECT_EQ(spectrum.Bars[0], s.bar) << s.input;
        EXPECT_EQ(spectrum.Tops[0], s.top) << s.input;
        // column 0 at x = 2: line rows 70 - bar .. 69, top pixel on 69 - top
        for (int y = 0; y < 70; ++y) {
            const bool lit = y >= 70 - s.bar || y == 69 - s.top;
            ASSERT_EQ(target.colourAt(2, y), lit ? kBar : kBackground) << s.input << " row " << y;
        }
    }
}

TEST_F(MainSpectrum, ASilentChannelSinksEveryColumnToZeroAndNoFurther) {
    fft.fill(magnitudeFor(8));
    frame();
    fft.fill(0.0f);
    for (int n = 1; n <= 10; ++n) {
        frame();
        for (int i = 0; i < Spectrum::kColumns; ++i) {
            ASSERT_EQ(spectrum.Bars[std::size_t(i)], std::max(8 - 3 * n, 0)) << n;
            ASSERT_EQ(spectrum.Tops[std::size_t(i)], std::max(8 - n, 0)) << n;
        }
    }
    Surface want = background(); // only the tops, resting on the foot row
    want.fillRect(2, 69, 101, 70, kBar);
    expectSame(target, want);
}

class SpectrumLimit : public ::testing::TestWithParam<int> {};

TEST_P(SpectrumLimit, AMagnitudeOfTheLimitOver500DrawsExactlyTheLimit) {
    const int limit = GetParam();
    for (float m : {float(limit) / 500.0f, float(double(limit) / 500.0),
                    2.0f * float(limit) / 500.0f, 1.0e6f}) {
        Spectrum s(101, 70);
        s.BarLimit = limit;
        std::array<float, 513> fft;
        fft.fill(m);
        Surface target(101, 70);
        s.Draw(target, fft, 0, 0);
        for (int i = 0; i < Spectrum::kColumns; ++i) {
            ASSERT_EQ(s.Bars[std::size_t(i)], limit) << m;
            ASSERT_EQ(s.Tops[std::size_t(i)], limit) << m;
        }
    }
    Spectrum below(101, 70);
    below.BarLimit = limit;
    std::array<float, 513> fft;
    fft.fill((float(limit) - 0.5f) / 500.0f);
    Surface target(101, 70);
    below.Draw(target, fft, 0, 0);
    EXPECT_EQ(below.Bars[0], limit - 1);
}

INSTANTIATE_TEST_SUITE_P(Vis, SpectrumLimit, ::testing::Values(1, 24, 80, 100, 255));

TEST_F(MainSpectrum, ALimitedBarFillsTheWholeBoxHeightAndItsTopIsClipped) {
    fft.fill(80.0f / 500.0f);
    frame();
    Surface want = background();
    want.fillRect(2, 0, 101, 70, kBar); // 80 > 70 rows: the tops lie above the box
    expectSame(target, want);
}

struct OddMagnitude {
    const char* name;
    float value;
    int height; // with BarLimit 80
};

class SpectrumOddMagnitudes : public ::testing::TestWithParam<OddMagnitude> {};

TEST_P(SpectrumOddMagnitudes, GiveASensibleHeight) {
    const OddMagnitude c = GetParam();
    Spectrum s(101, 70);
    s.BarLimit = 80;
    std::array<float, 513> fft{};
    fft[5] = c.value;
    Surface target(101, 70);
    s.Draw(target, fft, 0, 0);
    EXPECT_EQ(s.Bars[0], c.height);
    EXPECT_EQ(s.Tops[0], c.height);
    for (int i = 1; i < Spectrum::kColumns; ++i)
        ASSERT_EQ(s.Bars[std::size_t(i)], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Vis, SpectrumOddMagnitudes,
    ::testing::Values(OddMagnitude{"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
                      OddMagnitude{"Inf", std::numeric_limits<float>::infinity(), 80},
                      OddMagnitude{"MinusInf", -std::numeric_limits<float>::infinity(), 80},
                      OddMagnitude{"Negative", -0.1f, 50}, OddMagnitude{"AboveOne", 3.0f, 80},
                      OddMagnitude{"Largest", std::numeric_limits<float>::max(), 80},
                      OddMagnitude{"MinusZero", -0.0f, 0},
                      OddMagnitude{"Denormal", std::numeric_limits<float>::denorm_min(), 0},
                      OddMagnitude{"JustBelowOnePixel", 0.00199f, 0}),
    [](const ::testing::TestParamInfo<OddMagnitude>& p) { return std::string(p.param.name); });

TEST(Spectrum, ColumnsReadBinsFiveOnwardAndBinsPastTheDataCountAsZero) {
    struct Case {
        int binStep;
        std::size_t size;     // bins handed in, all at 50 pixels
        std::vector<int> lit; // columns that rise
    };
    const Case cases[] = {
        {1, 5, {}},                     // bins 0 .. 4 are never shown
        {1, 6, {0}},                    // bin 5 feeds column 0
        {2, 12, {0, 1, 2, 3}},          // bins 5, 7, 9, 11
        {1, 0, {}},                     // no data at all
        {100, 513, {0, 1, 2, 3, 4, 5}}, // bins 5 .. 505, then past the end
        {-1, 513, {0, 1, 2, 3, 4, 5}},  // bins 5 down to 0, then negative
        {1 << 30, 513, {0}},            // far past the end
    };
    for (const Case& c : cases) {
        Spectrum s(101, 70);
        s.BinStep = c.binStep;
        std::vector<float> fft(c.size, 0.1f);
        Surface target(101, 70);
        s.Draw(target, fft, 0, 0);
        std::vector<int> lit;
        for (int i = 0; i < Spectrum::kColumns; ++i)
            if (s.Bars[std::size_t(i)] == 50) lit.push_back(i);
        EXPECT_EQ(lit, c.lit) << "BinStep " << c.binStep << ", " << c.size << " bins";
    }
}

TEST_F(MainSpectrum, BarsStyleDrawsTopLinesInTopColourAndBarsWithoutTheirFootRow) {
    spectrum.Style = 1;
    bin(3) = magnitudeFor(50);
    frame();
    bin(3) = 0.0f;
    frame(); // column 3: bar 47, top 49
    // Columns every 2 pixels from x = 2; column 3 at x = 8. A top line of
    // BarWidth pixels on row 69 - top, the bar rectangle rows 69 - bar .. 68
    // (its bottom edge, the foot row 69, is left out).
    Surface want = background();
    for (int x = 2; x <= 100; x += 2)
        want.setPixel(x, 69, kTop); // tops at 0 rest on the foot row
    want.fillRect(8, 69, 9, 70, kBackground);
    want.setPixel(8, 20, kTop);
    want.fillRect(8, 22, 9, 69, kBar);
    expectSame(target, want);
}

TEST(Spectrum, BarsStyleWithWiderBarsAndATopHiddenUnderItsBar) {
    Spectrum s(40, 30); // defaults: BarWidth 5, BarLimit 100
    s.Style = 1;
    s.BarColor = kBar;
    s.TopColor = kTop;
    std::array<float, 513> fft{};
    fft[6] = magnitudeFor(10); // column 1, left edge 1 x 6
    Surface target(40, 30);
    s.Draw(target, fft, 0, 0);
    Surface want(40, 30);               // tops at 0 lie on row 30, below the frame
    want.fillRect(6, 20, 11, 30, kBar); // the top line on row 20 lies under the bar
    expectSame(target, want);

    fft[6] = 0.0f;
    s.Draw(target, fft, 0, 0); // bar 7, top 9
    Surface fallen(40, 30);
    fallen.fillRect(6, 21, 11, 22, kTop);
    fallen.fillRect(6, 23, 11, 30, kBar);
    expectSame(target, fallen);
}

TEST_F(MainSpectrum, DotsStyleShowsOnlyTheTopsAndNothingWithoutThem) {
    spectrum.Style = 2;
    bin(4) = magnitudeFor(30);
    frame();
    Surface want = background();
    want.fillRect(2, 69, 101, 70, kBar);
    want.setPixel(6, 69, kBackground);
    want.setPixel(6, 39, kBar);
    expectSame(target, want);

    spectrum.ShowTops = false;
    fft.fill(0.05f);
    frame();
    expectSame(target, background());
}

TEST_F(MainSpectrum, LinesStyleWithoutTopsShowsOnlyTheBars) {
    spectrum.ShowTops = false;
    bin(0) = magnitudeFor(5);
    frame();
    Surface want = background();
    want.fillRect(2, 65, 3, 70, kBar);
    expectSame(target, want);
}

TEST_F(MainSpectrum, WithoutClearFrameThePreviousFramesStayUnderneath) {
    bin(0) = magnitudeFor(10);
    frame();
    spectrum.ClearFrame = false;
    bin(0) = 0.0f;
    frame();
    frame(); // bar 4, top 8: alone they would light rows 66 .. 69 and 61
    Surface want = background();
    want.fillRect(2, 69, 101, 70, kBar);
    want.fillRect(2, 59, 3, 70, kBar); // the first frame's line and top (row 59) stay
    expectSame(target, want);
}

TEST_F(MainSpectrum, ChangingTheStyleKeepsTopsAndBarsFalling) {
    bin(0) = magnitudeFor(20);
    frame();
    for (int style : {1, 2, 0}) {
        spectrum.Style = style;
        bin(0) = 0.0f;
        frame();
    }
    EXPECT_EQ(spectrum.Bars[0], 20 - 9);
    EXPECT_EQ(spectrum.Tops[0], 20 - 3);
}

} // namespace
