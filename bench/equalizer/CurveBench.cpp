// Time to redraw the equalizer's band curve and gain line on its 232 x 32
// strip (the goal: under 20 microseconds), with the sliders changing between
// redraws as they do while a thumb is dragged.

#include "equalizer/EqCurve.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

void BM_DrawEqCurve(benchmark::State& state) {
    vis::Surface strip(232, 32);
    equalizer::SliderPositions sliders;
    int step = 0;
    for (auto _ : state) {
        for (int b = 0; b < equalizer::kBandCount; ++b)
            sliders.bands[std::size_t(b)] = (step + b * 7) % 31 - 15;
        sliders.gain = step % 25 - 12;
        equalizer::drawEqCurve(strip, sliders, equalizer::kDefaultIndicatorColour);
        benchmark::DoNotOptimize(strip.data());
        ++step;
    }
}
BENCHMARK(BM_DrawEqCurve);

} // namespace

BENCHMARK_MAIN();
