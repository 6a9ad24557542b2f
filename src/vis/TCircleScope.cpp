#include "vis/TCircleScope.h"

#include "vis/RendererInput.h"

#include <cmath>

namespace velmora::vis {

namespace {

// Points on the circle: 256 steps of a turn of 6.28 radians (a little short
// of a full turn, so the closing line has a gap to bridge).
constexpr int kSteps = 256;
constexpr double kTurn = 6.28;

} // namespace

TCircleScope::TCircleScope(int width, int height) : Buffer(width, height) {}

void TCircleScope::Draw(Surface& target, std::span<const std::int16_t> data, int X, int Y) {
    Canvas& c = canvas_;
    if (ClearFrame) {
        c.pen = c.fill = BackgroundColor;
        c.rectangle(0, 0, Buffer.width(), Buffer.height());
    }
    c.pen = LineColor;
    auto radius = [&](std::int64_t frame) {
        return std::int64_t(BaseRadius) +
               detail::scaledSum(detail::sampleSum(data, frame), Amplitude);
    };
    const int cx = X, cy = Y;
    const int start = Canvas::coordinate(std::int64_t(cy) + radius(0));
    c.moveTo(cx, start);
    for (int i = 1; i < kSteps - 1; ++i) {
        const double a = double(i) / kSteps * kTurn;
        const double r = double(radius(std::int64_t(i) * SampleStep));
        // |r| < 2^33, so the offsets convert to int64 without overflow.
        const int px = Canvas::coordinate(cx + std::int64_t(std::trunc(r * std::sin(a))));
        const int py = Canvas::coordinate(cy + std::int64_t(std::trunc(r * std::cos(a))));
        if (Style == 0) {
            c.lineTo(px, py);
        } else if (Style == 1) {
            c.moveTo(cx, cy);
            c.lineTo(px, py);
        } else if (Style == 2) {
            c.setPixel(px, py, LineColor);
        }
    }
    c.lineTo(cx, start);
    blockCopy(target, 0, 0, Buffer.width(), Buffer.height(), Buffer, 0, 0);
}

} // namespace velmora::vis
