#pragma once
// What the renderers read from the data the main window hands them, with the
// guards that keep odd input harmless. Internal to the renderers.

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace velmora::vis::detail {

// s(k) = left + right of stereo frame k of interleaved 16-bit samples (left
// first), from -65536 to 65534. Samples the data does not hold (past its end,
// a missing right half, a negative index) count as silence.
inline int sampleSum(std::span<const std::int16_t> samples, std::int64_t frame) {
    if (frame < 0) return 0;
    const auto n = std::int64_t(samples.size());
    const std::int64_t left = 2 * frame, right = 2 * frame + 1;
    return (left < n ? samples[std::size_t(left)] : 0) +
           (right < n ? samples[std::size_t(right)] : 0);
}

// trunc(sum / 131070 x amplitude), computed exactly.
inline std::int64_t scaledSum(int sum, int amplitude) {
    return std::int64_t(sum) * amplitude / 131070;
}

// trunc(|magnitude| x 500) of FFT bin `bin`, the value a spectrum column
// starts from. Bins the data does not hold and NaN count as 0; an infinite or
// huge magnitude gives the largest int (the caller's limit then applies).
// The product is taken in single precision, the precision of the data, so
// that a magnitude of limit / 500 gives exactly the limit.
inline int binHeight(std::span<const float> magnitudes, std::int64_t bin) {
    if (bin < 0 || bin >= std::int64_t(magnitudes.size())) return 0;
    const float m = magnitudes[std::size_t(bin)];
    if (std::isnan(m)) return 0;
    const float v = std::fabs(m) * 500.0f;
    if (v >= 2147483520.0f) return std::numeric_limits<int>::max();
    return int(v);
}

// a - b for the falling tops and bars, held inside int whatever the fall is.
inline int fallen(int a, int b) {
    const std::int64_t r = std::int64_t(a) - b;
    if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (r < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(r);
}

} // namespace velmora::vis::detail

namespace velmora::vis::detail {

// One frame of a falling column: the new height v (already limited) lifts
// the top or bar to it, otherwise each sinks by its fall; neither goes below 0.
inline void fallColumn(int v, int& top, int& bar, int topFall, int barFall) {
    top = v >= top ? v : fallen(top, topFall);
    bar = v >= bar ? v : fallen(bar, barFall);
    if (top < 0) top = 0;
    if (bar < 0) bar = 0;
}

} // namespace velmora::vis::detail
