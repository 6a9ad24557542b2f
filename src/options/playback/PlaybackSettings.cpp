/*
 * Turns raw bar positions, list entries and rates into values within their limits, label texts and
 * decoder flags. The module functions all read one table row per setting, through the same clamped
 * index, so a flag and its label cannot drift apart. The rate functions search or index
 * kOutputRates and keep no state.
 */
#include "options/playback/PlaybackSettings.h"

#include "audio/Flags.h"

#include <algorithm>

namespace velmora::options::playback {

using audio::ChannelFlags;

// Only the range is enforced: 100 becomes 150 and 6000 becomes 5000, but 400 stays 400 although it
// is no multiple of the step.
int clampBufferMs(int ms) {
    return std::clamp(ms, kBufferMinMs, kBufferMaxMs);
}

std::string bufferLabel(int ms) {
    return "* Buffer Lenght: " + std::to_string(ms) + " ms";
}

int clampFadeMs(int ms) {
    return std::clamp(ms, kFadeMinMs, kFadeMaxMs);
}

std::string fadingLabel(int ms) {
    return "Fading Time:" + std::to_string(ms) + " ms";
}

namespace {

// One bar's flags and labels, both indexed by position, so the two arrays must keep the same
// order.
struct ModuleRow {
    ChannelFlags flags[kModulePositions];
    const char* labels[kModulePositions];
};

const ModuleRow& moduleRow(ModuleSetting setting) {
    static const ModuleRow playback{
        {ChannelFlags{}, ChannelFlags::MusicPt1Mod, ChannelFlags::MusicFt2Mod},
        {"* Playback Mode: Normal", "* Playback Mode: PT1", "* Playback Mode: FT2"}};
    static const ModuleRow surround{
        {ChannelFlags{}, ChannelFlags::MusicSurround, ChannelFlags::MusicSurround2},
        {"* Surround Mode:Off", "* Surround Mode:1", "* Surround Mode:2"}};
    static const ModuleRow ramping{
        {ChannelFlags{}, ChannelFlags::MusicRamp, ChannelFlags::MusicRamps},
        {"* Ramping: Off", "* Ramping: Normal", "* Ramping: Sensitive"}};
    switch (setting) {
    case ModuleSetting::PlaybackMode:
        return playback;
    case ModuleSetting::SurroundMode:
        return surround;
    case ModuleSetting::Ramping:
        break;
    }
    return ramping;
}

// Clamped while still signed: -1 gives 0 and 7 gives 2, whereas a negative value converted first
// would become a huge index.
std::size_t positionIndex(int position) {
    return std::size_t(std::clamp(position, 0, kModulePositions - 1));
}

} // namespace

ChannelFlags moduleFlag(ModuleSetting setting, int position) {
    return moduleRow(setting).flags[positionIndex(position)];
}

std::string moduleLabel(ModuleSetting setting, int position) {
    return moduleRow(setting).labels[positionIndex(position)];
}

// Positions 1, 0 and 2 give MusicPt1Mod combined with MusicRamps; the surround bar at 0 adds no
// flag.
ChannelFlags moduleFlags(int playbackMode, int surroundMode, int ramping) {
    return moduleFlag(ModuleSetting::PlaybackMode, playbackMode) |
           moduleFlag(ModuleSetting::SurroundMode, surroundMode) |
           moduleFlag(ModuleSetting::Ramping, ramping);
}

std::optional<std::uint32_t> rateOfEntry(int entry) {
    if (entry < 0 || entry >= int(kOutputRates.size())) return std::nullopt;
    return kOutputRates[std::size_t(entry)];
}

int entryOfRate(std::uint32_t hz) {
    const auto at = std::find(kOutputRates.begin(), kOutputRates.end(), hz);
    return at == kOutputRates.end() ? -1 : int(at - kOutputRates.begin());
}

std::string rateText(std::uint32_t hz) {
    return std::to_string(hz) + " Hz";
}

// An entry outside the list gives nullopt, which equals no rate, so it falls through to the
// search. With 44100 running, a stored 2 (48000) is shown as 3.
int shownRateEntry(int storedEntry, std::uint32_t runningHz) {
    if (rateOfEntry(storedEntry) == runningHz) return storedEntry;
    return entryOfRate(runningHz);
}

} // namespace velmora::options::playback
