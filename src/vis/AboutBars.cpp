/*
 * Turns FFT magnitudes into falling columns and shows each bar as a strip of a gradient painted
 * beforehand, so Draw only copies pixels for the bars. Tops and Bars carry the heights from frame
 * to frame, so each Draw is one step of the fall.
 */
#include "vis/AboutBars.h"

#include "vis/RendererInput.h"

#include <algorithm>

namespace velmora::vis {

AboutBars::AboutBars(int width, int height) : Buffer(width, height), Gradient(width, height) {
    paintGradient();
}

void AboutBars::Resize(int width, int height) {
    Buffer.resize(width, height);
    Gradient.resize(width, height);
    paintGradient();
}

// Full red, green rising by 768 / 24 a row over the first rows (capped at
// 255), then red falling by 256 / 24 a row: orange-red at the top, yellow in
// the middle, yellow-green at row 23. Rows below are left black.
void AboutBars::paintGradient() {
    int red = 255, green = 0;
    const int greenStep = 768 / kGradientRows, redStep = 256 / kGradientRows;
    for (int j = 0; j < kGradientRows; ++j) {
        // Rows 0 to 10 add 32 to green, which reaches the cap at row 7 (8 x 32 = 256); rows 11 to
        // 23 take 10 from red, ending at 125.
        if (j <= kGradientRows / 2 - 2)
            green += greenStep;
        else
            red -= redStep;
        red = std::max(red, 0);
        if (green >= 256) green = 255;
        Gradient.fillRect(0, j, Gradient.width(), j + 1,
                          rgb(std::uint8_t(red), std::uint8_t(green), 0));
    }
}

void AboutBars::Draw(Surface& target, std::span<const float> data, int X, int Y) {
    Canvas& c = canvas_;
    if (ClearFrame) {
        c.pen = c.fill = BackgroundColor;
        c.rectangle(0, 0, Buffer.width(), Buffer.height());
    }
    const std::int64_t yb = std::int64_t(Y) + Buffer.height();
    const std::int64_t pitch = std::int64_t(BarWidth) + 2;
    const int copyWidth = Canvas::coordinate(std::int64_t(BarWidth) + 1);
    for (int i = 0; i < kColumns; ++i) {
        const int v = std::min(detail::binHeight(data, std::int64_t(i) * BinStep + 5), BarLimit);
        detail::fallColumn(v, Tops[std::size_t(i)], Bars[std::size_t(i)], TopFall, BarFall);
        const std::int64_t left = std::int64_t(X) + std::int64_t(i) * pitch;
        const int xl = Canvas::coordinate(left);
        // Reading starts at Gradient's row 0 whatever the bar's height, so a low bar shows only
        // the red rows. The height passed is yb, so the copy runs on below the foot; with Y = 0
        // that part lies outside Buffer.
        blockCopy(Buffer, xl, Canvas::coordinate(yb - Bars[std::size_t(i)]), copyWidth,
                  Canvas::coordinate(yb), Gradient, 0, 0);
        const int topY = Canvas::coordinate(yb - Tops[std::size_t(i)]);
        c.pen = TopColor;
        c.moveTo(xl, topY);
        // The end point is left out, so the line is BarWidth + 1 pixels, as wide as the bar.
        c.lineTo(Canvas::coordinate(left + BarWidth + 1), topY);
    }
    blockCopy(target, 0, 0, Buffer.width(), Buffer.height(), Buffer, 0, 0);
}

} // namespace velmora::vis
