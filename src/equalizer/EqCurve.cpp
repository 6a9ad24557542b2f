#include "equalizer/EqCurve.h"

#include "vis/Canvas.h"

namespace velmora::equalizer {

namespace {
constexpr int kCurvePenWidth = 2;
constexpr int kFirstPointX = 8;   // the first band's point
constexpr int kPointOffsetX = 12; // the others: k * (width / 10) + 12
} // namespace

ColourValue gainLineColour(ColourValue indicator) {
    return indicator < kGainLineOffset ? kDefaultGainLineColour : indicator - kGainLineOffset;
}

std::array<CurvePoint, kBandCount> curvePoints(int width, int height,
                                               const std::array<int, kBandCount>& bandPositions) {
    const int middle = height / 2;
    std::array<CurvePoint, kBandCount> points{};
    // The band value is the negated position, so the point lies at m - v = m + position.
    points[0] = {kFirstPointX, middle + bandPositions[0]};
    for (int k = 1; k < kBandCount; ++k)
        points[std::size_t(k)] = {k * (width / 10) + kPointOffsetX,
                                  middle + bandPositions[std::size_t(k)]};
    return points;
}

void drawEqCurve(vis::Surface& surface, const SliderPositions& sliders, ColourValue indicator) {
    surface.fill(0x000000);
    const int width = surface.width(), height = surface.height();
    const int middle = height / 2;
    vis::Canvas canvas(surface);

    canvas.pen = indicator;
    canvas.penWidth = kCurvePenWidth;
    canvas.penStyle = vis::PenStyle::Dotted; // wider than 1 pixel: drawn solid
    const auto points = curvePoints(width, height, sliders.bands);
    canvas.moveTo(points[0].x, points[0].y);
    for (std::size_t k = 1; k < points.size(); ++k)
        canvas.lineTo(points[k].x, points[k].y);

    canvas.pen = gainLineColour(indicator);
    canvas.penWidth = 1;
    const int y = middle + sliders.gain; // m - g, g the negated gain position
    canvas.moveTo(0, y);
    canvas.lineTo(width, y);
}

} // namespace velmora::equalizer
