#pragma once
// One SDL2 capture device feeding a recording channel.
//
// The device is opened paused at the channel's rate and channel count as
// 32-bit float (SDL converts from what the hardware gives). SDL calls
// `block` on its capture thread with each block of frames; the engine's
// block handler applies the input's volume, runs the channel's effects,
// feeds its encoders and calls the user's procedure. close() (and the
// destructor) joins that thread, so it must never be called while holding
// a lock the handler takes.

#include "audio/EngineTypes.h"
#include "audio/output/SdlOutput.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace audio {

class Recorder {
public:
    // Frames are interleaved floats; the result says whether to go on.
    using BlockHandler = std::function<bool(float* frames, std::size_t count)>;

    // device: an SDL capture device name, empty = the system's default.
    static std::unique_ptr<Recorder> open(const std::string& device, std::uint32_t rate,
                                          std::uint32_t channels, BlockHandler handler,
                                          std::string& error);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // ActiveState::Playing, ActiveState::Paused or ActiveState::Stopped. While not playing the
    // device is paused and the handler is not called.
    ActiveState state() const { return state_.load(); }
    void setState(ActiveState state);
    void close();

private:
    Recorder() = default;
    static void callback(void* user, std::uint8_t* stream, int length);

    std::unique_ptr<SdlAudioSubsystem> subsystem_;
    std::mutex control_; // setState and close; never taken by the capture thread
    std::uint32_t device_ = 0;
    std::uint32_t channels_ = 0;
    std::size_t blockFrames_ = 0;
    BlockHandler handler_;
    std::atomic<ActiveState> state_{ActiveState::Stopped};
};

} // namespace audio
