#include "playlist/PlayOrder.h"

#include <algorithm>
#include <cmath>

namespace velmora::playlist {

std::optional<int> nextIndex(int current, int count) {
    if (count < 2) return std::nullopt;
    if (current + 1 >= count) return 0;
    return current + 1;
}

std::optional<int> previousIndex(int current, int count) {
    if (count < 2) return std::nullopt;
    if (current == 0 || current >= count) return count - 1;
    return current - 1;
}

std::optional<int> randomIndex(int count, std::mt19937& rng) {
    if (count < 1) return std::nullopt;
    std::uniform_int_distribution<int> pick(0, count - 1);
    return pick(rng);
}

std::optional<float> fadeVolume(long long lengthMs, long long positionMs, int fadingTimeMs) {
    const long long remaining = lengthMs - positionMs;
    if (fadingTimeMs == 0 || remaining >= fadingTimeMs) return std::nullopt;
    float v = float(remaining) / float(fadingTimeMs + 1) * 100.0f;
    v = std::clamp(v, 0.0f, 100.0f);
    return std::nearbyint(v) / 100.0f; // halves to even
}

EndAction endOfTrackAction(const TrackState& track, const OrderSettings& order) {
    if (track.channelActive) return EndAction::None;
    if (track.fallbackPositionSec < track.fallbackDurationMs / 1000) return EndAction::None;
    if (order.repeat)
        return track.usingFallback ? EndAction::ReplayCurrent : EndAction::RestartChannel;
    if (order.random) return EndAction::PlayRandom;
    if (order.reversed) return EndAction::PlayPrevious;
    return EndAction::PlayNext;
}

} // namespace velmora::playlist
