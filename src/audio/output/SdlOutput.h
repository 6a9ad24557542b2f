#pragma once
// The output device: one SDL2 playback device at the engine's output rate,
// stereo float, whose callback runs Mixer::mix().
//
// SDL's audio subsystem is process-wide; SdlAudioSubsystem counts its users
// (engines, capture listings) under one process-wide mutex so that several
// engines can live in one process. That counter and its mutex are the only
// process-wide state of the engine.

#include "audio/output/Mixer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace audio {

// The process-wide mutex around SDL's audio subsystem count and device
// opening and closing (capture devices take it too).
std::mutex& sdlSubsystemMutex();

// Frames per device block at `rate`: a power of two of 10 to 50 ms whose
// length in milliseconds is closest to a whole number. Drivers that keep
// time by sleeping whole milliseconds per block (SDL's dummy and disk
// drivers, which tests and benchmarks play to) then play at the true speed;
// 512 frames at 44.1 kHz (11.61 ms, slept as 11) ran 4 to 5 % fast.
std::uint32_t deviceBlockFrames(std::uint32_t rate);

// RAII use of SDL's audio subsystem.
class SdlAudioSubsystem {
public:
    SdlAudioSubsystem();
    ~SdlAudioSubsystem();
    SdlAudioSubsystem(const SdlAudioSubsystem&) = delete;
    SdlAudioSubsystem& operator=(const SdlAudioSubsystem&) = delete;
    bool ok() const { return ok_; }

    // Names of the playback (capture = false) or capture devices.
    std::vector<std::string> deviceNames(bool capture) const;

private:
    bool ok_ = false;
};

class SdlOutput {
public:
    explicit SdlOutput(Mixer& mixer) : mixer_(mixer) {}
    ~SdlOutput() { close(); }
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    // device: -1 = system default, 1.. = playback device number (1 = first).
    bool open(int device, std::uint32_t rate, std::string& error);
    void close();
    bool isOpen() const { return device_ != 0; }
    std::uint32_t rate() const { return rate_; }

private:
    Mixer& mixer_;
    std::unique_ptr<SdlAudioSubsystem> subsystem_;
    std::uint32_t device_ = 0;
    std::uint32_t rate_ = 0;
};

} // namespace audio
