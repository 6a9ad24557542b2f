#pragma once
// Where the windows that have no stored place open: the playlist and the
// equalizer docked under the main window, one below the other (above it where
// the screen ends below), the visualizer beside it on the right (else on the
// left; with room on neither side, where it hides least of the main window
// and then of the others); each held on the screen. Windows with a stored
// place stay there.

#include "snapping/MagnetGeometry.h"

#include <optional>

namespace velmora::snapping {

struct Size {
    int width = 0;
    int height = 0;
};

struct FirstPlaceRequest {
    Rect screen; // the work area of the main window's screen
    Rect main;
    // The size of each window that has no stored place; nothing for a
    // window whose place is stored.
    std::optional<Size> playlist, equalizer, visualizer;
};

struct FirstPlaceResult {
    std::optional<Rect> playlist, equalizer, visualizer;
};

FirstPlaceResult firstPlaces(const FirstPlaceRequest& request);

} // namespace velmora::snapping
