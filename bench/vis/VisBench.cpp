// Time to draw one frame of each renderer, and the frames a second that
// makes, on the main window's 101 x 70 box (the About bars also on their own
// 342 x 36 strip). Input: a chord of sines and a falling spectrum, changing
// every frame so bars and tops move.
#include "vis/AboutBars.h"
#include "vis/CircleScope.h"
#include "vis/Oscilloscope.h"
#include "vis/Spectrum.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

using namespace velmora::vis;

namespace {

// The draw loops index with n++ % kInputs, so the ninth draw takes input 0 again.
constexpr int kInputs = 8;

struct Inputs {
    // Only the first 512 of the 513 values are computed; the last stays 0 from the braces.
    std::array<std::array<float, 513>, kInputs> fft{};
    std::array<std::vector<std::int16_t>, kInputs> wave;
    Inputs() {
        for (int n = 0; n < kInputs; ++n) {
            // Each spectrum decays by a factor of e every 80 bins under a ripple whose phase n
            // shifts. Bin 0 of input 0 is 0.2 * 1 * 0.6 = 0.12, and no value exceeds 0.2.
            for (int b = 0; b < 512; ++b)
                fft[std::size_t(n)][std::size_t(b)] =
                    float(0.2 * std::exp(-b / 80.0) * (0.6 + 0.4 * std::sin(b * 0.3 + n)));
            for (int k = 0; k < 512; ++k) {
                // The sines repeat every 64 and 21 samples, and input n starts 37 n samples in.
                // Their weights add up to 0.8, so the peak stays under 26214 and fits 16 bits.
                const double t = 2 * std::numbers::pi * (k + 37 * n);
                const auto s = std::int16_t(
                    std::lround(32767 * (0.5 * std::sin(t / 64) + 0.3 * std::sin(t / 21))));
                // Samples go in as interleaved pairs, the second inverted at half size: 1000 is
                // followed by -500. That makes 1024 values per input.
                wave[std::size_t(n)].push_back(s);
                wave[std::size_t(n)].push_back(std::int16_t(-s / 2));
            }
        }
    }
};

const Inputs& inputs() {
    // Built on the first call, which comes from inside a timed loop, so the first benchmark to run
    // pays for it once.
    static const Inputs in;
    return in;
}

void reportFrames(benchmark::State& state) {
    // Each iteration draws once, so iterations divided by elapsed time is the frame rate. Call
    // this after the loop, when the count is complete.
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Spectrum(benchmark::State& state) {
    Spectrum r(101, 70);
    r.BarLimit = 80;
    r.BinStep = 2;
    r.BarWidth = 1;
    r.Style = int(state.range(0));
    // Renderer and surface are made before the loop, so their construction is not timed and the
    // same pair serves every iteration.
    Surface target(101, 70);
    int n = 0;
    for (auto _ : state) {
        r.Draw(target, inputs().fft[std::size_t(n++ % kInputs)], 2, -1);
        // Marks the pixel pointer as used, so the compiler cannot drop the drawing as dead work.
        benchmark::DoNotOptimize(target.data());
    }
    reportFrames(state);
}

void BM_CircleScope(benchmark::State& state) {
    CircleScope r(101, 70);
    r.Amplitude = 100;
    r.BaseRadius = 15;
    r.Style = int(state.range(0));
    Surface target(101, 70);
    int n = 0;
    for (auto _ : state) {
        r.Draw(target, inputs().wave[std::size_t(n++ % kInputs)], 52, 35);
        benchmark::DoNotOptimize(target.data());
    }
    reportFrames(state);
}

void BM_OcilloScope(benchmark::State& state) {
    Oscilloscope r(101, 70);
    r.Amplitude = 100;
    r.SampleStep = 2;
    r.Style = int(state.range(0));
    Surface target(101, 70);
    int n = 0;
    for (auto _ : state) {
        r.Draw(target, inputs().wave[std::size_t(n++ % kInputs)], 0, 35);
        benchmark::DoNotOptimize(target.data());
    }
    reportFrames(state);
}

void BM_SpectrumAbout(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    AboutBars r(w, h);
    Surface target(w, h);
    int n = 0;
    for (auto _ : state) {
        r.Draw(target, inputs().fft[std::size_t(n++ % kInputs)], 2, 0);
        benchmark::DoNotOptimize(target.data());
    }
    reportFrames(state);
}

} // namespace

BENCHMARK(BM_Spectrum)->ArgName("style")->DenseRange(0, 2);
BENCHMARK(BM_CircleScope)->ArgName("style")->DenseRange(0, 2);
BENCHMARK(BM_OcilloScope)->ArgName("style")->DenseRange(0, 2);
// Args follow the order of ArgNames: range(0) is the width and range(1) the height.
BENCHMARK(BM_SpectrumAbout)->ArgNames({"w", "h"})->Args({101, 70})->Args({342, 36});

BENCHMARK_MAIN();
