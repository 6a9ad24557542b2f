#pragma once
// Generated test signals and level measurements for the effect tests.

#include "audio/effects/Effect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace fxtest {

inline constexpr std::uint32_t kRate = 44100;

// Interleaved stereo sine, the same in both channels.
inline std::vector<float> sine(double hz, double amplitude, double seconds,
                               std::uint32_t channels = 2) {
    std::size_t frames = std::size_t(seconds * kRate);
    std::vector<float> out(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        float v = float(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / kRate));
        for (std::uint32_t c = 0; c < channels; ++c)
            out[i * channels + c] = v;
    }
    return out;
}

inline std::vector<float> noise(double amplitude, std::size_t frames, std::uint32_t channels = 2,
                                unsigned seed = 7) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(float(-amplitude), float(amplitude));
    std::vector<float> out(frames * channels);
    for (float& v : out)
        v = dist(gen);
    return out;
}

// Runs the effect over the signal in blocks of `block` frames (as the
// engine's update thread would).
inline void run(audio::effects::Effect& fx, std::vector<float>& s, std::uint32_t channels = 2,
                std::size_t block = 1024) {
    std::size_t frames = s.size() / channels;
    for (std::size_t at = 0; at < frames; at += block)
        fx.process(s.data() + at * channels, std::min(block, frames - at), channels, kRate);
}

// RMS of one channel over frames [from, to).
inline double rms(const std::vector<float>& s, std::size_t from, std::size_t to,
                  std::uint32_t channel = 0, std::uint32_t channels = 2) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(s[i * channels + channel]) * s[i * channels + channel];
    return std::sqrt(sum / double(to - from));
}

inline double peak(const std::vector<float>& s, std::size_t from, std::size_t to,
                   std::uint32_t channel = 0, std::uint32_t channels = 2) {
    double p = 0;
    for (std::size_t i = from; i < to; ++i)
        p = std::max(p, double(std::fabs(s[i * channels + channel])));
    return p;
}

inline double db(double ratio) {
    return 20.0 * std::log10(ratio);
}

} // namespace fxtest
