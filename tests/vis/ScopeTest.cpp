#include "VisTestSupport.h"
#include "vis/CircleScope.h"
#include "vis/Oscilloscope.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

using namespace velmora;
using namespace velmora::vis;
using namespace velmora::vis::test;

namespace {

constexpr ColourValue kLine = 0xFFFFFF;

// 512 stereo frames, the amount the main window hands in.
std::vector<std::int16_t> constant(std::int16_t left, std::int16_t right) {
    std::vector<std::int16_t> v;
    for (int k = 0; k < 512; ++k) {
        v.push_back(left);
        v.push_back(right);
    }
    return v;
}

// A sine of the given peak and period (in frames) on both channels.
std::vector<std::int16_t> sine(double peak, int period) {
    std::vector<std::int16_t> v;
    for (int k = 0; k < 512; ++k) {
        const auto s =
            std::int16_t(std::lround(peak * std::sin(2 * std::numbers::pi * k / period)));
        v.push_back(s);
        v.push_back(s);
    }
    return v;
}

// One frame k of otherwise silent data set to (left, right).
std::vector<std::int16_t> impulse(int frame, std::int16_t left, std::int16_t right) {
    std::vector<std::int16_t> v(1024, 0);
    v[std::size_t(2 * frame)] = left;
    v[std::size_t(2 * frame + 1)] = right;
    return v;
}

std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int y = from; y <= to; ++y)
        v.push_back(y);
    return v;
}

double distance(const Point& p, int cx, int cy) {
    return std::hypot(p.first - cx, p.second - cy);
}

// ---- circle scope, set up as the main window does: 101 x 70, centre (52, 35)

struct MainCircle : ::testing::Test {
    CircleScope circle{101, 70};
    Surface target{101, 70};
    MainCircle() {
        circle.Amplitude = 100;
        circle.BaseRadius = 15;
        circle.SampleStep = 2;
    }
    std::set<Point> draw(std::span<const std::int16_t> data) {
        circle.Draw(target, data, 52, 35);
        return litPixels(target);
    }
};

TEST(CircleScope, StartsWithItsDefaults) {
    CircleScope c(101, 70);
    EXPECT_EQ(c.Buffer.width(), 101);
    EXPECT_EQ(c.BackgroundColor, 0x000000u);
    EXPECT_EQ(c.BaseRadius, 30);
    EXPECT_EQ(c.Amplitude, 30);
    EXPECT_EQ(c.LineColor, 0xFFFFFFu);
    EXPECT_EQ(c.Style, 0);
    EXPECT_EQ(c.SampleStep, 2);
    EXPECT_TRUE(c.ClearFrame);
}

// Amplitude 0: a circle of BaseRadius whatever plays. Points at a quarter,
// half and three quarters of the 6.28-radian turn: (66, 35), (52, 21),
// (38, 35) (each offset truncated toward the centre); the outline starts at
// (52, 50). Spoke ends (style 1) are left out like every line's end.
struct CirclePoint {
    Point at;
    bool lit;
};
struct CircleStyleCase {
    int style;
    std::vector<CirclePoint> points;
    double innermost; // every lit pixel lies this far or further from the centre
};

class CircleAmplitudeZero : public ::testing::TestWithParam<CircleStyleCase> {};

TEST_P(CircleAmplitudeZero, DrawsACircleOfBaseRadius) {
    const CircleStyleCase c = GetParam();
    CircleScope circle(101, 70);
    circle.BaseRadius = 15;
    circle.Amplitude = 0;
    circle.Style = c.style;
    Surface target(101, 70);
    circle.Draw(target, sine(32767, 37), 52, 35);
    const std::set<Point> lit = litPixels(target);
    for (const CirclePoint& p : c.points)
        EXPECT_EQ(lit.count(p.at), p.lit ? 1u : 0u)
            << "style " << c.style << " at " << p.at.first << "," << p.at.second;
    for (const Point& p : lit) {
        EXPECT_LE(distance(p, 52, 35), 15.0) << p.first << "," << p.second;
        EXPECT_GE(distance(p, 52, 35), c.innermost) << p.first << "," << p.second;
    }
    circle.Draw(target, {}, 52, 35); // silence gives the same picture
    EXPECT_EQ(litPixels(target), lit);
}

INSTANTIATE_TEST_SUITE_P(
    Vis, CircleAmplitudeZero,
    ::testing::Values(
        CircleStyleCase{0,
                        {{{66, 35}, true},
                         {{52, 21}, true},
                         {{38, 35}, true},
                         {{52, 50}, true},
                         {{52, 35}, false}},
                        13.0},
        CircleStyleCase{
            1, {{{52, 35}, true}, {{65, 35}, true}, {{66, 35}, false}, {{52, 50}, false}}, 0.0},
        CircleStyleCase{2,
                        {{{66, 35}, true},
                         {{52, 21}, true},
                         {{38, 35}, true},
                         {{62, 45}, true},
                         {{52, 50}, false},
                         {{52, 35}, false}},
                        13.0}));

TEST_F(MainCircle, TheOutlinePassesThroughEveryDotOfTheDotsStyle) {
    const auto data = sine(20000, 100);
    circle.Style = 2;
    const std::set<Point> dots = draw(data);
    circle.Style = 0;
    const std::set<Point> outline = draw(data);
    EXPECT_GT(dots.size(), 100u);
    for (const Point& p : dots)
        EXPECT_EQ(outline.count(p), 1u) << p.first << "," << p.second;
    EXPECT_GT(outline.size(), dots.size());
}

TEST_F(MainCircle, AConstantSumSetsTheRadiusAndANegativeOnePutsPointsOppositeTheCentre) {
    circle.Style = 2;
    // 16384 + 16384 = 32768: 32768 / 131070 x 100 = 25.0002, so r = 15 + 25 = 40.
    const std::set<Point> outer = draw(constant(16384, 16384));
    EXPECT_EQ(outer.count({91, 35}), 1u); // a quarter turn: 52 + trunc(40 x 0.9999997)
    for (const Point& p : outer) {        // clipped at top and bottom, nothing wrapped
        EXPECT_GE(distance(p, 52, 35), 38.0);
        EXPECT_LE(distance(p, 52, 35), 40.0);
    }
    // -32768: r = 15 - 25 = -10, every point mirrored through the centre.
    const std::set<Point> inner = draw(constant(-16384, -16384));
    for (const Point& p : inner)
        EXPECT_LE(distance(p, 52, 35), 10.0);
    circle.Style = 0; // the outline starts at (52, 35 + r(0)) = (52, 25), above the centre
    const std::set<Point> outline = draw(constant(-16384, -16384));
    EXPECT_EQ(outline.count({52, 25}), 1u);
    EXPECT_EQ(outline.count({52, 45}), 0u);
}

TEST_F(MainCircle, ANegativeRadiusPutsItsPointOnTheOppositeSideOfTheCentre) {
    circle.Style = 2;
    // Frame 128 feeds point 64 (a quarter turn): r = 15 - 25 = -10 puts it at
    // 52 + trunc(-10 x 0.9999997) = 43, left of the centre; the other points
    // keep radius 15.
    const std::set<Point> lit = draw(impulse(128, -16384, -16384));
    EXPECT_EQ(lit.count({43, 35}), 1u);
    for (const Point& p : lit)
        if (p != Point{43, 35}) {
            EXPECT_GE(distance(p, 52, 35), 13.0) << p.first << "," << p.second;
        }
}

TEST_F(MainCircle, PointIReadsFrameITimesSampleStep) {
    circle.Style = 2;
    struct Case {
        int sampleStep, frame;
        Point moved;
    };
    // Frame 64 loud: point 64 (a quarter turn, r 40) with step 1; point 32
    // (an eighth of the turn) with step 2.
    for (const Case& c : {Case{1, 64, {91, 35}}, Case{2, 64, {80, 63}}}) {
        circle.SampleStep = c.sampleStep;
        const std::set<Point> lit = draw(impulse(c.frame, 16384, 16384));
        EXPECT_EQ(lit.count(c.moved), 1u) << c.sampleStep;
        int outside = 0;
        for (const Point& p : lit)
            if (distance(p, 52, 35) > 15.0) ++outside;
        EXPECT_EQ(outside, 1) << c.sampleStep;
    }
}

TEST_F(MainCircle, ShortOddOrFarOffDataReadsAsSilence) {
    const std::set<Point> silent = draw({});
    // Only frame 0's left sample: r(0) = 15 + trunc(16384 / 131070 x 100) = 27.
    const std::vector<std::int16_t> half = {16384};
    const std::set<Point> lit = draw(half);
    EXPECT_EQ(lit.count({52, 62}), 1u);
    EXPECT_EQ(lit.count({52, 50}), 1u); // the first line runs up to the circle
    for (int step : {1000, 1 << 30, -1, -(1 << 30)}) {
        circle.SampleStep = step;
        EXPECT_EQ(draw(constant(0, 0)), silent) << step;
        EXPECT_EQ(draw(sine(30000, 64)), silent) << step; // frame 0 of a sine is 0 too
    }
}

TEST_F(MainCircle, WithoutClearFrameTheCirclesPileUp) {
    const std::set<Point> outer = draw(constant(16384, 16384));
    const std::set<Point> inner = draw(constant(-16384, -16384));
    circle.ClearFrame = false;
    draw(constant(16384, 16384));
    const std::set<Point> both = draw(constant(-16384, -16384));
    std::set<Point> want = outer;
    want.insert(inner.begin(), inner.end());
    EXPECT_EQ(both, want);
}

// ---- oscilloscope, set up as the main window does: 101 x 70, X 0, centre line 35

struct MainScope : ::testing::Test {
    Oscilloscope scope{101, 70};
    Surface target{101, 70};
    MainScope() {
        scope.Amplitude = 100;
        scope.SampleStep = 2;
    }
    std::set<Point> draw(std::span<const std::int16_t> data) {
        scope.Draw(target, data, 0, 35);
        return litPixels(target);
    }
    static std::vector<int> litRows(const std::set<Point>& lit, int x) {
        std::vector<int> rowsAt;
        for (const Point& p : lit)
            if (p.first == x) rowsAt.push_back(p.second);
        return rowsAt;
    }
};

TEST(Oscilloscope, StartsWithItsDefaults) {
    Oscilloscope o(101, 70);
    EXPECT_EQ(o.Buffer.height(), 70);
    EXPECT_EQ(o.BackgroundColor, 0x000000u);
    EXPECT_EQ(o.Amplitude, 50);
    EXPECT_EQ(o.LineColor, 0xFFFFFFu);
    EXPECT_EQ(o.Style, 0);
    EXPECT_EQ(o.SampleStep, 1);
    EXPECT_TRUE(o.ClearFrame);
}

TEST_F(MainScope, AHalfScaleSineGivesDotsAtKnownPixelsOnePerColumn) {
    scope.Style = 2;
    // Period 64 frames, read every second frame: 32 pixels a period. The
    // peak sum 32768 gives 25 pixels below the centre line, the trough 25 above.
    const std::set<Point> lit = draw(sine(16384, 64));
    const Point known[] = {{8, 60}, {16, 35}, {24, 10}, {32, 35}, {40, 60}, {88, 10}, {96, 35}};
    for (const Point& p : known)
        EXPECT_EQ(lit.count(p), 1u) << p.first << "," << p.second;
    EXPECT_TRUE(litRows(lit, 0).empty()); // point 0 is only the starting position
    for (int x = 1; x <= 100; ++x)        // points 101 .. 256 clipped, none wrapped
        EXPECT_EQ(litRows(lit, x).size(), 1u) << x;
    EXPECT_EQ(lit.size(), 100u);
}

TEST_F(MainScope, AFullScaleSineIsClippedAtTopAndBottom) {
    scope.Style = 2;
    const std::set<Point> lit = draw(sine(32767, 64));
    EXPECT_TRUE(litRows(lit, 8).empty());  // 35 + 49 lies below the box
    EXPECT_TRUE(litRows(lit, 24).empty()); // 35 - 49 above it
    EXPECT_EQ(litRows(lit, 16), std::vector<int>{35});
}

TEST_F(MainScope, TheTraceJoinsTheDotsAndLeavesOutOnlyTheLastEnd) {
    const auto data = sine(16384, 64);
    scope.Style = 2;
    const std::set<Point> dots = draw(data);
    scope.Style = 0;
    const std::set<Point> trace = draw(data);
    for (const Point& p : dots)
        EXPECT_EQ(trace.count(p), 1u) << p.first << "," << p.second;
    EXPECT_EQ(litRows(trace, 0).front(), 35); // the start point (0, 35) is drawn
    for (int x = 0; x <= 100; ++x)
        EXPECT_FALSE(litRows(trace, x).empty()) << x;
}

struct ScopeStyleCase {
    int style;
    std::int16_t sample; // on both channels, all frames
    std::vector<int> rowsAtX0;
    std::vector<int> rowsAtX50;
};

class ScopeStyles : public ::testing::TestWithParam<ScopeStyleCase> {};

TEST_P(ScopeStyles, DrawAConstantSignal) {
    const ScopeStyleCase c = GetParam();
    Oscilloscope scope(101, 70);
    scope.Amplitude = 100;
    scope.SampleStep = 2;
    scope.Style = c.style;
    Surface target(101, 70);
    scope.Draw(target, constant(c.sample, c.sample), 0, 35);
    const std::set<Point> lit = litPixels(target);
    EXPECT_EQ(MainScope::litRows(lit, 0), c.rowsAtX0);
    EXPECT_EQ(MainScope::litRows(lit, 50), c.rowsAtX50);
    for (int x = 1; x <= 100; ++x) // every column alike
        ASSERT_EQ(MainScope::litRows(lit, x), c.rowsAtX50) << x;
}

INSTANTIATE_TEST_SUITE_P(
    Vis, ScopeStyles,
    ::testing::Values(ScopeStyleCase{0, 16384, {60}, {60}}, // trace: one row at 35 + 25
                      ScopeStyleCase{0, 0, {35}, {35}},
                      // vertical lines from the centre line, their ends left out
                      ScopeStyleCase{1, 16384, {}, range(35, 59)},
                      ScopeStyleCase{1, -16384, {}, range(11, 35)},
                      ScopeStyleCase{1, 0, {}, {}}, // lines of length 0
                      ScopeStyleCase{2, 16384, {}, {60}}, ScopeStyleCase{2, 0, {}, {35}}));

TEST_F(MainScope, OddSizedDataEndsInSilence) {
    scope.SampleStep = 1;
    scope.Style = 2;
    // Frame 0 complete (sum 32768), frame 1 only its left half (16384), then nothing.
    const std::vector<std::int16_t> data = {16384, 16384, 16384};
    const std::set<Point> lit = draw(data);
    EXPECT_EQ(litRows(lit, 1), std::vector<int>{35 + 12});
    EXPECT_EQ(litRows(lit, 2), std::vector<int>{35});
    // The trace starts at (0, 60) and climbs to (1, 47): column 0 holds the
    // upper half of that steep line's rows down to its start.
    scope.Style = 0;
    EXPECT_EQ(litRows(draw(data), 0), range(54, 60));
}

TEST_F(MainScope, FarOffFramesReadAsSilence) {
    scope.Style = 2;
    for (int step : {9, 1000, 1 << 30, -3}) {
        scope.SampleStep = step;
        const std::set<Point> lit = draw(impulse(0, 0, 0));
        EXPECT_EQ(lit.size(), 100u) << step;
        EXPECT_EQ(litRows(lit, 77), std::vector<int>{35}) << step;
    }
}

TEST_F(MainScope, WithoutClearFrameTracesBuildUp) {
    draw(constant(16384, 16384));
    scope.ClearFrame = false;
    const std::set<Point> lit = draw(constant(-16384, -16384));
    EXPECT_EQ(litRows(lit, 50), (std::vector<int>{10, 60}));
    EXPECT_EQ(lit.size(), 202u);
}

} // namespace
