#pragma once
// What a playing channel shares with the device callback.
//
// Ownership: created and destroyed by the engine (Channel owns it). The device
// callback reaches it through a Mixer slot only; the engine clears the slot and
// waits for the callback to finish (Mixer::waitForCallback) before it destroys
// a Playback or resets its ring.
//
// Fields and who touches them:
//   ring          producer: update thread (under Channel::mutex); consumer: callback
//   state         any thread (atomic); the callback only moves PLAYING -> STALLED,
//                 STALLED -> PLAYING and PLAYING/STALLED -> STOPPED at the end
//   endOfData     set by the update thread when the source has ended, cleared by
//                 the caller's thread on play, seek and stop (under Channel::mutex)
//   volume, pan   written by the caller's thread, read by the callback
//   gain*         callback only (the volume ramp that keeps changes click-free)

#include "audio/EngineTypes.h"
#include "audio/output/RingBuffer.h"

#include <atomic>

namespace audio {

// A state the callback treats as "do not touch the ring": used while the
// caller's thread flushes or refills it.
inline constexpr ActiveState kStateHeld = ActiveState(0x100);

struct Playback {
    Playback(std::size_t limitFrames, std::size_t historyFrames)
        : ring(limitFrames, historyFrames) {}

    RingBuffer ring;
    std::atomic<ActiveState> state{ActiveState::Stopped};
    std::atomic<bool> endOfData{false};
    std::atomic<float> volume{1.0f};
    std::atomic<float> pan{0.0f};

    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    bool gainsSet = false;
};

} // namespace audio
