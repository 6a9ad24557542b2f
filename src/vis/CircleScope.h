#pragma once
// The main window's circle scope: the waveform bent around a circle of
// BaseRadius about (X, Y), the radius pushed out or in by the sample sums,
// drawn as an outline (style 0), spokes from the centre (style 1) or dots
// (style 2). The owning window sets the fields directly.

#include "common/Colour.h"
#include "vis/Canvas.h"
#include "vis/Surface.h"

#include <cstdint>
#include <span>

namespace velmora::vis {

class CircleScope {
public:
    CircleScope(int width, int height);
    CircleScope(const CircleScope&) = delete;
    CircleScope& operator=(const CircleScope&) = delete;

    // Draws one frame into Buffer from interleaved 16-bit stereo samples
    // (left first; the main window gives 512 frames, frames past the end are
    // silence) and copies the whole Buffer to target at (0, 0).
    void Draw(Surface& target, std::span<const std::int16_t> data, int X, int Y);

    // A new frame size; the frame is cleared.
    void Resize(int width, int height) { Buffer.resize(width, height); }

    Surface Buffer;
    ColourValue BackgroundColor = 0x000000;
    int BaseRadius = 30;
    int Amplitude = 30;
    ColourValue LineColor = 0xFFFFFF;
    int Style = 0; // 0 outline, 1 spokes, 2 dots
    int SampleStep = 2;
    bool ClearFrame = true;

private:
    Canvas canvas_{Buffer};
};

} // namespace velmora::vis
