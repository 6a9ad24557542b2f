#include "audio/effects/Effect.h"

#include "audio/effects/Effects.h"

namespace audio::effects {

std::unique_ptr<Effect> createEffect(std::uint32_t type) {
    switch (type) {
    case FX_BFX_PEAKEQ:
        return std::make_unique<PeakEq>();
    case FX_DX8_COMPRESSOR:
        return std::make_unique<Compressor>();
    case FX_DX8_REVERB:
        return std::make_unique<Reverb>();
    case FX_BFX_DAMP:
        return std::make_unique<Damp>();
    default:
        return nullptr;
    }
}

} // namespace audio::effects
