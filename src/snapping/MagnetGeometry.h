#pragma once
// The geometry of magnetic windows, over plain rectangles: growing,
// overlapping and touching rectangles, snapping a window's corner to a target
// rectangle in one of three modes, and the size steps of a resize.

#include <cstdint>

namespace velmora::snapping {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// A window rectangle: right and bottom lie one past the last pixel, so a
// window at x with width w has right = x + w.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static Rect fromSize(int x, int y, int width, int height) {
        return {x, y, x + width, y + height};
    }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    Point topLeft() const { return {left, top}; }
    Rect movedTo(Point p) const { return fromSize(p.x, p.y, width(), height()); }
    Rect translated(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const Rect&) const = default;
};

// True when the two rectangles share at least one pixel.
bool overlaps(const Rect& a, const Rect& b);
// The shared part; an empty rectangle when they do not overlap.
Rect intersection(const Rect& a, const Rect& b);
// Every edge moved outward by d; an empty rectangle stays empty.
Rect grow(const Rect& r, int d);
// Width x height, 0 for an empty rectangle.
std::int64_t area(const Rect& r);
// Edge to edge or corner to corner with no gap, and not overlapping.
bool touch(const Rect& a, const Rect& b);

enum class SnapMode {
    Screen, // held inside the target (a work area)
    Frame,  // edges jump to the target's edges from inside or outside
    Magnet, // as Frame, but not onto a window it covers half of itself
};

// Snaps the top-left corner p of a w x h window to target r: an edge within
// range pixels (an absolute difference smaller than range) of one of r's
// edges jumps onto it. True when one of the mode's tests applied, also when
// the edge was already on its place.
bool snapCorner(Point& p, int w, int h, const Rect& r, int range, SnapMode mode);

// A size while resizing: the least size at or below it, else the nearest
// multiple of step (halves go to the even multiple of step).
int stepSize(int size, int step, int least);

} // namespace velmora::snapping
