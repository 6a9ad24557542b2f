// Writes sample frames of every renderer and style as PPM files, for looking
// at them by eye: vis_snapshots DIR. Not a test; nothing is checked.
#include "VisTestSupport.h"
#include "vis/AboutBars.h"
#include "vis/CircleScope.h"
#include "vis/Oscilloscope.h"
#include "vis/Spectrum.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::vis;

// Returns 2 on a wrong argument count, 1 if any file could not be written and 0 otherwise. DIR
// must already exist, because writePpm only opens files and creates no directory.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vis_snapshots DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // A chord of three sines, and a spectrum that falls off with a few peaks.
    std::vector<std::int16_t> wave;
    // Gives 512 stereo frames, interleaved left then right, so 1024 values. The amplitudes add up
    // to at most 0.8 on the left and 0.7 on the right, so 32767 times the sum stays within 16
    // bits.
    for (int k = 0; k < 512; ++k) {
        const double t = 2 * std::numbers::pi * k;
        const double l = 0.45 * std::sin(t / 64) + 0.25 * std::sin(t / 23) + 0.1 * std::sin(t / 7);
        const double r = 0.45 * std::sin(t / 64 + 0.5) + 0.25 * std::sin(t / 29);
        wave.push_back(std::int16_t(std::lround(32767 * l)));
        wave.push_back(std::int16_t(std::lround(32767 * r)));
    }
    // The frame number only shifts the phase of the ripple, so bars rise and fall between frames
    // while the peaks stay at bins 11, 48, 85 and so on. Bin 512 stays zero.
    auto spectrumAt = [](int frame) {
        std::array<float, 513> fft{};
        for (int b = 0; b < 512; ++b) {
            const double peak = b % 37 == 11 ? 0.08 : 0.0;
            fft[std::size_t(b)] = float((0.15 + peak) * std::exp(-b / 90.0) *
                                        (0.7 + 0.3 * std::sin(b * 0.4 + frame)));
        }
        return fft;
    };
    bool ok = true;
    auto save = [&](const Surface& s, const std::string& name) {
        // writePpm stands before the && so that it still runs after an earlier failure; with ok
        // first, one failed file would skip all later ones.
        ok = test::writePpm(s, dir + "/" + name + ".ppm") && ok;
    };
    Surface target(101, 70);
    for (int style = 0; style < 3; ++style) {
        // A new object for each style, since bars and tops carry over from frame to frame.
        Spectrum spectrum(101, 70);
        spectrum.BarLimit = 80;
        spectrum.BinStep = 2;
        spectrum.BarWidth = 1;
        spectrum.BarColor = 0x808080;
        spectrum.TopColor = 0x00FFFF;
        spectrum.Style = style;
        for (int f = 0; f < 6; ++f) // moving peaks, then silence to let the tops float
            spectrum.Draw(target, spectrumAt(f), 2, -1);
        std::array<float, 513> quiet{};
        // With the default falls of 3 for bars and 1 for tops, four silent frames widen the gap by
        // up to 8 pixels.
        for (int f = 0; f < 4; ++f)
            spectrum.Draw(target, quiet, 2, -1);
        save(target, "spectrum" + std::to_string(style));

        CircleScope circle(101, 70);
        circle.Amplitude = 100;
        circle.BaseRadius = 15;
        circle.LineColor = 0xFFFF00;
        circle.Style = style;
        circle.Draw(target, wave, 52, 35);
        save(target, "circle" + std::to_string(style));
        circle.Draw(target, {}, 52, 35); // silence: a circle of BaseRadius
        save(target, "circle_silent" + std::to_string(style));

        Oscilloscope scope(101, 70);
        scope.Amplitude = 100;
        scope.SampleStep = 2;
        scope.LineColor = 0x0000FF;
        scope.Style = style;
        scope.Draw(target, wave, 0, 35);
        save(target, "scope" + std::to_string(style));
    }
    AboutBars about(342, 36);
    Surface strip(342, 36);
    about.Draw(strip, spectrumAt(0), 2, 0);
    about.Draw(strip, spectrumAt(1), 2, 0);
    save(strip, "about");
    save(about.Gradient, "gradient");
    return ok ? 0 : 1;
}
