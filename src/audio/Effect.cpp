/*
 * Keeps a channel's effects in one vector sorted by falling priority, so that process() and
 * reset() need only walk it from front to back. Each effect works in place on what the one before
 * it left in the buffer.
 */
#include "audio/Effect.h"

#include <algorithm>

namespace audio {

void EffectChain::add(Handle handle, int priority, std::unique_ptr<Effect> effect) {
    // Stops at the first strictly lower priority: a 5 added to 9, 5, 1 lands before the 1.
    auto at = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.priority < priority; });
    entries_.insert(at, Entry{handle, priority, std::move(effect)});
}

bool EffectChain::remove(Handle handle) {
    auto at = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.handle == handle; });
    if (at == entries_.end()) return false;
    entries_.erase(at);
    return true;
}

Effect* EffectChain::find(Handle handle) const {
    for (const Entry& e : entries_)
        if (e.handle == handle) return e.effect.get();
    return nullptr;
}

void EffectChain::process(float* samples, std::size_t frames, std::uint32_t channels,
                          std::uint32_t rate) {
    for (Entry& e : entries_)
        e.effect->process(samples, frames, channels, rate);
}

void EffectChain::reset() {
    for (Entry& e : entries_)
        e.effect->reset();
}

} // namespace audio
