#pragma once
// The playback settings of the options window's "Miscellaneous" tab, as
// plain rules: the limits of the buffer and fade bars and their label texts,
// the tracker-module modes (bar position -> decoder flag and label), and the
// output-rate list with the entry that is shown for the rate the output runs at.

#include "audio/EngineTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace velmora::options::playback {

// The playback buffer, in milliseconds.
inline constexpr int kBufferMinMs = 150;
inline constexpr int kBufferMaxMs = 5000;
inline constexpr int kBufferStepMs = 150;
inline constexpr int kBufferDefaultMs = 500;
int clampBufferMs(int ms);
std::string bufferLabel(int ms); // "* Buffer Lenght: 500 ms"

// The fade-out at the end of a track, in milliseconds (0 = none).
inline constexpr int kFadeMinMs = 0;
inline constexpr int kFadeMaxMs = 5000;
inline constexpr int kFadeStepMs = 100;
int clampFadeMs(int ms);
std::string fadingLabel(int ms); // "Fading Time:0 ms"

// The three tracker-module bars, each with positions 0 to 2.
enum class ModuleSetting { PlaybackMode, SurroundMode, Ramping };
inline constexpr int kModulePositions = 3;
// Position outside 0..2 counts as the nearest end.
audio::ChannelFlags moduleFlag(ModuleSetting setting, int position);
std::string moduleLabel(ModuleSetting setting, int position);
// The flags a module is opened with for the three bars' positions.
audio::ChannelFlags moduleFlags(int playbackMode, int surroundMode, int ramping);

// The output-rate list, entry 0 first.
inline constexpr std::array<std::uint32_t, 6> kOutputRates{192000, 96000, 48000,
                                                           44100,  22050, 11025};
std::optional<std::uint32_t> rateOfEntry(int entry);
int entryOfRate(std::uint32_t hz);      // -1 when the rate is not in the list
std::string rateText(std::uint32_t hz); // "44100 Hz"
// The entry the list shows at start: the stored entry when its rate is the
// one the output runs at; otherwise the entry of the running rate (-1, none
// selected, when that rate is not in the list). So the list never claims a
// rate that is not playing.
int shownRateEntry(int storedEntry, std::uint32_t runningHz);

} // namespace velmora::options::playback
