#pragma once
// Which entry plays next, and the fade at the end of a track. Pure decisions
// on plain values, so the end-of-track timer, the main window's Next and
// Previous and the tests share one set of rules.

#include <optional>
#include <random>

namespace velmora::playlist {

// The index after current, wrapping to 0; an index at or past the end (rows
// removed since it was chosen) also wraps to 0. nullopt with fewer than 2 rows.
std::optional<int> nextIndex(int current, int count);
// The index before current, wrapping from 0 to the last row; an index past
// the end goes to the last row; -1 gives -2 (which plays nothing).
// nullopt with fewer than 2 rows.
std::optional<int> previousIndex(int current, int count);

// A uniform draw over every row, 0 .. count-1; nullopt with no rows.
std::optional<int> randomIndex(int count, std::mt19937& rng);

// The channel volume (0 .. 1, in steps of 0.01) for the last fadingTimeMs of
// a track, or nullopt when the volume is not to be touched (no fading, or
// more than fadingTimeMs left).
std::optional<float> fadeVolume(long long lengthMs, long long positionMs, int fadingTimeMs);

struct TrackState {
    bool channelActive = false;        // the channel is playing, stalled or paused
    long long fallbackPositionSec = 0; // the fallback player's seek bar position
    long long fallbackDurationMs = 0;  // and its duration (0 when not in use)
    bool usingFallback = false;        // the entry plays through the fallback player
};

struct OrderSettings {
    bool repeat = false;
    bool random = false;
    bool reversed = false;
};

enum class EndAction {
    None,           // the track has not ended
    RestartChannel, // repeat with an audio-library channel: restart it at full volume
    ReplayCurrent,  // repeat through the fallback player: play CurrentSong again
    PlayRandom,
    PlayPrevious,
    PlayNext,
};

// What the end-of-track timer does on this tick.
EndAction endOfTrackAction(const TrackState& track, const OrderSettings& order);

class Playlist;

// The player the playlist drives: the main window holds the playing channel.
// Called on the user-interface thread only.
class PlaybackPort {
public:
    virtual ~PlaybackPort() = default;
    virtual long long GetPositionMs() = 0; // of the playing channel, 0 when none
    virtual long long GetLengthMs() = 0;
    virtual TrackState trackState() = 0;
    virtual bool repeatMode() = 0;
    // The playing channel's volume attribute (0 .. 1).
    virtual void setChannelVolume(float volume) = 0;
    // Repeat: output volume from the main volume control, channel volume back
    // to 1, and the same channel restarted from its beginning.
    virtual void restartChannel() = 0;
    // Plays the row at index; nothing for a negative index.
    virtual void playItem(int index) = 0;
};

// The main window's Next and Previous: with two rows or more, CurrentSong
// moves on (wrapping), becomes the focused row and is played.
void playNext(Playlist& list, PlaybackPort& port);
void playPrevious(Playlist& list, PlaybackPort& port);

// One tick of the 150 ms end-of-track timer: the fade, then, once the track
// has ended, repeat, a random row (focus not moved), previous or next.
void endOfTrackTick(Playlist& list, PlaybackPort& port, bool randomPlay, bool reversedPlay,
                    std::mt19937& rng);

} // namespace velmora::playlist
