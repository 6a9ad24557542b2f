/*
 * Keeps the effects of a channel in one list sorted by falling priority and runs the sound through
 * them in place, so each effect works on what the one before it left. The order is settled when an
 * effect is added, which lets process() simply walk the list. Handles are found by linear search.
 */
#include "audio/effects/EffectChain.h"

#include <algorithm>

namespace audio::effects {

bool EffectChain::add(std::uint32_t handle, EffectType type, int priority) {
    std::unique_ptr<Effect> effect = createEffect(type);
    if (!effect) return false;
    return add(handle, std::move(effect), priority);
}

bool EffectChain::add(std::uint32_t handle, std::unique_ptr<Effect> effect, int priority) {
    if (!effect || find(handle)) return false;
    // Stops at the first strictly lower priority, so equals stay in front: a new 5 in a list of 9,
    // 5, 1 goes just before the 1.
    auto at = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.priority < priority; });
    entries_.insert(at, Entry{handle, priority, std::move(effect)});
    return true;
}

bool EffectChain::remove(std::uint32_t handle) {
    auto at = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.handle == handle; });
    if (at == entries_.end()) return false;
    entries_.erase(at);
    return true;
}

Effect* EffectChain::find(std::uint32_t handle) const {
    for (const Entry& e : entries_)
        if (e.handle == handle) return e.effect.get();
    return nullptr;
}

bool EffectChain::setParameters(std::uint32_t handle, const Parameters& params) {
    Effect* effect = find(handle);
    return effect && effect->setParameters(params);
}

bool EffectChain::getParameters(std::uint32_t handle, Parameters& params) const {
    const Effect* effect = find(handle);
    return effect && effect->getParameters(params);
}

void EffectChain::process(float* samples, std::size_t frames, std::uint32_t channels,
                          std::uint32_t rate) {
    // The effects divide by the rate and the channel count, so zeros must stop here.
    if (frames == 0 || channels == 0 || rate == 0) return;
    for (Entry& e : entries_)
        e.effect->process(samples, frames, channels, rate);
}

void EffectChain::reset() {
    for (Entry& e : entries_)
        e.effect->reset();
}

} // namespace audio::effects
