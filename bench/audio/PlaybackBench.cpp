// Plays a file in real time to the output device (SDL_AUDIODRIVER=dummy for
// no sound card) for a number of seconds and prints, as JSON, the share of
// one core the whole process used (getrusage over wall time), the engine's
// own figure (getCPU) and the resident memory while playing.
//
//   audio_playback_bench FILE SECONDS [TEMPO_PERCENT]

#include "audio/DecoderChain.h"
#include "audio/Engine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: audio_playback_bench FILE SECONDS [TEMPO_PERCENT]\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    const float tempo = argc > 3 ? float(std::atof(argv[3])) : 0.0f;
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
    engine.channelSetAttribute(h, audio::Attribute::Tempo, tempo);
    engine.channelPlay(h, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // settle
    engine.getCPU();
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    double engineCpu = 0;
    int samples = 0;
    long rss = 0;
    while (std::chrono::steady_clock::now() - wall0 < std::chrono::duration<double>(seconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        engineCpu += engine.getCPU();
        ++samples;
        rss = std::max(rss, residentKb());
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double process = (cpuSeconds() - cpu0) / wall * 100.0;
    std::printf("{\"tempo\":%g,\"process_cpu_percent\":%.3f,\"engine_cpu_percent\":%.3f,"
                "\"resident_kb\":%ld,\"still_playing\":%s}\n",
                double(tempo), process, samples ? engineCpu / samples : 0.0, rss,
                engine.channelIsActive(h) == audio::ActiveState::Playing ? "true" : "false");
    return 0;
}
