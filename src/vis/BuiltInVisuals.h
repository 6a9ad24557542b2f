#pragma once
// The main window's three built-in renderers on its 101 x 70 paint box, made
// in the order circle scope, oscilloscope, spectrum and set up as the main
// window uses them. The options window later sets their colours and the
// common drawing style.

#include "vis/CircleScope.h"
#include "vis/Oscilloscope.h"
#include "vis/Spectrum.h"

namespace velmora::vis {

struct BuiltInVisuals {
    static constexpr int kWidth = 101;
    static constexpr int kHeight = 70;

    BuiltInVisuals() {
        circle.Amplitude = 100;
        oscilloscope.Amplitude = 100;
        spectrum.BarLimit = 80;
        circle.SampleStep = 2;
        oscilloscope.SampleStep = 2;
        spectrum.BinStep = 2;
        circle.BaseRadius = 15;
        spectrum.BarWidth = 1;
        spectrum.ShowTops = true;
    }

    void setBackground(ColourValue colour) {
        circle.BackgroundColor = oscilloscope.BackgroundColor = spectrum.BackgroundColor = colour;
    }
    // The options window's style: one value for all three.
    void setStyle(int style) { circle.Style = oscilloscope.Style = spectrum.Style = style; }

    CircleScope circle{kWidth, kHeight};
    Oscilloscope oscilloscope{kWidth, kHeight};
    Spectrum spectrum{kWidth, kHeight};
};

} // namespace velmora::vis
