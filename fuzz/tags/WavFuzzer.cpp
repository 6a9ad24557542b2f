// WAV header reader.
#include "FuzzFile.h"
#include "tags/WavFile.h"

// Stores each input in one reused scratch file, loads it as a WAV file and, if that succeeds, also
// runs the two getters.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    static const auto path = fuzz::scratchFile("f.wav");
    fuzz::writeInput(path, data, size);
    WavFile wav;
    if (wav.Load(path)) {
        (void)wav.Duration();
        (void)wav.FormatName();
    }
    std::filesystem::remove(path);
    return 0;
}
