#pragma once
// What the plug-in host tests feed and measure: blocks of a generated tone,
// and how much of a frame is lit and how bright it is.

#include "vis/Surface.h"
#include "vis/plugins/PluginHost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace velmora::test {

using vis::Surface;
using vis::plugins::AudioBlock;

// Blocks of a stereo sine at `hz` (amplitude 0 gives silence), continuing
// where the last block ended.
class Tone {
public:
    Tone(double hz, double amplitude, std::uint32_t rate = 44100)
        : hz_(hz), amplitude_(amplitude), rate_(rate) {}
    AudioBlock next(int frames = 512) {
        samples_.resize(std::size_t(frames) * 2);
        for (int i = 0; i < frames; ++i, ++frame_) {
            const double v =
                amplitude_ * std::sin(2 * std::numbers::pi * hz_ * double(frame_) / rate_);
            samples_[2 * std::size_t(i)] = samples_[2 * std::size_t(i) + 1] =
                std::int16_t(std::lrint(v * 32767));
        }
        return {samples_.data(), frames, 2, rate_};
    }

private:
    double hz_, amplitude_;
    std::uint32_t rate_;
    std::uint64_t frame_ = 0;
    std::vector<std::int16_t> samples_;
};

inline double nonBlackShare(const Surface& s) {
    std::size_t lit = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            lit += (s.pixel(x, y) & 0x00FFFFFFu) != 0;
    return double(lit) / double(std::max(1, s.width() * s.height()));
}

inline double meanBrightness(const Surface& s) {
    double sum = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const std::uint32_t p = s.pixel(x, y);
            sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        }
    return sum / double(std::max(1, s.width() * s.height()));
}

} // namespace velmora::test
