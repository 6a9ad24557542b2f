#include "snapping/MagnetGeometry.h"

#include <gtest/gtest.h>

using namespace velmora::snapping;

TEST(MagnetGeometry, GrowAreaAndTouch) {
    EXPECT_EQ(grow({10, 10, 20, 20}, 5), (Rect{5, 5, 25, 25}));
    EXPECT_TRUE(grow({10, 10, 10, 20}, 5).isEmpty());
    EXPECT_EQ(area({0, 0, 4, 3}), 12);
    EXPECT_EQ(area({5, 5, 5, 9}), 0);

    const Rect a{0, 0, 100, 50};
    struct Case {
        Rect b;
        bool touches;
        const char* what;
    } cases[] = {
        {{100, 0, 200, 50}, true, "edge to edge on the right"},
        {{0, 50, 100, 90}, true, "edge to edge below"},
        {{100, 50, 150, 90}, true, "corner to corner"},
        {{101, 0, 200, 50}, false, "a one-pixel gap"},
        {{99, 0, 200, 50}, false, "overlapping by a pixel"},
        {{100, 51, 150, 90}, false, "diagonal with a gap"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(touch(a, c.b), c.touches) << c.what;
        EXPECT_EQ(touch(c.b, a), c.touches) << c.what;
    }
}

// Each of the eight magnet tests on its own, then the order they run in, the
// range and the half-area rule. The target is 400 x 170 at (100, 100); the
// window 200 x 100; the range 20.
TEST(MagnetGeometry, MagnetTestsInOrder) {
    const Rect target = Rect::fromSize(100, 100, 400, 170); // right 500, bottom 270
    struct Case {
        Point in;
        Point out;
        bool snapped;
        const char* what;
    } cases[] = {
        {{510, 150}, {500, 150}, true, "left edge near the right edge"},
        {{88, 280}, {100, 270}, true, "left edge near the left edge (and top near the bottom)"},
        {{-110, 150}, {-100, 150}, true, "right edge near the left edge"},
        {{310, 280}, {300, 270}, true, "right edge near the right edge (and top near the bottom)"},
        {{600, 150}, {600, 150}, false, "too far to the right: nothing"},
        {{200, 281}, {200, 270}, true, "top near the bottom"},
        {{510, 85}, {500, 100}, true, "top near the top"},
        {{200, -15}, {200, 0}, true, "bottom near the top"},
        {{510, 188}, {500, 170}, true, "bottom near the bottom"},
        {{520, 150}, {520, 150}, false, "exactly the range away: not near"},
        {{519, 150}, {500, 150}, true, "one pixel inside the range"},
        {{500, 150}, {500, 150}, true, "already flush counts as snapped"},
    };
    for (const Case& c : cases) {
        Point p = c.in;
        EXPECT_EQ(snapCorner(p, 200, 100, target, 20, SnapMode::Magnet), c.snapped) << c.what;
        EXPECT_EQ(p, c.out) << c.what;
    }
}

TEST(MagnetGeometry, HalfTheAreaCoveredMeansNoSnap) {
    const Rect target = Rect::fromSize(0, 0, 400, 170);
    // A 30 x 100 window with 15 of its columns over the target: half its area.
    Point half{385, 50};
    EXPECT_FALSE(snapCorner(half, 30, 100, target, 20, SnapMode::Magnet));
    EXPECT_EQ(half, (Point{385, 50}));
    // In frame mode the same place snaps (left edge onto the right edge).
    Point frame{385, 50};
    EXPECT_TRUE(snapCorner(frame, 30, 100, target, 20, SnapMode::Frame));
    EXPECT_EQ(frame.x, 400);
    // 14 columns over: less than half, and it snaps.
    Point less{386, 50};
    EXPECT_TRUE(snapCorner(less, 30, 100, target, 20, SnapMode::Magnet));
    EXPECT_EQ(less, (Point{400, 50}));
}

TEST(MagnetGeometry, ScreenModeHoldsInsideAndRightBottomWin) {
    const Rect screen{0, 0, 1024, 768};
    Point nearTopLeft{15, 12};
    EXPECT_TRUE(snapCorner(nearTopLeft, 400, 170, screen, 20, SnapMode::Screen));
    EXPECT_EQ(nearTopLeft, (Point{0, 0}));
    Point outside{900, 700};
    EXPECT_TRUE(snapCorner(outside, 400, 170, screen, 20, SnapMode::Screen));
    EXPECT_EQ(outside, (Point{624, 598}));
    Point middle{300, 300};
    EXPECT_FALSE(snapCorner(middle, 400, 170, screen, 20, SnapMode::Screen));
    // A window larger than the screen ends with its right and bottom edges on
    // the screen's, its top-left corner off it.
    Point large{0, 0};
    snapCorner(large, 1200, 900, screen, 20, SnapMode::Screen);
    EXPECT_EQ(large, (Point{-176, -132}));
}

TEST(MagnetGeometry, SizeSteps) {
    struct Case {
        int size, least, out;
    } cases[] = {
        {401, 400, 400}, {171, 170, 170}, {455, 400, 460}, {445, 400, 440}, {456, 400, 460},
        {454, 400, 450}, {395, 400, 400}, {400, 400, 400}, {465, 400, 460}, {475, 400, 480},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepSize(c.size, 10, c.least), c.out) << c.size;
    EXPECT_EQ(stepSize(453, 1, 1), 453);
}
