#pragma once
// The device callback's side of the engine: a fixed table of slots, each
// holding a Playback or null, mixed into the output block.
//
// mix() runs on the device's thread. It takes no lock, allocates nothing and
// never waits: it reads each slot (atomic pointer), copies what the ring holds,
// applies the channel's volume and pan and the master volume with a short
// ramp, and advances the ring. An empty ring makes the channel STALLED, or
// STOPPED once its source has ended.
//
// Any other thread that wants to reuse or destroy what a slot held first
// clears the slot (or puts the channel in kStateHeld) and then calls
// waitForCallback(), which returns once no mix() that might still see the old
// value is running. mix() marks itself with an epoch counter that is odd while
// it runs.

#include "audio/output/Playback.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace audio {

class Mixer {
public:
    static constexpr std::size_t kSlots = 256;

    Mixer();

    // Puts a Playback into a free slot; returns the slot or -1 when all are used.
    int attach(Playback* playback);
    // Clears the slot and waits until the callback no longer sees it.
    void detach(int slot);

    // Mixes `frames` stereo float frames into `out` (which it overwrites).
    void mix(float* out, std::size_t frames);

    // Returns once any mix() that started before this call has finished.
    void waitForCallback() const;

    // While the device is not running, waitForCallback() returns at once.
    void setRunning(bool running) { running_.store(running); }

    void setMasterVolume(float volume) { master_.store(volume); }
    float masterVolume() const { return master_.load(); }
    // Output paused by Engine::stop(): silence, the rings are not touched.
    void setPaused(bool paused) { paused_.store(paused); }

    // Frames the device holds ahead of what is heard (its buffer).
    void setDeviceLatency(std::size_t frames) { latency_.store(frames); }
    std::size_t deviceLatency() const { return latency_.load(); }

    // CPU time spent in mix(), nanoseconds (for Engine::getCPU()).
    std::uint64_t cpuNanoseconds() const { return cpuNs_.load(std::memory_order_relaxed); }

private:
    std::array<std::atomic<Playback*>, kSlots> slots_;
    std::atomic<std::uint64_t> epoch_{0};
    std::atomic<bool> running_{false};
    std::atomic<bool> paused_{false};
    std::atomic<float> master_{1.0f};
    std::atomic<std::size_t> latency_{0};
    std::atomic<std::uint64_t> cpuNs_{0};
    float masterGain_ = 1.0f; // callback only
};

} // namespace audio
