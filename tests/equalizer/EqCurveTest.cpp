// The band curve and the gain line, pixel for pixel.

#include "equalizer/EqCurve.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::equalizer;

namespace {

constexpr ColourValue kCyan = 0xFFFF00;     // RGB(0, 255, 255)
constexpr ColourValue kLineCyan = 0xFFF376; // RGB(118, 243, 255)
constexpr int kStripWidth = 232, kStripHeight = 32;

// '.' black, 'c' the curve's colour, 'g' the gain line's, '?' anything else.
std::string picture(const vis::Surface& s, ColourValue curve, ColourValue line) {
    std::string text;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            const ColourValue c = s.colourAt(x, y);
            text += c == 0 ? '.' : c == curve ? 'c' : c == line ? 'g' : '?';
        }
        text += '\n';
    }
    return text;
}

std::string rows(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* l : lines)
        text += std::string(l) + "\n";
    return text;
}

TEST(EqCurve, PointsOfTheStrip) {
    std::array<int, kBandCount> bands{-15, -2, 0, 3, 15, 0, 0, 0, 0, 7};
    const auto points = curvePoints(kStripWidth, kStripHeight, bands);
    const int xs[] = {8, 35, 58, 81, 104, 127, 150, 173, 196, 219};
    const int ys[] = {1, 14, 16, 19, 31, 16, 16, 16, 16, 23}; // m - v, v = -position
    for (int k = 0; k < kBandCount; ++k) {
        EXPECT_EQ(points[std::size_t(k)].x, xs[k]) << k;
        EXPECT_EQ(points[std::size_t(k)].y, ys[k]) << k;
    }
}

// A small strip drawn by hand: m = 5, points at x = 8, 17, 22, 27, ... The
// 2-pixel curve adds the pixel above each pixel of a flat segment; the dotted
// gain line (gain position 2, so 2 below the middle) lights every other pixel
// from x = 0 and is drawn over the curve.
TEST(EqCurve, SmallStripPixelForPixel) {
    vis::Surface s(50, 10);
    SliderPositions sliders;
    sliders.bands = {-3, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    sliders.gain = 2;
    drawEqCurve(s, sliders, kCyan);
    EXPECT_EQ(picture(s, kCyan, kLineCyan),
              rows({"..................................................",
                    "........cc........................................",
                    "........ccccc.....................................",
                    "..........cccccc..................................",
                    ".............cccccc.......cccccccccccccccccccccccc",
                    "................ccccc...cccccccccccccccccccccccccc",
                    "...................ccccccc........................",
                    "g.g.g.g.g.g.g.g.g.g.gcgcg.g.g.g.g.g.g.g.g.g.g.g.g.",
                    "..................................................",
                    ".................................................."}));
}

// Whole rows of the real strip for the flat cases: which pixels of a row are
// lit, and in which colour.
struct RowCase {
    const char* what;
    int bands; // every band at this position
    int gain;
    int curveRow; // the thin curve's row (the pen adds the row above)
    int lineRow;
};

const RowCase kRowCases[] = {
    {"all in the middle", 0, 0, 16, 16},
    // the gain at the top: its line 12 pixels above the middle
    {"gain at the top", 0, -12, 16, 4},
    {"bands at the top, gain at the bottom", -15, 12, 1, 28},
    {"bands at the bottom", 15, 0, 31, 16},
};

class EqCurveRows : public ::testing::TestWithParam<int> {};

TEST_P(EqCurveRows, CurveAndLine) {
    const RowCase& c = kRowCases[GetParam()];
    vis::Surface s(kStripWidth, kStripHeight);
    SliderPositions sliders;
    sliders.bands.fill(c.bands);
    sliders.gain = c.gain;
    drawEqCurve(s, sliders, kCyan);
    for (int y = 0; y < kStripHeight; ++y)
        for (int x = 0; x < kStripWidth; ++x) {
            ColourValue want = 0;
            if ((y == c.curveRow || y == c.curveRow - 1) && x >= 8 && x < 219) want = kCyan;
            if (y == c.lineRow && x % 2 == 0) want = kLineCyan; // drawn last, dotted
            ASSERT_EQ(s.colourAt(x, y), want) << c.what << " at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Strip, EqCurveRows, ::testing::Range(0, int(std::size(kRowCases))));

TEST(EqCurve, GainLineColour) {
    EXPECT_EQ(gainLineColour(kCyan), kLineCyan);
    EXPECT_EQ(redOf(kLineCyan), 118);
    EXPECT_EQ(greenOf(kLineCyan), 243);
    EXPECT_EQ(blueOf(kLineCyan), 255);
    EXPECT_EQ(gainLineColour(0x00FF00), 0x00FF00u - 2954u);
    EXPECT_EQ(gainLineColour(2954), 0u);
    // Below the offset the value would go negative: the default line colour.
    EXPECT_EQ(gainLineColour(2953), kLineCyan);
    EXPECT_EQ(gainLineColour(0), kLineCyan);
}

TEST(EqCurve, RedrawReplacesTheOldPicture) {
    vis::Surface s(kStripWidth, kStripHeight);
    SliderPositions sliders;
    sliders.bands.fill(-15);
    drawEqCurve(s, sliders, 0x0000FF);
    drawEqCurve(s, SliderPositions{}, kCyan);
    for (int x = 0; x < kStripWidth; ++x) {
        EXPECT_EQ(s.colourAt(x, 0), 0u);
        EXPECT_EQ(s.colourAt(x, 1), 0u);
    }
}

} // namespace
