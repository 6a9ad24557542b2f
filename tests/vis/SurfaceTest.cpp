/*
 * Checks the pixel store that the renderers draw on: its memory layout, the clipping of single
 * pixels and rectangles, and block copies between surfaces or within one. Small surfaces are drawn
 * on and then compared as text pictures, as sets of lit pixels or colour by colour. For copies
 * between two surfaces the expected colour of each target pixel is worked out separately, from
 * coordinates alone, so the clipping in blockCopy is not checked against itself.
 */
#include "vis/Surface.h"
#include "VisTestSupport.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::vis;
using namespace velmora::vis::test;

namespace {

constexpr ColourValue kWhite = 0xFFFFFF;

TEST(Surface, StartsBlackAndStoresArgbForAQImageToWrap) {
    Surface s(3, 2);
    EXPECT_EQ(s.width(), 3);
    EXPECT_EQ(s.height(), 2);
    EXPECT_EQ(s.bytesPerLine(), 12);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.data()[i], 0xFF000000u);
    s.setPixel(2, 1, rgb(0x11, 0x22, 0x33));
    // Pixel (2, 1) lies at index 1 x 3 + 2 = 5, as rows follow each other without padding.
    EXPECT_EQ(s.data()[5], 0xFF112233u);    // 0xAARRGGBB
    EXPECT_EQ(s.colourAt(2, 1), 0x332211u); // 0x00BBGGRR
}

TEST(Surface, NegativeOrZeroSizeIsEmptyAndEveryWriteIsClipped) {
    // Only the negative side becomes 0; the height stays 5 although there are no pixels.
    Surface s(-4, 5);
    EXPECT_EQ(s.width(), 0);
    EXPECT_EQ(s.height(), 5);
    s.setPixel(0, 0, kWhite);
    s.fillRect(-10, -10, 10, 10, kWhite);
    EXPECT_EQ(s.pixel(0, 0), 0u);
}

TEST(Surface, FillRectLeavesRightAndBottomOutAndClips) {
    Surface s(6, 4);
    // The swapped corners cover x 1 .. 3 and y 1 .. 2; the next call keeps only pixel (5, 0).
    s.fillRect(4, 3, 1, 1, kWhite); // corners in any order
    s.fillRect(5, -2, 9, 1, kWhite);
    EXPECT_EQ(picture(s), rows({".....#", //
                                ".###..", //
                                ".###..", //
                                "......"}));
}

TEST(Surface, SetPixelOutsideNeverReachesANeighbouringRow) {
    Surface s(4, 3);
    // Columns left and right of the surface are tried on row 1, where an unchecked index would hit
    // a neighbour: (4, 1) would land on (0, 2) and (-1, 1) on (3, 0). Columns 0 .. 3 are tried on
    // row 6, below the surface.
    for (int x = -3; x < 8; ++x)
        s.setPixel(x, 1 + (x < 0 ? 0 : (x >= 4 ? 0 : 5)), kWhite);
    s.setPixel(0, -1, kWhite);
    s.setPixel(0, 3, kWhite);
    EXPECT_TRUE(litPixels(s).empty());
}

// blockCopy against a pixel-by-pixel reading of what it must do.
struct CopyCase {
    int dstX, dstY, width, height, srcX, srcY;
};

class BlockCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(BlockCopy, CopiesExactlyThePartInsideBothSurfaces) {
    const CopyCase c = GetParam();
    Surface src(5, 4);
    // Each source pixel gets its own colour, none equal to the target's fill, so a copy shifted by
    // one pixel shows up.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            src.setPixel(x, y, rgb(std::uint8_t(10 + x), std::uint8_t(20 + y), 1));
    Surface dst(6, 5);
    dst.fill(0x0000FF);
    blockCopy(dst, c.dstX, c.dstY, c.width, c.height, src, c.srcX, c.srcY);
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x) {
            // Position inside the block. With the block at (-2, -1) and source corner (0, 0),
            // target pixel (0, 0) has u 2 and v 1 and so expects source pixel (2, 1).
            const int u = x - c.dstX, v = y - c.dstY;
            const bool inBlock = u >= 0 && v >= 0 && u < c.width && v < c.height;
            const bool inSource = src.contains(c.srcX + u, c.srcY + v);
            const ColourValue want =
                inBlock && inSource ? src.colourAt(c.srcX + u, c.srcY + v) : 0x0000FF;
            ASSERT_EQ(dst.colourAt(x, y), want) << "at " << x << "," << y;
        }
}

// In the last case dstX + width is 2^31, one more than a 32-bit int holds, so clipping must not
// rely on that sum.
INSTANTIATE_TEST_SUITE_P(Vis, BlockCopy,
                         ::testing::Values(CopyCase{0, 0, 5, 4, 0, 0},   // whole source
                                           CopyCase{1, 1, 9, 9, 0, 0},   // larger than both
                                           CopyCase{-2, -1, 5, 4, 0, 0}, // off the top left
                                           CopyCase{3, 2, 5, 4, 0, 0},   // off the bottom right
                                           CopyCase{0, 0, 4, 3, 2, 2},   // source corner inside
                                           CopyCase{0, 0, 4, 3, -2, -1}, // source corner outside
                                           CopyCase{-3, 2, 6, 6, 3, -2}, // mixed
                                           CopyCase{0, 0, 0, 4, 0, 0},   // no width
                                           CopyCase{0, 0, 4, -1, 0, 0},  // negative height
                                           CopyCase{6, 0, 3, 3, 0, 0},   // right of the target
                                           CopyCase{1 << 30, -(1 << 30), 1 << 30, 1 << 30, 0,
                                                    0})); // far away

TEST(BlockCopyWithinOneSurface, OverlappingBlocksMoveIntact) {
    // Row y has red y, so a row overwritten before it is read shows. For shift 1 a copy from the
    // top down would put row 2 on row 3 first and then carry 2 to row 4; shift -1 catches the
    // opposite order.
    for (int shift : {-2, -1, 1, 2}) {
        Surface s(3, 6);
        for (int y = 0; y < 6; ++y)
            s.fillRect(0, y, 3, y + 1, rgb(std::uint8_t(y), 0, 0));
        blockCopy(s, 0, 2 + shift, 3, 2, s, 0, 2);
        EXPECT_EQ(redOf(s.colourAt(1, 2 + shift)), 2) << shift;
        EXPECT_EQ(redOf(s.colourAt(1, 3 + shift)), 3) << shift;
    }
}

} // namespace
