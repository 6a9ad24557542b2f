#pragma once
// A raster surface of 32-bit pixels laid out 0xAARRGGBB (full alpha), one
// row after the other without padding. A window wraps the pixels in a
// QImage (Format_RGB32 or Format_ARGB32) without copying: data(), width(),
// height(), bytesPerLine().
//
// The pixels are allocated when the surface is made or resized, never while
// drawing, and data() stays valid until the next resize (an image wrapping
// it must be made again then). Every write is clipped to the surface.

#include "common/Colour.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::vis {

class Surface {
public:
    // A surface of width x height pixels (a negative size counts as 0), all
    // of them black.
    Surface(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    std::ptrdiff_t bytesPerLine() const { return std::ptrdiff_t(width_) * 4; }
    std::uint32_t* data() { return pixels_.data(); }
    const std::uint32_t* data() const { return pixels_.data(); }
    std::uint32_t* row(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
    const std::uint32_t* row(int y) const {
        return pixels_.data() + std::size_t(y) * std::size_t(width_);
    }

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // The stored 0xAARRGGBB pixel; 0 outside the surface.
    std::uint32_t pixel(int x, int y) const { return contains(x, y) ? row(y)[x] : 0; }
    // The pixel as a colour value (0x00BBGGRR); 0 outside the surface.
    ColourValue colourAt(int x, int y) const { return fromArgb(pixel(x, y)); }

    // Sets one pixel; nothing outside the surface.
    void setPixel(int x, int y, ColourValue colour) {
        if (contains(x, y)) row(y)[x] = toArgb(colour);
    }
    // Fills x in [x1, x2) and y in [y1, y2) (corners in any order), clipped.
    void fillRect(int x1, int y1, int x2, int y2, ColourValue colour);
    void fill(ColourValue colour) { fillRect(0, 0, width_, height_, colour); }

    // New size; the content becomes black. Allocates.
    void resize(int width, int height);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// Copies the width x height block whose top left corner is (srcX, srcY) in
// src to (dstX, dstY) in dst. Parts that fall outside either surface are left
// out; a block with no width or height copies nothing. src and dst may be the
// same surface, overlapping blocks included.
void blockCopy(Surface& dst, int dstX, int dstY, int width, int height, const Surface& src,
               int srcX, int srcY);

} // namespace velmora::vis
