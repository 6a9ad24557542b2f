// The window layer shows a frame through a QImage over the surface's own
// pixels, without copying: the colours must come out as drawn.
#include "vis/Spectrum.h"

#include <QImage>
#include <array>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::vis;

namespace {

TEST(SurfaceAsQImage, ShowsTheDrawnColoursWithoutACopy) {
    Spectrum spectrum(101, 70);
    spectrum.BackgroundColor = rgb(10, 20, 30);
    spectrum.BarColor = rgb(200, 100, 50);
    std::array<float, 513> fft{};
    fft[5] = 0.1f; // column 0: a bar of 50 at x = 2
    Surface target(101, 70);
    spectrum.Draw(target, fft, 2, -1);

    for (auto format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        const QImage image(reinterpret_cast<const uchar*>(target.data()), target.width(),
                           target.height(), target.bytesPerLine(), format);
        EXPECT_EQ(image.constBits(), reinterpret_cast<const uchar*>(target.data()));
        EXPECT_EQ(image.pixelColor(2, 40), QColor(200, 100, 50, 255));
        EXPECT_EQ(image.pixelColor(50, 10), QColor(10, 20, 30, 255));
    }
}

} // namespace
