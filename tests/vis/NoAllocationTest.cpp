// Drawing a frame allocates nothing: every buffer is made with the renderer.
// This file replaces the global operator new of the test program to count
// allocations while frames are drawn.
#include "vis/AboutBars.h"
#include "vis/CircleScope.h"
#include "vis/Oscilloscope.h"
#include "vis/Spectrum.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <vector>

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace velmora::vis;

namespace {

TEST(RendererFrames, AllocateNothing) {
    Spectrum spectrum(101, 70);
    CircleScope circle(101, 70);
    Oscilloscope scope(101, 70);
    AboutBars about(342, 36);
    Surface target(101, 70), strip(342, 36);
    std::array<float, 513> fft{};
    std::vector<std::int16_t> wave(1024);
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = std::int16_t((i * 7919) % 60000 - 30000);
    fft.fill(0.05f);

    const long before = allocations.load();
    for (int frame = 0; frame < 5; ++frame)
        for (int style = 0; style < 3; ++style) {
            spectrum.Style = circle.Style = scope.Style = style;
            spectrum.Draw(target, fft, 2, -1);
            circle.Draw(target, wave, 52, 35);
            scope.Draw(target, wave, 0, 35);
            about.Draw(strip, fft, 2, 0);
        }
    EXPECT_EQ(allocations.load() - before, 0);
}

} // namespace
