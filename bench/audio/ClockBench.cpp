// How fast playback runs against the wall clock on the current output
// (SDL_AUDIODRIVER=dummy, disk, or a real device): an endless stream plays
// for a number of seconds, and the position it reports as heard is compared
// with the time that passed. Prints JSON: the driver, wall seconds, played
// seconds and their ratio (1.0 = keeps time; above = runs fast).
//
//   audio_clock_bench SECONDS [RATE]

#include "audio/Engine.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: audio_clock_bench SECONDS [RATE]\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const std::uint32_t rate = argc > 2 ? std::uint32_t(std::atoi(argv[2])) : 44100;
    audio::Engine engine;
    if (!engine.init(-1, rate)) {
        std::fprintf(stderr, "no output (error %d)\n", audio::bits(engine.errorGetCode()));
        return 1;
    }
    double phase = 0;
    const audio::Handle h = engine.streamCreate(
        rate, 2, audio::ChannelFlags::SampleFloat, [&](float* out, std::size_t frames) {
            for (std::size_t i = 0; i < frames; ++i) {
                const float v = float(0.2 * std::sin(phase));
                phase += 2 * M_PI * 440.0 / double(rate);
                out[2 * i] = out[2 * i + 1] = v;
            }
            return frames;
        });
    if (!h || !engine.channelPlay(h, false)) {
        std::fprintf(stderr, "cannot play (error %d)\n", audio::bits(engine.errorGetCode()));
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // settle
    auto heard = [&] { return engine.channelBytes2Seconds(h, engine.channelGetPosition(h)); };
    const double played0 = heard();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double played = heard() - played0;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const char* driver = SDL_GetCurrentAudioDriver();
    std::printf("{\"driver\":\"%s\",\"rate\":%u,\"wall_seconds\":%.3f,\"played_seconds\":%.3f,"
                "\"ratio\":%.4f}\n",
                driver ? driver : "?", rate, wall, played, played / wall);
    return 0;
}
