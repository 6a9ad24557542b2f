/*
 * Multiplies a block of samples by a window, runs a real-to-complex FFT on it and writes scaled
 * magnitudes. The plan is bound to the two buffers allocated beside it, so compute() must copy its
 * input into them, and calls on one object must not overlap.
 */
#include "audio/analysis/Spectrum.h"

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <mutex>

namespace audio {
namespace {
std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}
} // namespace

struct Spectrum::Plan {
    float* in = nullptr;
    fftwf_complex* out = nullptr;
    fftwf_plan plan = nullptr;
};

Spectrum::Spectrum() : plan_(new Plan) {
    std::lock_guard lock(plannerMutex());
    plan_->in = fftwf_alloc_real(kSize);
    // A real transform of N samples gives N/2 + 1 complex values, 513 for 1024; compute() reports
    // 512 and leaves out the last, at half the sample rate.
    plan_->out = fftwf_alloc_complex(kSize / 2 + 1);
    plan_->plan = fftwf_plan_dft_r2c_1d(int(kSize), plan_->in, plan_->out, FFTW_ESTIMATE);
    for (std::size_t i = 0; i < kSize; ++i)
        window_[i] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(kSize - 1)));
}

Spectrum::~Spectrum() {
    std::lock_guard lock(plannerMutex());
    fftwf_destroy_plan(plan_->plan);
    fftwf_free(plan_->in);
    fftwf_free(plan_->out);
    delete plan_;
}

void Spectrum::compute(const float* mono, float* out) {
    for (std::size_t i = 0; i < kSize; ++i)
        plan_->in[i] = mono[i] * window_[i];
    fftwf_execute(plan_->plan);
    // Hann's coherent gain is 0.5: 4/N brings a full-scale sine to ~1.0.
    const float scale = 4.0f / float(kSize);
    for (std::size_t k = 0; k < kBins; ++k) {
        const float re = plan_->out[k][0], im = plan_->out[k][1];
        out[k] = std::sqrt(re * re + im * im) * scale;
    }
}

} // namespace audio
