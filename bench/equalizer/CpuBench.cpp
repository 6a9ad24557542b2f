// Plays a file in real time to the output device (SDL_AUDIODRIVER=dummy for
// no sound card) with the equalizer's effects on (ten bands, the gain
// compressor, the reverb and the automatic gain) or off, and prints as JSON
// the share of one core the whole process used (getrusage over wall time).
//
//   equalizer_cpu_bench FILE SECONDS on|off

#include "audio/DecoderChain.h"
#include "audio/Engine.h"
#include "equalizer/EqualizerEffects.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: equalizer_cpu_bench FILE SECONDS on|off\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    const bool on = std::strcmp(argv[3], "on") == 0;
    audio::Engine engine;
    if (!engine.init(-1, 44100)) {
        std::fprintf(stderr, "no output (error %d)\n", audio::bits(engine.errorGetCode()));
        return 1;
    }
    const audio::ChainResult r = audio::openWithChain(engine, argv[1], {});
    const audio::Handle h = engine.tempoCreate(r.handle, audio::ChannelFlags::FxFreeSource);
    if (!h) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    velmora::equalizer::EqualizerEffects effects(engine);
    velmora::equalizer::SliderPositions sliders;
    sliders.bands = {-9, -6, -3, 0, 3, 6, 3, 0, -3, -6};
    sliders.gain = -4;
    sliders.reverb = 10;
    effects.apply(h, on, sliders);
    effects.setAutoGain(h, on);
    engine.channelPlay(h, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // settle
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    std::printf("{\"effects\":\"%s\",\"process_cpu_percent\":%.3f,\"still_playing\":%s}\n",
                on ? "on" : "off", (cpuSeconds() - cpu0) / wall * 100.0,
                engine.channelIsActive(h) == audio::ActiveState::Playing ? "true" : "false");
    return 0;
}
