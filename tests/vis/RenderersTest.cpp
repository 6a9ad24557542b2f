// What the four renderers share: the frame copied whole to the target's
// corner, and the one Style value the colour options write into the
// spectrum, the circle scope and the oscilloscope at once.
#include "VisTestSupport.h"
#include "vis/AboutBars.h"
#include "vis/BuiltInVisuals.h"
#include "vis/CircleScope.h"
#include "vis/Oscilloscope.h"
#include "vis/Spectrum.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

using namespace velmora;
using namespace velmora::vis;
using namespace velmora::vis::test;

namespace {

constexpr ColourValue kBackground = 0x000000;
constexpr ColourValue kBars = 0x808080, kTops = 0x00FFFF, kCircle = 0xFFFF00, kScope = 0x0000FF;

TEST(Renderers, CopyTheirWholeFrameToTheTargetsCornerAndNothingElse) {
    const std::array<float, 513> fft{};
    const std::vector<std::int16_t> wave(1024, 0);
    constexpr ColourValue kRed = 0x0000FF, kGreen = 0x00FF00;
    for (int which = 0; which < 4; ++which) {
        for (int size : {120, 40}) { // a target larger and one smaller than the frame
            Surface target(size, size);
            target.fill(kRed);
            Surface frame(101, 70);
            switch (which) {
            case 0: {
                Spectrum r(101, 70);
                r.BackgroundColor = kGreen;
                r.ShowTops = false;
                r.Draw(target, fft, 2, -1);
                frame = r.Buffer;
                break;
            }
            case 1: {
                CircleScope r(101, 70);
                r.BackgroundColor = kGreen;
                r.Draw(target, wave, 52, 35);
                frame = r.Buffer;
                break;
            }
            case 2: {
                Oscilloscope r(101, 70);
                r.BackgroundColor = kGreen;
                r.Draw(target, wave, 0, 35);
                frame = r.Buffer;
                break;
            }
            default: {
                AboutBars r(101, 70);
                r.BackgroundColor = kGreen;
                r.Draw(target, fft, 2, 0);
                frame = r.Buffer;
                break;
            }
            }
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const ColourValue want = frame.contains(x, y) ? frame.colourAt(x, y) : kRed;
                    ASSERT_EQ(target.colourAt(x, y), want) << which << " at " << x << "," << y;
                }
        }
    }
}

// The main window's renderers as it sets them up, with the colours of a
// first start, given silence: what each style draws.
struct MainRenderers : BuiltInVisuals {
    MainRenderers() {
        spectrum.BarColor = kBars;
        spectrum.TopColor = kTops;
        circle.LineColor = kCircle;
        oscilloscope.LineColor = kScope;
    }
};

struct StyleCase {
    int style;
    std::size_t spectrumPixels; // on the foot row
    ColourValue spectrumColour;
    bool circleCentre; // spokes start at the centre
    std::size_t scopePixels;
};

class CommonStyle : public ::testing::TestWithParam<StyleCase> {};

TEST_P(CommonStyle, OneValueSetsAllThreeRenderers) {
    const StyleCase c = GetParam();
    MainRenderers r;
    r.setStyle(c.style);
    const std::array<float, 513> fft{};
    const std::vector<std::int16_t> wave(1024, 0);
    Surface target(101, 70);

    r.spectrum.Draw(target, fft, 2, -1);
    const auto spectrumLit = litPixels(target, kBackground);
    EXPECT_EQ(spectrumLit.size(), c.spectrumPixels);
    for (const Point& p : spectrumLit) {
        EXPECT_EQ(p.second, 69);
        EXPECT_EQ(target.colourAt(p.first, p.second), c.spectrumColour);
    }

    r.circle.Draw(target, wave, 52, 35);
    const auto circleLit = litPixels(target, kBackground);
    EXPECT_EQ(circleLit.count({52, 35}), c.circleCentre ? 1u : 0u);
    EXPECT_EQ(circleLit.empty(), c.style < 0 || c.style > 2);

    r.oscilloscope.Draw(target, wave, 0, 35);
    const auto scopeLit = litPixels(target, kBackground);
    EXPECT_EQ(scopeLit.size(), c.scopePixels);
    for (const Point& p : scopeLit)
        EXPECT_EQ(target.colourAt(p.first, p.second), kScope);
}

INSTANTIATE_TEST_SUITE_P(
    Vis, CommonStyle,
    ::testing::Values(
        // lines: a top dot per column x = 2 .. 100; circle outline; trace x = 0 .. 100
        StyleCase{0, 99, kBars, false, 101},
        // bars: top lines in TopColor every 2 pixels; spokes; lines of length 0
        StyleCase{1, 50, kTops, true, 0},
        // dots: top dots; circle dots; dots x = 1 .. 100
        StyleCase{2, 99, kBars, false, 100},
        // a style no radio button gives draws only the background
        StyleCase{3, 0, kBars, false, 0}, StyleCase{-1, 0, kBars, false, 0}));

} // namespace
