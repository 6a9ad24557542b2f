/*
 * Does the rectangle arithmetic behind magnetic windows, without any state. Overlap, touch and the
 * half-covered test all rest on intersection, which relies on right and bottom being exclusive.
 * snapCorner corrects a point in place, either by holding the window inside the target or by
 * trying its edges against the target's one after another.
 */
#include "snapping/MagnetGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace velmora::snapping {

bool overlaps(const Rect& a, const Rect& b) {
    return !intersection(a, b).isEmpty();
}

Rect intersection(const Rect& a, const Rect& b) {
    const Rect shared{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
    return shared.isEmpty() ? Rect{} : shared;
}

Rect grow(const Rect& r, int d) {
    if (r.isEmpty()) return {};
    return {r.left - d, r.top - d, r.right + d, r.bottom + d};
}

std::int64_t area(const Rect& r) {
    return r.isEmpty() ? 0 : std::int64_t(r.width()) * r.height();
}

// Growing by one pixel turns a shared edge into an overlap: with a.right and b.left both 100, the
// grown edge is 101 and covers one column of b. A gap of one pixel stays apart.
bool touch(const Rect& a, const Rect& b) {
    return !overlaps(a, b) && overlaps(grow(a, 1), b);
}

namespace {

bool near(int a, int b, int range) {
    return std::abs(a - b) < range;
}

// These tests are one-sided, so a window far outside is pulled back too. Right and bottom run last
// and win if the window is too large.
bool snapInside(Point& p, int w, int h, const Rect& r, int range) {
    bool snapped = false;
    if (p.x < r.left + range) {
        p.x = r.left;
        snapped = true;
    }
    if (p.x + w + range > r.right) {
        p.x = r.right - w;
        snapped = true;
    }
    if (p.y < r.top + range) {
        p.y = r.top;
        snapped = true;
    }
    if (p.y + h + range > r.bottom) {
        p.y = r.bottom - h;
        snapped = true;
    }
    return snapped;
}

} // namespace

bool snapCorner(Point& p, int w, int h, const Rect& r, int range, SnapMode mode) {
    if (mode == SnapMode::Screen) return snapInside(p, w, h, r, range);
    const Rect window = Rect::fromSize(p.x, p.y, w, h);
    if (!overlaps(grow(r, range), window)) return false;
    if (mode == SnapMode::Magnet && area(intersection(window, r)) >= area(window) / 2) return false;
    bool snapped = false;
    const auto test = [&snapped](bool condition, int& value, int target) {
        if (!condition) return;
        value = target;
        snapped = true;
    };
    // Each test works on what the one before left.
    test(near(p.x, r.right, range), p.x, r.right);
    test(near(p.x, r.left, range), p.x, r.left);
    test(near(p.x + w, r.left, range), p.x, r.left - w);
    test(near(p.x + w, r.right, range), p.x, r.right - w);
    test(near(p.y, r.bottom, range), p.y, r.bottom);
    test(near(p.y, r.top, range), p.y, r.top);
    test(near(p.y + h, r.top, range), p.y, r.top - h);
    test(near(p.y + h, r.bottom, range), p.y, r.bottom - h);
    return snapped;
}

// With step 10, 425 gives quotient 42 and rest 5, stays even and becomes 420; 435 gives 43, is
// raised to 44 and becomes 440. A step of 1 or less returns early, which also avoids dividing by
// zero.
int stepSize(int size, int step, int least) {
    if (size <= least) return least;
    if (step <= 1) return size;
    int quotient = size / step;
    const int rest = size % step;
    if (2 * rest > step || (2 * rest == step && quotient % 2 != 0)) ++quotient;
    return quotient * step;
}

} // namespace velmora::snapping
