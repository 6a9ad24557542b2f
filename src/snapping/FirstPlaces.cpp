/*
 * Computes opening rectangles for the windows whose size is given in the request, without touching
 * a real window. The playlist is placed first, then the equalizer, and both share one pair of
 * column ends, so the order of the calls decides which sits nearer the main window. The visualizer
 * comes last because its fallback weighs the places the other two have just received.
 */
#include "snapping/FirstPlaces.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmora::snapping {
namespace {

// Right and bottom are exclusive, so a window that ends exactly on the screen's edge still counts
// as inside.
bool inside(const Rect& r, const Rect& screen) {
    return r.left >= screen.left && r.top >= screen.top && r.right <= screen.right &&
           r.bottom <= screen.bottom;
}

// Moves without resizing. The max is applied last, so a window larger than the screen keeps its
// left and top edges visible. With a screen from 0 to 1920, a 400 wide window at 1700 moves to
// 1520.
Rect heldOn(const Rect& r, const Rect& screen) {
    const int x = std::max(screen.left, std::min(r.left, screen.right - r.width()));
    const int y = std::max(screen.top, std::min(r.top, screen.bottom - r.height()));
    return r.movedTo({x, y});
}

} // namespace

FirstPlaceResult firstPlaces(const FirstPlaceRequest& request) {
    const Rect& main = request.main;
    FirstPlaceResult result;
    // The column of docked windows grows down from the main window, or up
    // from it once the screen ends below.
    int lowest = main.bottom;
    int highest = main.top;
    // An end of the column advances when a window fits there. With main.bottom at 254, a playlist
    // 170 high takes 254 to 424 and the equalizer is then tried from 424. A window that fits at
    // neither end is held on the screen and leaves both ends as they were.
    const auto dock = [&](const Size& size) {
        const Rect below = Rect::fromSize(main.left, lowest, size.width, size.height);
        if (inside(below, request.screen)) {
            lowest = below.bottom;
            return below;
        }
        const Rect above =
            Rect::fromSize(main.left, highest - size.height, size.width, size.height);
        if (inside(above, request.screen)) {
            highest = above.top;
            return above;
        }
        return heldOn(below, request.screen);
    };
    if (request.playlist) result.playlist = dock(*request.playlist);
    if (request.equalizer) result.equalizer = dock(*request.equalizer);
    if (const auto& size = request.visualizer) {
        const Rect right = Rect::fromSize(main.right, main.top, size->width, size->height);
        const Rect left =
            Rect::fromSize(main.left - size->width, main.top, size->width, size->height);
        if (inside(right, request.screen)) {
            result.visualizer = right;
        } else if (inside(left, request.screen)) {
            result.visualizer = left;
        } else {
            // Room on neither side: of the places held on the screen at its
            // side edges, the one that hides least of the main window, then
            // least of the docked windows.
            std::vector<Rect> docked;
            for (const auto& place : {result.playlist, result.equalizer})
                if (place) docked.push_back(*place);
            const auto cost = [&](const Rect& r) {
                // The factor ranks the main window first: one hidden pixel of it costs as much as
                // a million hidden pixels of docked windows.
                std::int64_t hidden = area(intersection(r, main)) * 1000000;
                for (const Rect& d : docked)
                    hidden += area(intersection(r, d));
                return hidden;
            };
            const Rect& screen = request.screen;
            const Rect candidates[] = {
                heldOn(right, screen),
                heldOn(right.movedTo({right.left, screen.top}), screen),
                heldOn(right.movedTo({right.left, screen.bottom - size->height}), screen),
                heldOn(left, screen),
                heldOn(left.movedTo({left.left, screen.top}), screen),
                heldOn(left.movedTo({left.left, screen.bottom - size->height}), screen),
            };
            // The comparison is strict, so on equal cost the earlier candidate stays: right before
            // left, and the main window's height before the screen's top or bottom.
            const Rect* best = &candidates[0];
            for (const Rect& c : candidates)
                if (cost(c) < cost(*best)) best = &c;
            result.visualizer = *best;
        }
    }
    return result;
}

} // namespace velmora::snapping
