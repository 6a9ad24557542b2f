// options_convert_bench IN OUT [BITS]: one conversion through the converter
// the "Music Ripper" tab runs, timed; prints the wall time in seconds.

#include "options/convert/Converter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: options_convert_bench IN OUT.wav|.mp3|.ogg [BITS]\n");
        return 2;
    }
    audio::Engine engine;
    // The engine is started before the clock and handed to the converter below; if it does not
    // start, the run ends with code 1.
    if (!engine.init(0, 44100)) return 1;
    velmora::options::ConvertRequest request;
    request.source = argv[1];
    request.destination = argv[2];
    // The kind is worked out from the destination path, so the output name alone picks the format.
    request.kind = velmora::options::outputKindFor(request.destination);
    request.bits = argc > 3 ? std::atoi(argv[3]) : 16;
    std::atomic<bool> cancel{false};
    // Only the convertFile call lies between the two clock readings; engine start and request
    // setup are not counted.
    const auto start = std::chrono::steady_clock::now();
    const auto result = velmora::options::convertFile(engine, request, {}, cancel);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A failed conversion prints no time, so stdout holds a number only when the outcome is Done.
    if (result.outcome != velmora::options::ConvertOutcome::Done) {
        std::fprintf(stderr, "options_convert_bench: %s\n", result.detail.c_str());
        return 1;
    }
    std::printf("%.4f\n", seconds);
    return 0;
}
