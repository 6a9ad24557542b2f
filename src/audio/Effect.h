#pragma once
// Where effects and DSP plug in: a per-channel chain run on the update thread
// (or on the reading thread of a decoding channel) under the channel's mutex,
// over interleaved float frames at the channel's own rate, before the sound is
// resampled into the playback ring. Effects run in priority order, highest
// first; equal priorities in the order they were added.

#include "audio/Bass.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace audio {

class Effect {
public:
    virtual ~Effect() = default;
    // Processes `frames` frames of `channels` interleaved floats in place.
    virtual void process(float* samples, std::size_t frames, std::uint32_t channels,
                         std::uint32_t rate) = 0;
    // The channel was seeked or restarted: forget the sound before it.
    virtual void reset() {}
};

class EffectChain {
public:
    struct Entry {
        Handle handle;
        int priority;
        std::unique_ptr<Effect> effect;
    };

    void add(Handle handle, int priority, std::unique_ptr<Effect> effect);
    bool remove(Handle handle);
    Effect* find(Handle handle) const;
    bool empty() const { return entries_.empty(); }
    void process(float* samples, std::size_t frames, std::uint32_t channels, std::uint32_t rate);
    void reset();

private:
    std::vector<Entry> entries_;
};

} // namespace audio
