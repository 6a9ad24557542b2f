/*
 * Keeps a falling peak for each side: a held 2000 drops to 500, and a new level of 800 lifts it to
 * 800.
 */
#include "equalizer/LevelHold.h"

#include "audio/EngineTypes.h"

#include <algorithm>

namespace velmora::equalizer {

void LevelHold::update(std::uint32_t level) {
    if (level == audio::kBadData) level = 0;
    const int newLeft = int(level & 0xFFFFu), newRight = int(level >> 16);
    left_ = std::max(std::max(left_ - kDecayPerTick, 0), newLeft);
    right_ = std::max(std::max(right_ - kDecayPerTick, 0), newRight);
}

} // namespace velmora::equalizer
