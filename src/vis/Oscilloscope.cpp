/*
 * Plots one point per pixel column into Buffer, then copies Buffer to the target; no state but
 * Buffer and the canvas carries over.
 */
#include "vis/Oscilloscope.h"

#include "vis/RendererInput.h"

namespace velmora::vis {

namespace {

constexpr int kPoints = 257;

} // namespace

Oscilloscope::Oscilloscope(int width, int height) : Buffer(width, height) {}

void Oscilloscope::Draw(Surface& target, std::span<const std::int16_t> data, int X, int Y) {
    Canvas& c = canvas_;
    if (ClearFrame) {
        c.pen = c.fill = BackgroundColor;
        c.rectangle(0, 0, Buffer.width(), Buffer.height());
    }
    c.pen = LineColor;
    // At Amplitude 50 a full positive sum of 65534 gives 65534 x 50 / 131070, cut to 24 rows below
    // Y.
    auto pointY = [&](std::int64_t frame) {
        return Canvas::coordinate(std::int64_t(Y) +
                                  detail::scaledSum(detail::sampleSum(data, frame), Amplitude));
    };
    const int centre = Canvas::coordinate(Y);
    c.moveTo(X, pointY(0));
    for (int i = 1; i < kPoints; ++i) {
        const int x = Canvas::coordinate(std::int64_t(X) + i);
        const int y = pointY(std::int64_t(i) * SampleStep);
        if (Style == 0) {
            c.lineTo(x, y);
        } else if (Style == 1) {
            // Each line needs its own start because lineTo moves the position; a silent point has
            // length 0 and draws nothing.
            c.moveTo(x, centre);
            c.lineTo(x, y);
        } else if (Style == 2) {
            c.setPixel(x, y, LineColor);
        }
    }
    blockCopy(target, 0, 0, Buffer.width(), Buffer.height(), Buffer, 0, 0);
}

} // namespace velmora::vis
