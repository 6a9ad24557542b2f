#pragma once
// The About page's spectrum: 43 columns fed by FFT bins 5, 5 + BinStep, ...,
// each bar a window onto the top rows of a red-to-yellow gradient, with a
// line in TopColor for its falling top. The owning window sets the fields
// directly.

#include "common/Colour.h"
#include "vis/Canvas.h"
#include "vis/Surface.h"

#include <array>
#include <span>

namespace velmora::vis {

class AboutBars {
public:
    static constexpr int kColumns = 43;
    // Rows of Gradient painted when it is made (the default BarLimit).
    static constexpr int kGradientRows = 24;

    // Makes Buffer and Gradient at this size and paints Gradient.
    AboutBars(int width, int height);
    AboutBars(const AboutBars&) = delete;
    AboutBars& operator=(const AboutBars&) = delete;

    // Draws one frame into Buffer from the FFT magnitudes (bins past the end
    // count as 0) and copies the whole Buffer to target at (0, 0). Column i
    // has its left edge at X + i x (BarWidth + 2) and its foot at Y + height.
    void Draw(Surface& target, std::span<const float> data, int X, int Y);

    // A new size for both bitmaps; the frame is cleared and Gradient painted again.
    void Resize(int width, int height);

    Surface Buffer;
    Surface Gradient;
    ColourValue BackgroundColor = 0x000000;
    int BarLimit = 24;
    ColourValue TopColor = rgb(117, 11, 11);
    int BinStep = 3;
    bool ClearFrame = true;
    int TopFall = 1;
    int BarFall = 3;
    int BarWidth = 6;
    std::array<int, kColumns> Tops{};
    std::array<int, kColumns> Bars{};

private:
    void paintGradient();

    Canvas canvas_{Buffer};
};

} // namespace velmora::vis
