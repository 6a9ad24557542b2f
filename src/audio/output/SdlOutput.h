#pragma once
// The output device: one SDL2 playback device at the engine's output rate,
// stereo float, whose callback runs Mixer::mix(). The device is opened
// paused and runs only while the engine says that something plays
// (setActive), so an idle player costs no mixing on the device thread; when
// the engine suspends it after a while of idling, it is closed (SDL's device
// thread ends) and opened again by the next play.
//
// SDL's audio subsystem is process-wide; SdlAudioSubsystem counts its users
// (engines, capture listings) under one process-wide mutex so that several
// engines can live in one process. That counter and its mutex are the only
// process-wide state of the engine.

#include "audio/output/Mixer.h"
#include "audio/output/Output.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace audio {

struct SdlSharedDevice; // an opened device and the engines sharing it (SdlOutput.cpp)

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

class SdlOutput : public Output {
public:
    // device: -1 = system default, 1.. = playback device number (1 = first).
    explicit SdlOutput(int device) : deviceNumber_(device) {}
    ~SdlOutput() override { close(); }
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    bool open(Mixer& mixer, std::uint32_t rate, std::string& error) override;
    void close() override;
    bool isOpen() const override { return shared_ != nullptr; }
    // A device shared by several engines runs while any of them is active.
    bool setActive(bool active) override;
    // Closes the SDL device while no engine sharing it is active.
    void suspend() override;
    bool suspended() const;
    std::uint32_t rate() const { return rate_; }

private:
    const int deviceNumber_;
    Mixer* mixer_ = nullptr;
    std::unique_ptr<SdlAudioSubsystem> subsystem_;
    SdlSharedDevice* shared_ = nullptr; // under sdlSubsystemMutex() once open
    std::uint32_t rate_ = 0;
    bool active_ = false; // under sdlSubsystemMutex()
};

} // namespace audio
