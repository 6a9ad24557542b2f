#include "vis/Surface.h"

#include <algorithm>
#include <cstring>

namespace velmora::vis {

Surface::Surface(int width, int height) {
    resize(width, height);
}

void Surface::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(std::size_t(width_) * std::size_t(height_), toArgb(0));
}

void Surface::fillRect(int x1, int y1, int x2, int y2, ColourValue colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const int left = std::max(x1, 0);
    const int right = std::min(x2, width_);
    const int top = std::max(y1, 0);
    const int bottom = std::min(y2, height_);
    if (left >= right || top >= bottom) return;
    const std::uint32_t argb = toArgb(colour);
    if (right - left == 1) { // a single column: step from row to row
        std::uint32_t* p = row(top) + left;
        for (int y = top; y < bottom; ++y, p += width_)
            *p = argb;
        return;
    }
    for (int y = top; y < bottom; ++y)
        std::fill(row(y) + left, row(y) + right, argb);
}

void blockCopy(Surface& dst, int dstX, int dstY, int width, int height, const Surface& src,
               int srcX, int srcY) {
    if (width <= 0 || height <= 0) return;
    // Work in 64 bits so that far-away corners cannot overflow.
    std::int64_t dx = dstX, dy = dstY, sx = srcX, sy = srcY;
    std::int64_t w = width, h = height;
    auto clipLow = [](std::int64_t& a, std::int64_t& b, std::int64_t& extent) {
        // Moves both corners right/down until a (and b) are no longer negative.
        const std::int64_t cut = std::max<std::int64_t>({0, -a, -b});
        a += cut;
        b += cut;
        extent -= cut;
    };
    clipLow(dx, sx, w);
    clipLow(dy, sy, h);
    w = std::min({w, std::int64_t(dst.width()) - dx, std::int64_t(src.width()) - sx});
    h = std::min({h, std::int64_t(dst.height()) - dy, std::int64_t(src.height()) - sy});
    if (w <= 0 || h <= 0) return;

    const std::size_t bytes = std::size_t(w) * sizeof(std::uint32_t);
    auto copyRow = [&](std::int64_t r) {
        std::memmove(dst.row(int(dy + r)) + dx, src.row(int(sy + r)) + sx, bytes);
    };
    // Within one surface, a block moved down is copied from its bottom row up
    // so that no source row is overwritten before it is read.
    if (&dst == &src && dy > sy) {
        for (std::int64_t r = h - 1; r >= 0; --r)
            copyRow(r);
    } else {
        for (std::int64_t r = 0; r < h; ++r)
            copyRow(r);
    }
}

} // namespace velmora::vis
