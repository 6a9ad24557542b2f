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
//  - penWidth: a pen wider than 1 pixel draws, for every pixel of the thin
//    line, a run of penWidth pixels across it (along the shorter axis), from
//    penWidth / 2 pixels before the thin line's pixel to (penWidth - 1) / 2
//    after it: a 2-pixel pen adds the pixel above a flat line and left of a
//    steep one. The end point stays left out.
//  - PenStyle::Dotted draws 1 pixel on, 1 off along the longer axis,
//    starting with "on" at the first pixel of each line (the pattern
//    restarts at every lineTo). A dotted pen wider than 1 pixel draws solid,
//    as the classic device does with wide styled pens.
//
// Everything outside the surface is clipped. Coordinates are clamped to
// +/-2^27 (the graphics device's own range) before drawing, so any int is
// safe to pass; only lines with an end that far away bend.

#include "common/Colour.h"
#include "vis/Surface.h"

#include <cstdint>

namespace velmora::vis {

enum class PenStyle { Solid, Dotted };

class Canvas {
public:
    static constexpr int kCoordinateLimit = (1 << 27) - 1;

    explicit Canvas(Surface& surface) : surface_(&surface) {}

    Surface& surface() { return *surface_; }

    ColourValue pen = 0x000000;
    ColourValue fill = 0xFFFFFF;
    int penWidth = 1; // values below 1 count as 1
    PenStyle penStyle = PenStyle::Solid;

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
