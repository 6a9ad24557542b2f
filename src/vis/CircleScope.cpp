#include "vis/CircleScope.h"

#include "vis/RendererInput.h"

#include <array>
#include <cmath>

namespace velmora::vis {

namespace {

// Points on the circle: 256 steps of a turn of 6.28 radians (a little short
// of a full turn, so the closing line has a gap to bridge).
constexpr int kSteps = 256;
constexpr double kTurn = 6.28;

// sin and cos of each step's angle, worked out once for all frames.
struct Angles {
    std::array<double, kSteps> sin{}, cos{};
    Angles() {
        for (int i = 0; i < kSteps; ++i) {
            const double a = double(i) / kSteps * kTurn;
            sin[std::size_t(i)] = std::sin(a);
            cos[std::size_t(i)] = std::cos(a);
        }
    }
};

const Angles& angles() {
    static const Angles table;
    return table;
}

} // namespace

CircleScope::CircleScope(int width, int height) : Buffer(width, height) {}

void CircleScope::Draw(Surface& target, std::span<const std::int16_t> data, int X, int Y) {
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
    const Angles& turn = angles();
    const int start = Canvas::coordinate(std::int64_t(cy) + radius(0));
    c.moveTo(cx, start);
    for (int i = 1; i < kSteps - 1; ++i) {
        const double r = double(radius(std::int64_t(i) * SampleStep));
        // |r| < 2^33, so the offsets convert to int64 without overflow.
        const int px =
            Canvas::coordinate(cx + std::int64_t(std::trunc(r * turn.sin[std::size_t(i)])));
        const int py =
            Canvas::coordinate(cy + std::int64_t(std::trunc(r * turn.cos[std::size_t(i)])));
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
