/*
 * Maps an effect type to a new object of its class, and an unknown type to a null pointer that
 * EffectChain::add() turns into a refusal.
 */
#include "audio/effects/Effect.h"

#include "audio/effects/Effects.h"

namespace audio::effects {

std::unique_ptr<Effect> createEffect(EffectType type) {
    switch (type) {
    case EffectType::PeakEq:
        return std::make_unique<PeakEq>();
    case EffectType::Compressor:
        return std::make_unique<Compressor>();
    case EffectType::Reverb:
        return std::make_unique<Reverb>();
    case EffectType::Damp:
        return std::make_unique<Damp>();
    default:
        return nullptr;
    }
}

} // namespace audio::effects
