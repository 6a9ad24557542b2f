#pragma once
// An output without a device or a clock: nothing is mixed until the owner
// asks for frames with pull(), which mixes them at once on the caller's
// thread, as many as asked. Playback then moves only when a test moves it:
// positions, ends of tracks and what was played are the same on every run,
// however busy the machine.
//
// Give it to Engine::initWithOutput() and keep a plain pointer to pull with;
// the engine owns it. pull() and close() may be called from different
// threads (close() waits for a pull in progress).

#include "audio/output/Output.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace audio {

class NullOutput : public Output {
public:
    // blockFrames: frames per mix, as a device's block (a pull of more frames
    // mixes several blocks, refilling the channels before each).
    // latencyFrames: what the output claims to hold ahead of what is heard
    // (0: what was pulled counts as heard).
    explicit NullOutput(std::size_t blockFrames = 1024, std::size_t latencyFrames = 0);

    bool open(Mixer& mixer, std::uint32_t rate, std::string& error) override;
    void close() override;
    bool isOpen() const override;
    bool setActive(bool active) override;
    void suspend() override { suspensions_.fetch_add(1); }
    void setRefill(std::function<void()> refill) override;

    // Mixes `frames` stereo float frames into `out` (2 floats a frame).
    // Returns the frames mixed: 0 when the output is not open.
    std::size_t pull(float* out, std::size_t frames);
    // The same into a new buffer of frames * 2 floats.
    std::vector<float> pull(std::size_t frames);

    // Whether the engine last said that something plays.
    bool active() const { return active_.load(); }
    // How often the engine has switched the output on (setActive(true) after
    // false or after open).
    std::uint64_t activations() const { return activations_.load(); }
    std::uint64_t framesPulled() const { return pulled_.load(); }
    // How often the engine has said that nothing played for a while.
    std::uint64_t suspensions() const { return suspensions_.load(); }
    std::uint32_t rate() const { return rate_; }

private:
    const std::size_t blockFrames_;
    const std::size_t latencyFrames_;
    mutable std::mutex mutex_; // open state, mixer_, refill_; held while pulling
    Mixer* mixer_ = nullptr;
    std::function<void()> refill_;
    std::uint32_t rate_ = 0;
    std::atomic<bool> active_{false};
    std::atomic<std::uint64_t> activations_{0};
    std::atomic<std::uint64_t> pulled_{0};
    std::atomic<std::uint64_t> suspensions_{0};
};

} // namespace audio
