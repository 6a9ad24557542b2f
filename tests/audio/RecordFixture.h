#pragma once
// Shared by the recording and encoder tests: the disk driver's capture file
// and waiting for a condition (tests/support).

#include "../audio_encode/Fixture.h"
#include "audio/Engine.h"
#include "support/Wait.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

// The disk driver reads its capture file when a device opens; SDL picks its
// driver when the audio subsystem starts. Both come from the environment.
inline void useCaptureFile(const enctest::TempDir& dir, const std::vector<float>& samples) {
    const std::string path = (dir.path() / "capture.raw").string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()),
              std::streamsize(samples.size() * sizeof(float)));
    out.close();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);
}

// The shared wait of tests/support, with its limit in milliseconds.
template <class Done>
bool waitFor(Done done, int milliseconds = 10000) {
    return velmora::test::waitFor(done, std::chrono::milliseconds(milliseconds));
}
