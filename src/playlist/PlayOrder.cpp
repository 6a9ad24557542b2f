/*
 * Turns a track's state and the order settings into one action, then applies it to the list and
 * the player. The upper functions work on plain arguments; playNext, playPrevious and
 * endOfTrackTick feed them live values and store the chosen row in CurrentSong before playItem
 * runs. A nullopt from a helper means that the step is skipped.
 */
#include "playlist/PlayOrder.h"

#include "playlist/Playlist.h"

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
    // With fadingTimeMs 5000 and 2500 ms left this gives 2500 / 5001 * 100 = 49.99, which is
    // rounded to 50 and returned as 0.5. A position past the end makes remaining negative, and the
    // clamp turns that into 0.
    float v = float(remaining) / float(fadingTimeMs + 1) * 100.0f;
    v = std::clamp(v, 0.0f, 100.0f);
    return std::nearbyint(v) / 100.0f; // halves to even
}

EndAction endOfTrackAction(const TrackState& track, const OrderSettings& order) {
    if (track.channelActive) return EndAction::None;
    // Whole seconds are compared: 185900 ms counts as 185, so position 185 is the end. With
    // duration 0 and position 0 the test lets the call through, and channelActive alone decides.
    if (track.fallbackPositionSec < track.fallbackDurationMs / 1000) return EndAction::None;
    // Repeat wins over random, and random over reversed.
    if (order.repeat)
        return track.usingFallback ? EndAction::ReplayCurrent : EndAction::RestartChannel;
    if (order.random) return EndAction::PlayRandom;
    if (order.reversed) return EndAction::PlayPrevious;
    return EndAction::PlayNext;
}

void playNext(Playlist& list, PlaybackPort& port) {
    const auto next = nextIndex(list.CurrentSong, list.count());
    if (!next) return;
    // Set before setItemIndex, which can run the change listener, so that the listener sees the
    // new song.
    list.CurrentSong = *next;
    list.setItemIndex(*next);
    port.playItem(*next);
}

void playPrevious(Playlist& list, PlaybackPort& port) {
    const auto previous = previousIndex(list.CurrentSong, list.count());
    if (!previous) return;
    list.CurrentSong = *previous;
    list.setItemIndex(*previous);
    port.playItem(*previous);
}

void endOfTrackTick(Playlist& list, PlaybackPort& port, bool randomPlay, bool reversedPlay,
                    std::mt19937& rng) {
    if (const auto volume = fadeVolume(port.GetLengthMs(), port.GetPositionMs(), list.FadingTime))
        port.setChannelVolume(*volume);
    switch (endOfTrackAction(port.trackState(), {port.repeatMode(), randomPlay, reversedPlay})) {
    case EndAction::None:
        break;
    case EndAction::RestartChannel:
        port.restartChannel();
        break;
    case EndAction::ReplayCurrent:
        port.playItem(list.CurrentSong);
        break;
    case EndAction::PlayRandom:
        if (const auto r = randomIndex(list.count(), rng)) {
            list.CurrentSong = *r;
            port.playItem(*r);
        }
        break;
    case EndAction::PlayPrevious:
        playPrevious(list, port);
        break;
    case EndAction::PlayNext:
        playNext(list, port);
        break;
    }
}

} // namespace velmora::playlist
