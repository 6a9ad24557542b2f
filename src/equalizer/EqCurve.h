#pragma once
// The band curve under the equalizer's sliders, drawn on a raster surface
// (the window shows the surface as it is):
//  - the surface is filled black; m = height / 2;
//  - the curve, 2 pixels wide in the indicator colour, joins the ten band
//    values v (the negated slider positions) from (8, m - v1) through
//    (k * (width / 10) + 12, m - v(k+1)) for k = 1 ... 9 (on the 232-pixel
//    strip: x = 8, 35, 58, ..., 219);
//  - the gain line, 1 pixel dotted, runs from (0, m - g) to (width, m - g)
//    for the gain value g (the negated gain position), in the gain-line
//    colour below.

#include "common/Colour.h"
#include "equalizer/SliderPositions.h"
#include "vis/Surface.h"

#include <array>

namespace velmora::equalizer {

// The indicator colour's default, cyan: RGB(0, 255, 255).
inline constexpr ColourValue kDefaultIndicatorColour = 0xFFFF00;
// The gain line is the indicator colour value less this amount, worked on
// the 0x00BBGGRR number (cyan gives RGB(118, 243, 255)).
inline constexpr ColourValue kGainLineOffset = 2954;
inline constexpr ColourValue kDefaultGainLineColour = kDefaultIndicatorColour - kGainLineOffset;

// The gain line's colour for an indicator colour. A colour value below the
// offset would go negative: the default line colour is used then.
ColourValue gainLineColour(ColourValue indicator);

struct CurvePoint {
    int x, y;
};
// The curve's ten corner points on a surface of width x height.
std::array<CurvePoint, kBandCount> curvePoints(int width, int height,
                                               const std::array<int, kBandCount>& bandPositions);

// Draws the whole strip. Allocates nothing.
void drawEqCurve(vis::Surface& surface, const SliderPositions& sliders, ColourValue indicator);

} // namespace velmora::equalizer
