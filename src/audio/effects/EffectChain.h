#pragma once
// The effects of one channel, applied in priority order: highest priority
// first, equal priorities in the order they were added. Adding an effect of a
// type already present gives a second, independent effect.
//
// Not thread-safe by itself: the owning channel's mutex guards it (see
// Effect.h). Handles are chosen by the caller (the engine's handle table);
// each must be unique within the chain.

#include "audio/effects/Effect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace audio::effects {

class EffectChain {
public:
    // Adds a new effect of `type` with its default settings. False (nothing
    // added) for an unknown type or a handle already in the chain.
    bool add(std::uint32_t handle, EffectType type, int priority);
    // Adds an effect made elsewhere; false for a handle already in the chain.
    bool add(std::uint32_t handle, std::unique_ptr<Effect> effect, int priority);
    bool remove(std::uint32_t handle);
    void clear() { entries_.clear(); }

    Effect* find(std::uint32_t handle) const;
    bool setParameters(std::uint32_t handle, const Parameters& params);
    bool getParameters(std::uint32_t handle, Parameters& params) const;

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

    void process(float* samples, std::size_t frames, std::uint32_t channels, std::uint32_t rate);
    void reset();

private:
    struct Entry {
        std::uint32_t handle;
        int priority;
        std::unique_ptr<Effect> effect;
    };
    std::vector<Entry> entries_;
};

} // namespace audio::effects
