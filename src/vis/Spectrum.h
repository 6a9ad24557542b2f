#pragma once
// The main window's spectrum: 101 columns fed by FFT bins 5, 5 + BinStep,
// ..., each a bar that sinks by BarFall a frame and a top that sinks by
// TopFall, drawn as lines (style 0), bars of BarWidth (style 1) or dots
// (style 2). The owning window sets the fields directly.

#include "common/Colour.h"
#include "vis/Canvas.h"
#include "vis/Surface.h"

#include <array>
#include <span>

namespace velmora::vis {

class Spectrum {
public:
    static constexpr int kColumns = 101;

    Spectrum(int width, int height);
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // Draws one frame into Buffer from the FFT magnitudes (the main window
    // gives 512; bins past the end count as 0) and copies the whole Buffer to
    // target at (0, 0). Columns stand at X + column, their foot at Y + height.
    void Draw(Surface& target, std::span<const float> data, int X, int Y);

    // A new frame size; the frame is cleared, tops and bars stay.
    void Resize(int width, int height) { Buffer.resize(width, height); }

    Surface Buffer;
    ColourValue BackgroundColor = 0x000000;
    int BarLimit = 100;
    ColourValue BarColor = 0xFFFFFF;
    ColourValue TopColor = 0x00FFFF;
    int Style = 0; // 0 lines, 1 bars, 2 dots
    int BinStep = 1;
    bool ClearFrame = true;
    int TopFall = 1;
    int BarFall = 3;
    int BarWidth = 5;
    bool ShowTops = true;
    std::array<int, kColumns> Tops{};
    std::array<int, kColumns> Bars{};

private:
    Canvas canvas_{Buffer};
};

} // namespace velmora::vis
