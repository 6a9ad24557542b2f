#pragma once
// Drawing on a Surface with a pen, a fill colour and a current position,
// following the conventions of the classic Windows graphics device that the
// renderers' pictures are defined in:
//
//  - lineTo draws from the current position to a point, leaves the end point
//    out and moves the current position there. A line of length 0 draws
//    nothing. The pixels of a line are those nearest to the ideal line along
//    its longer axis (where it passes exactly between two pixels, the upper
//    or left one), so a line covers the same pixels whichever end it starts
//    from, apart from the end left out.
//  - rectangle outlines the area x in [x1, x2), y in [y1, y2) with the pen
//    colour and fills the inside with the fill colour: the right and bottom
//    edges (x2, y2) are left out. Corners may come in any order.
//  - setPixel sets one pixel in an explicit colour and leaves the current
//    position alone.
//
// Everything outside the surface is clipped. Coordinates are clamped to
// +/-2^27 (the graphics device's own range) before drawing, so any int is
// safe to pass; only lines with an end that far away bend.

#include "common/Colour.h"
#include "vis/Surface.h"

#include <cstdint>

namespace velmora::vis {

class Canvas {
public:
    static constexpr int kCoordinateLimit = (1 << 27) - 1;

    explicit Canvas(Surface& surface) : surface_(&surface) {}

    Surface& surface() { return *surface_; }

    ColourValue pen = 0x000000;
    ColourValue fill = 0xFFFFFF;

    int penX() const { return x_; }
    int penY() const { return y_; }

    void moveTo(int x, int y);
    void lineTo(int x, int y);
    void rectangle(int x1, int y1, int x2, int y2);
    void setPixel(int x, int y, ColourValue colour) { surface_->setPixel(x, y, colour); }

    // Clamps a computed coordinate into the range the canvas draws in.
    static int coordinate(std::int64_t v) {
        return v < -kCoordinateLimit ? -kCoordinateLimit
                                     : (v > kCoordinateLimit ? kCoordinateLimit : int(v));
    }

private:
    Surface* surface_;
    int x_ = 0;
    int y_ = 0;
};

} // namespace velmora::vis
