/*
 * Checks the pixels that a Canvas puts on a small Surface for lines, rectangles, single pixels and
 * wide or dotted pens. A test sets the pen through Drawing, issues moveTo and lineTo or rectangle
 * calls, then compares picture() of the surface with rows of characters: '#' for the white pen,
 * '.' for background, '?' for another colour. Lines start from the position left by the previous
 * call, so the order of calls is part of what is tested. Case tables feed the parameterised tests
 * by index.
 */
#include "vis/Canvas.h"
#include "VisTestSupport.h"

#include <climits>
#include <gtest/gtest.h>
#include <random>

using namespace velmora;
using namespace velmora::vis;
using namespace velmora::vis::test;

namespace {

constexpr ColourValue kWhite = 0xFFFFFF;

// A surface with a canvas drawing on it in white. surface must stay declared before canvas,
// because members are built in that order and canvas is initialised from surface.
struct Drawing {
    Surface surface;
    Canvas canvas{surface};
    Drawing(int w, int h) : surface(w, h) { canvas.pen = kWhite; }
};

TEST(CanvasLine, LeavesOutItsEndPointAndMovesThePositionThere) {
    Drawing d(8, 5);
    d.canvas.moveTo(1, 1);
    d.canvas.lineTo(5, 1);
    EXPECT_EQ(d.canvas.penX(), 5);
    EXPECT_EQ(d.canvas.penY(), 1);
    d.canvas.lineTo(5, 4); // starts at (5, 1), ends before (5, 4)
    // Starts at (5, 4), the pixel the line before left out, so the corner is lit after all. Going
    // left it covers x = 5 to 2 and leaves (1, 4) dark.
    d.canvas.lineTo(1, 4);
    EXPECT_EQ(picture(d.surface), rows({"........", //
                                        ".#####..", //
                                        ".....#..", //
                                        ".....#..", //
                                        "..####.."}));
}

TEST(CanvasLine, OfLengthZeroDrawsNothing) {
    Drawing d(3, 3);
    d.canvas.moveTo(1, 1);
    d.canvas.lineTo(1, 1);
    EXPECT_TRUE(litPixels(d.surface).empty());
}

// Sloped lines: one pixel per step of the longer axis, the one nearest the
// ideal line (where it passes half-way between two, the upper or left one).
struct LineCase {
    int x0, y0, x1, y1;
    // The list doesn't own its strings' array. The namespace-scope tables keep that array alive
    // for the whole run; a list copied out of a temporary case would dangle.
    std::initializer_list<const char*> want;
};

class CanvasSlopedLine : public ::testing::TestWithParam<int> {};

// First case: y = x / 2 gives 0, 0.5, 1, 1.5 for x = 0 to 3. The halves go to the upper row, so
// row 0 holds x = 0, 1 and row 1 holds x = 2, 3; (4, 2) is the end and stays dark.
const LineCase kLines[] = {
    {0, 0, 4, 2, {"##...", "..##.", ".....", "....."}}, // halves go up
    {4, 2, 0, 0, {".#...", "..##.", "....#", "....."}},
    {0, 0, 4, 4, {"#....", ".#...", "..#..", "...#.", "....."}},
    {0, 0, 1, 3, {"#....", "#....", ".#...", "....."}},
    {3, 0, 0, 3, {"...#.", "..#..", ".#...", "....."}},
    {0, 3, 4, 0, {".....", "..##.", ".#...", "#....", "....."}},
    {0, 0, 1, 2, {"#....", "#....", ".....", "....."}}, // halves go left
    {1, 2, 0, 0, {".....", "#....", ".#...", "....."}},
};

TEST_P(CanvasSlopedLine, DrawsTheNearestPixels) {
    const LineCase& c = kLines[GetParam()];
    // The height follows the number of rows in the case, but the width is fixed, so each row needs
    // exactly five characters.
    Drawing d(5, int(c.want.size()));
    d.canvas.moveTo(c.x0, c.y0);
    d.canvas.lineTo(c.x1, c.y1);
    EXPECT_EQ(picture(d.surface), rows(c.want));
}

INSTANTIATE_TEST_SUITE_P(Vis, CanvasSlopedLine, ::testing::Range(0, int(std::size(kLines))));

TEST(CanvasLine, CoversTheSamePixelsWhicheverEndItStartsFrom) {
    // The fixed seed makes a failing line come up again on the next run.
    std::mt19937 random(7);
    // Reaches past the 20 x 20 surface on all sides, so clipped lines are compared too.
    std::uniform_int_distribution<int> coord(-6, 26);
    for (int n = 0; n < 300; ++n) {
        const int x0 = coord(random), y0 = coord(random), x1 = coord(random), y1 = coord(random);
        Drawing forward(20, 20), backward(20, 20);
        forward.canvas.moveTo(x0, y0);
        forward.canvas.lineTo(x1, y1);
        // Each direction leaves out a different end. Setting the missing one by hand makes the two
        // pictures comparable; when it lies outside the surface, this must change nothing.
        forward.surface.setPixel(x1, y1, kWhite);
        backward.canvas.moveTo(x1, y1);
        backward.canvas.lineTo(x0, y0);
        backward.surface.setPixel(x0, y0, kWhite);
        ASSERT_EQ(picture(forward.surface), picture(backward.surface))
            << x0 << "," << y0 << " - " << x1 << "," << y1;
        if (x0 != x1 || y0 != y1) {
            // one pixel per step of the longer axis when the line lies inside
            const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            // With an end outside, clipping removes pixels and the count of steps + 1 no longer
            // holds.
            const bool inside =
                forward.surface.contains(x0, y0) && forward.surface.contains(x1, y1);
            if (inside) {
                ASSERT_EQ(int(litPixels(forward.surface).size()), steps + 1);
            }
        }
    }
}

TEST(CanvasLine, IsClippedAtTheBorderWithoutWrapping) {
    Drawing d(6, 4);
    d.canvas.moveTo(-100, 1);
    d.canvas.lineTo(100, 1);
    d.canvas.moveTo(3, -50);
    d.canvas.lineTo(3, 50);
    d.canvas.moveTo(-2, 5); // crosses the corner area at an angle
    d.canvas.lineTo(6, -3);
    EXPECT_EQ(picture(d.surface), rows({"...#..", //
                                        "######", //
                                        ".#.#..", //
                                        "#..#.."}));
}

TEST(CanvasLine, ExtremeCoordinatesAreClampedAndStayHarmless) {
    Drawing d(5, 3);
    d.canvas.moveTo(INT_MIN, 1);
    d.canvas.lineTo(INT_MAX, 1);
    EXPECT_EQ(d.canvas.penX(), Canvas::kCoordinateLimit);
    d.canvas.moveTo(INT_MAX, INT_MIN);
    d.canvas.lineTo(INT_MIN, INT_MAX);
    // The bottom edge 0 is left out, so the lowest outline row is -1 and the rectangle adds
    // nothing to the picture.
    d.canvas.rectangle(INT_MIN, INT_MIN, INT_MAX, 0);
    // The long diagonal x + y = 0 meets the surface at (0, 0) only.
    EXPECT_EQ(picture(d.surface), rows({"#....", "#####", "....."}));
}

TEST(CanvasRectangle, OutlinesWithThePenFillsInsideAndLeavesRightAndBottomOut) {
    Drawing d(7, 6);
    d.canvas.fill = 0x0000FF;
    d.canvas.rectangle(1, 1, 6, 5);
    EXPECT_EQ(picture(d.surface), rows({".......", //
                                        ".#####.", //
                                        ".#???#.", //
                                        ".#???#.", //
                                        ".#####.", //
                                        "......."}));
    // The picture shows the fill only as '?', so its exact value is checked here on an inside
    // pixel.
    EXPECT_EQ(d.surface.colourAt(3, 2), 0x0000FFu);
}

struct RectCase {
    int x1, y1, x2, y2;
    std::initializer_list<const char*> want;
};

class CanvasRectangleCases : public ::testing::TestWithParam<int> {};

// Right and bottom are exclusive after the corners are put in order: 5, 4, 1, 1 becomes columns 1
// to 4 and rows 1 to 3, with only (2, 2) and (3, 2) inside the outline.
const RectCase kRects[] = {
    {5, 4, 1, 1, {".....", ".####", ".#??#", ".####"}},   // corners swapped
    {2, 0, 3, 4, {"..#..", "..#..", "..#..", "..#.."}},   // one pixel wide
    {1, 2, 4, 2, {".....", ".....", ".....", "....."}},   // no height
    {1, 1, 3, 3, {".....", ".##..", ".##..", "....."}},   // all outline, no inside
    {-2, -2, 3, 3, {"??#..", "??#..", "###..", "....."}}, // clipped at the top left
    {3, 2, 9, 9, {".....", ".....", "...##", "...#?"}},   // clipped at the bottom right
    {0, 0, 5, 4, {"#####", "#???#", "#???#", "#####"}},   // the whole surface
};

TEST_P(CanvasRectangleCases, Draw) {
    const RectCase& c = kRects[GetParam()];
    Drawing d(5, 4);
    d.canvas.fill = 0x00FF00;
    d.canvas.rectangle(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(picture(d.surface), rows(c.want));
}

// The range ends before the table's size, so a row added to the table is run without further
// changes.
INSTANTIATE_TEST_SUITE_P(Vis, CanvasRectangleCases, ::testing::Range(0, int(std::size(kRects))));

TEST(CanvasPixel, SetsOneColourAndLeavesThePositionAlone) {
    Drawing d(3, 2);
    d.canvas.moveTo(2, 1);
    d.canvas.setPixel(0, 0, 0x123456);
    d.canvas.setPixel(3, 0, kWhite); // outside
    EXPECT_EQ(d.surface.colourAt(0, 0), 0x123456u);
    EXPECT_EQ(litPixels(d.surface).size(), 1u);
    EXPECT_EQ(d.canvas.penX(), 2);
    EXPECT_EQ(d.canvas.penY(), 1);
}

// Wide and dotted pens: a 2-pixel pen adds the pixel above a flat line and
// left of a steep one; a dotted pen lights every other pixel from each line's
// start; a wide dotted pen draws solid.
struct PenCase {
    int width;
    PenStyle style;
    int x0, y0, x1, y1;
    std::initializer_list<const char*> want;
};

class CanvasPenCases : public ::testing::TestWithParam<int> {};

// Second case: the thin line would light (0, 1), (1, 1), (2, 2), (3, 2); width 2 adds the pixel
// above each, which makes row 1 four pixels long. Width 3 adds one row on both sides.
const PenCase kPens[] = {
    {2, PenStyle::Solid, 0, 2, 5, 2, {"......", "#####.", "#####.", "......", "......"}},
    {2, PenStyle::Solid, 0, 1, 4, 3, {"##....", "####..", "..##..", "......", "......"}},
    {2, PenStyle::Solid, 2, 0, 2, 3, {".##...", ".##...", ".##...", "......", "......"}},
    {2, PenStyle::Solid, 0, 0, 5, 0, {"#####.", "......", "......", "......", "......"}}, // clipped
    {1, PenStyle::Dotted, 0, 1, 6, 1, {"......", "#.#.#.", "......", "......", "......"}},
    {1, PenStyle::Dotted, 5, 1, 0, 1, {"......", ".#.#.#", "......", "......", "......"}},
    {1, PenStyle::Dotted, 1, 0, 1, 5, {".#....", "......", ".#....", "......", ".#...."}},
    {1, PenStyle::Dotted, 0, 0, 4, 4, {"#.....", "......", "..#...", "......", "......"}},
    {2, PenStyle::Dotted, 0, 2, 5, 2, {"......", "#####.", "#####.", "......", "......"}},
    {3, PenStyle::Solid, 1, 2, 4, 2, {"......", ".###..", ".###..", ".###..", "......"}},
};

TEST_P(CanvasPenCases, Draw) {
    const PenCase& c = kPens[GetParam()];
    Drawing d(6, 5);
    d.canvas.penWidth = c.width;
    d.canvas.penStyle = c.style;
    d.canvas.moveTo(c.x0, c.y0);
    d.canvas.lineTo(c.x1, c.y1);
    EXPECT_EQ(picture(d.surface), rows(c.want));
    // The position moves to the line's end even where the pen's dots or width change which pixels
    // are lit.
    EXPECT_EQ(d.canvas.penX(), c.x1);
}

INSTANTIATE_TEST_SUITE_P(Vis, CanvasPenCases, ::testing::Range(0, int(std::size(kPens))));

} // namespace
