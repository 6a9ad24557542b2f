// bench_ladspa_amp [PLUGIN.so] [seconds]: the CPU one LADSPA plug-in's first
// module (by default Debian's amp.so, the mono amplifier, run once per
// channel) costs on 44.1 kHz stereo, processed through the host as a
// channel's chain entry runs it, in blocks of 1024 frames. Prints the share
// of one core while playing in real time (the goal: under 0.2 %).

#include "audio/ladspa/LadspaHost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {
double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
} // namespace

int main(int argc, char** argv) {
    const char* file = argc > 1 ? argv[1] : "/usr/lib/ladspa/amp.so";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 600.0;
    audio::ladspa::Host host;
    const std::uint32_t plugin = host.load(file);
    if (plugin == 0 || !host.start(plugin, 0)) {
        std::fprintf(stderr, "bench_ladspa_amp: %s does not load or start\n", file);
        return 1;
    }
    host.setControl(plugin, 0, 0.5f);
    constexpr std::size_t kBlock = 1024;
    constexpr std::uint32_t kRate = 44100;
    std::vector<float> block(kBlock * 2);
    for (std::size_t i = 0; i < kBlock; ++i)
        block[2 * i] = block[2 * i + 1] =
            float(0.5 * std::sin(2 * M_PI * 440.0 * double(i) / kRate));
    const std::size_t blocks = std::size_t(seconds * kRate / kBlock);
    const double start = threadSeconds();
    for (std::size_t b = 0; b < blocks; ++b) {
        host.process(plugin, block.data(), kBlock, 2, kRate);
        block[0] = block[1] = 0.25f; // keep the values from dying away to denormals
    }
    const double cpu = threadSeconds() - start;
    const double played = double(blocks * kBlock) / kRate;
    std::printf("%s module 0 on %.0f s of 44.1 kHz stereo: %.3f s CPU, %.4f %% of a core "
                "(%.0fx real time)\n",
                file, played, cpu, cpu / played * 100.0, played / cpu);
    return 0;
}
