#pragma once
// FFT of 1024 samples with a Hann window: 512 magnitudes, scaled so that a
// full-scale sine gives about 1.0 in its bin. Owns its FFTW plan (plans are
// made under a process-wide lock, as FFTW's planner is not thread-safe;
// executing a plan is).

#include <array>
#include <cstddef>

namespace audio {

class Spectrum {
public:
    static constexpr std::size_t kSize = 1024;
    static constexpr std::size_t kBins = kSize / 2;

    Spectrum();
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // mono: kSize samples; out: kBins magnitudes.
    void compute(const float* mono, float* out);

private:
    struct Plan;
    Plan* plan_;
    std::array<float, kSize> window_{};
};

} // namespace audio
