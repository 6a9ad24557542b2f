#pragma once
// Shared by the recording and encoder tests: the disk driver's capture file
// and waiting with a limit.

#include "../audio_encode/Fixture.h"
#include "audio/Engine.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

// The disk driver reads its capture file when a device opens; SDL picks its
// driver when the audio subsystem starts. Both come from the environment.
inline void useCaptureFile(const enctest::TempDir& dir, const std::vector<float>& samples) {
    const std::string path = (dir.path / "capture.raw").string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()),
              std::streamsize(samples.size() * sizeof(float)));
    out.close();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);
}

template <class Done>
bool waitFor(Done done, int milliseconds = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
