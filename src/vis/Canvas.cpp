#include "vis/Canvas.h"

#include <algorithm>

namespace velmora::vis {

namespace {

// Floor of a / b for b > 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

} // namespace

void Canvas::moveTo(int x, int y) {
    x_ = coordinate(x);
    y_ = coordinate(y);
}

void Canvas::lineTo(int x, int y) {
    const std::int64_t x0 = x_, y0 = y_;
    const std::int64_t x1 = coordinate(x), y1 = coordinate(y);
    x_ = int(x1);
    y_ = int(y1);
    const std::int64_t w = surface_->width(), h = surface_->height();
    if (w == 0 || h == 0) return;
    const std::uint32_t argb = toArgb(pen);

    const int width = penWidth > 1 ? penWidth : 1;
    const bool dotted = penStyle == PenStyle::Dotted && width == 1;
    const bool thinSolid = width == 1 && !dotted;

    // Upright and level lines (the spectrum's bars, the scopes' flat
    // stretches) are filled directly: from the start up to, not including, the end.
    if (thinSolid && x0 == x1) {
        if (y0 != y1)
            surface_->fillRect(int(x0), int(y0 < y1 ? y0 : y1 + 1), int(x0 + 1),
                               int(y0 < y1 ? y1 : y0 + 1), pen);
        return;
    }
    if (thinSolid && y0 == y1) {
        surface_->fillRect(int(x0 < x1 ? x0 : x1 + 1), int(y0), int(x0 < x1 ? x1 : x0 + 1),
                           int(y0 + 1), pen);
        return;
    }

    // Walk the longer axis ("major") one pixel a step; the other ("minor")
    // follows the ideal line, rounded to nearest with halves going to the
    // smaller coordinate (the upper or left pixel, as the graphics device's
    // diamond rule does): minor(t) = m0 + floor((2*t*dm + len - 1) / (2*len))
    // at step t = 0 .. len-1 (the end point t = len is left out).
    std::int64_t dx = x1 - x0, dy = y1 - y0;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const std::int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
    const std::int64_t dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    const std::int64_t len = dMajor < 0 ? -dMajor : dMajor;
    if (len == 0) return;
    const std::int64_t majorStep = dMajor < 0 ? -1 : 1;
    const std::int64_t majorSize = xMajor ? w : h, minorSize = xMajor ? h : w;
    // The run across the line for a wide pen: offsets spreadLo .. spreadHi.
    const std::int64_t spreadLo = -(width / 2), spreadHi = (width - 1) / 2;

    // Steps whose major coordinate lies on the surface.
    std::int64_t tFirst, tLast;
    if (majorStep > 0) {
        tFirst = std::max<std::int64_t>(0, -major0);
        tLast = std::min(len - 1, majorSize - 1 - major0);
    } else {
        tFirst = std::max<std::int64_t>(0, major0 - (majorSize - 1));
        tLast = std::min(len - 1, major0);
    }
    if (tFirst > tLast) return;

    const std::int64_t den = 2 * len;
    std::int64_t num = 2 * tFirst * dMinor + len - 1;
    std::int64_t minor = minor0 + floorDiv(num, den);
    std::int64_t rest = num - floorDiv(num, den) * den; // in [0, den)
    std::int64_t major = major0 + majorStep * tFirst;
    Surface& s = *surface_;
    for (std::int64_t t = tFirst; t <= tLast; ++t) {
        if (thinSolid) {
            if (minor >= 0 && minor < minorSize) {
                if (xMajor)
                    s.row(int(minor))[major] = argb;
                else
                    s.row(int(major))[minor] = argb;
            }
        } else if (!dotted || t % 2 == 0) {
            const std::int64_t from = std::max<std::int64_t>(minor + spreadLo, 0);
            const std::int64_t to = std::min<std::int64_t>(minor + spreadHi, minorSize - 1);
            for (std::int64_t m = from; m <= to; ++m) {
                if (xMajor)
                    s.row(int(m))[major] = argb;
                else
                    s.row(int(major))[m] = argb;
            }
        }
        major += majorStep;
        rest += 2 * dMinor; // |2*dMinor| <= den: at most one carry either way
        if (rest >= den) {
            rest -= den;
            ++minor;
        } else if (rest < 0) {
            rest += den;
            --minor;
        }
    }
}

void Canvas::rectangle(int x1, int y1, int x2, int y2) {
    x1 = coordinate(x1), x2 = coordinate(x2), y1 = coordinate(y1), y2 = coordinate(y2);
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (left == right || top == bottom) return;
    Surface& s = *surface_;
    // The inside exists only when the outline leaves a gap between its sides.
    const bool inside = right - left > 2 && bottom - top > 2;
    if (!inside || pen == fill) { // one colour over the whole area
        s.fillRect(left, top, right, bottom, inside ? fill : pen);
        return;
    }
    s.fillRect(left + 1, top + 1, right - 1, bottom - 1, fill);
    s.fillRect(left, top, right, top + 1, pen);
    s.fillRect(left, bottom - 1, right, bottom, pen);
    s.fillRect(left, top, left + 1, bottom, pen);
    s.fillRect(right - 1, top, right, bottom, pen);
}

} // namespace velmora::vis
