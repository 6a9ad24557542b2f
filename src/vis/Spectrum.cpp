/*
 * Steps the falling heights in Tops and Bars once per Draw, then draws them into Buffer in the
 * chosen style and copies Buffer out. The heights are updated before the style is looked at, so a
 * change of style carries on from the current ones.
 */
#include "vis/Spectrum.h"

#include "vis/RendererInput.h"

#include <algorithm>

namespace velmora::vis {

Spectrum::Spectrum(int width, int height) : Buffer(width, height) {}

void Spectrum::Draw(Surface& target, std::span<const float> data, int X, int Y) {
    Canvas& c = canvas_;
    if (ClearFrame) {
        c.pen = c.fill = BackgroundColor;
        c.rectangle(0, 0, Buffer.width(), Buffer.height());
    }
    c.pen = BarColor;
    const std::int64_t yb = std::int64_t(Y) + Buffer.height();
    for (int i = 0; i < kColumns; ++i) {
        const int v = std::min(detail::binHeight(data, std::int64_t(i) * BinStep + 5), BarLimit);
        // With the default falls, a top and bar both at 40 and a new v of 30 become 39 and 37.
        detail::fallColumn(v, Tops[std::size_t(i)], Bars[std::size_t(i)], TopFall, BarFall);
        const int topY = Canvas::coordinate(yb - Tops[std::size_t(i)]);
        const int barY = Canvas::coordinate(yb - Bars[std::size_t(i)]);
        const int foot = Canvas::coordinate(yb);
        if (Style == 0) {
            const int x = Canvas::coordinate(std::int64_t(X) + i);
            c.moveTo(x, foot);
            // The line stops one row short of barY; a top at the same height fills that row.
            c.lineTo(x, barY);
            if (ShowTops) c.setPixel(x, topY, BarColor);
        } else if (Style == 1) {
            const std::int64_t left =
                std::int64_t(X) + std::int64_t(i) * (std::int64_t(BarWidth) + 1);
            const int xl = Canvas::coordinate(left);
            const int xr = Canvas::coordinate(left + BarWidth);
            if (ShowTops) {
                c.pen = TopColor;
                c.moveTo(xl, topY);
                c.lineTo(xr, topY);
            }
            // The pen is set again because the top changed it. Drawn after the top, the bar hides
            // it while both have the same height.
            c.pen = c.fill = BarColor;
            c.rectangle(xl, barY, xr, foot);
        } else if (Style == 2) {
            if (ShowTops) c.setPixel(Canvas::coordinate(std::int64_t(X) + i), topY, BarColor);
        }
    }
    blockCopy(target, 0, 0, Buffer.width(), Buffer.height(), Buffer, 0, 0);
}

} // namespace velmora::vis
