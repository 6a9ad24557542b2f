#pragma once
// Helpers shared by the effects: the per-sub-block smoothing factor and a
// one-pole step that lands exactly on its target.

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace audio::effects::detail {

// Part of the remaining way a smoothed setting moves in one sub-block.
inline double smoothFactor(std::size_t frames, std::uint32_t rate, double seconds) {
    return 1.0 - std::exp(-double(frames) / (seconds * double(rate)));
}

// Moves `value` towards `target`; true while it has not arrived.
inline bool glide(double& value, double target, double k, double epsilon) {
    double diff = target - value;
    if (std::fabs(diff) <= epsilon) {
        value = target;
        return false;
    }
    value += diff * k;
    return true;
}

inline bool finite(float v) {
    return std::isfinite(v);
}

inline double dbToLinear(double db) {
    return std::pow(10.0, db / 20.0);
}

} // namespace audio::effects::detail
