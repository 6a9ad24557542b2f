#pragma once
// The main window's oscilloscope: 257 points of the waveform from x = X to
// X + 256 about the centre line Y (positive sums below it), drawn as a trace
// (style 0), vertical lines from the centre line (style 1) or dots (style 2).
// The owning window sets the fields directly.

#include "common/Colour.h"
#include "vis/Canvas.h"
#include "vis/Surface.h"

#include <cstdint>
#include <span>

namespace velmora::vis {

class Oscilloscope {
public:
    Oscilloscope(int width, int height);
    Oscilloscope(const Oscilloscope&) = delete;
    Oscilloscope& operator=(const Oscilloscope&) = delete;

    // Draws one frame into Buffer from interleaved 16-bit stereo samples
    // (left first; the main window gives 512 frames, frames past the end are
    // silence) and copies the whole Buffer to target at (0, 0).
    void Draw(Surface& target, std::span<const std::int16_t> data, int X, int Y);

    // A new frame size; the frame is cleared.
    void Resize(int width, int height) { Buffer.resize(width, height); }

    Surface Buffer;
    ColourValue BackgroundColor = 0x000000;
    int Amplitude = 50;
    ColourValue LineColor = 0xFFFFFF;
    int Style = 0; // 0 trace, 1 vertical lines, 2 dots
    int SampleStep = 1;
    bool ClearFrame = true;

private:
    Canvas canvas_{Buffer};
};

} // namespace velmora::vis
