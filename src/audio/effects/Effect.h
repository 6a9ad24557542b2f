#pragma once
// A sound effect on interleaved float frames (full scale = 1.0).
//
// Threads: an effect is used by one thread at a time. The engine calls
// process() on its update thread and setParameters()/getParameters() from a
// caller's thread, always under the mutex of the channel that owns the
// effect. New settings are only taken as targets: process() moves towards
// them smoothly (parameter smoothing or a short crossfade), so a change while
// the channel plays never clicks. process() does not allocate except when the
// channel count or rate changes.

#include "audio/effects/Parameters.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace audio::effects {

class Effect {
public:
    virtual ~Effect() = default;

    virtual EffectType type() const = 0;

    // Processes `frames` frames of `channels` interleaved floats in place.
    virtual void process(float* samples, std::size_t frames, std::uint32_t channels,
                         std::uint32_t rate) = 0;

    // The channel was seeked or restarted: forget the sound before it (delay
    // lines, filter states, envelopes). Settings stay and apply at once.
    virtual void reset() = 0;

    // False when the settings are of another effect's type or out of range;
    // the effect keeps its old settings then.
    virtual bool setParameters(const Parameters& params) = 0;
    // Fills `params` (which must hold this effect's type; for the equalizer
    // its lBand chooses the band). False for another type or an unknown band.
    virtual bool getParameters(Parameters& params) const = 0;
};

// A new effect of the given type with its default settings, or nullptr for
// a type that does not exist.
std::unique_ptr<Effect> createEffect(EffectType type);

} // namespace audio::effects
