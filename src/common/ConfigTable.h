#pragma once
// Every key of config.ini in one place: section, name, type and default, in
// the order the close query writes them. Windows read their keys through
// ConfigReader at creation and hand their values back in a ConfigValues at
// exit; writeConfigFile() writes them in table order.

#include "common/Colour.h"
#include "common/ProfileFile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace velmora {

enum class ConfigKey : int {
    GeneralTop,
    GeneralLeft,
    GeneralWidth,
    GeneralHeight,
    GeneralSongBarMoves,
    GeneralTimeFormat,
    GeneralSpectrumStyle,
    PlaybackBalance,
    PlaybackVolume,
    PlaybackRepeat,
    PlaybackTempo,
    PlaybackSamplerate,
    PlaybackPitch,
    EqGenVisible,
    EqGenOnOff,
    EqGenAutoGain,
    EqGenTop,
    EqGenLeft,
    EqGenWidth,
    EqGenHeight,
    EqBar1,
    EqBar2,
    EqBar3,
    EqBar4,
    EqBar5,
    EqBar6,
    EqBar7,
    EqBar8,
    EqBar9,
    EqBar10,
    EqBar11,
    EqIndicatorColor,
    PlaylistVisible,
    PlaylistTop,
    PlaylistLeft,
    PlaylistWidth,
    PlaylistHeight,
    PlaylistAddSubFolder,
    PlaylistRandom,
    PlaylistReverse,
    PlaylistCounter,
    PlaylistCurrentSong,
    PlaylistFormat,
    PlaylistShowSearchEngine,
    VisGenVisible,
    VisGenTop,
    VisGenLeft,
    VisGenHeight,
    VisGenWidth,
    OptionsLoadSkins,
    OptionsHue,
    OptionsSaturation,
    OptionsBackgroundColor,
    OptionsSpectrumBarsColor,
    OptionsSpectrumTopsColor,
    OptionsCircleColor,
    OptionsOscilloscopeColor,
    OptionsSpectrumMode,
    OptionsCircleScopeMode,
    OptionsOcilloScopeMode,
    OptionsBufferLenght,
    OptionsFrequency,
    OptionsComboFrequency,
    OptionsSurroundMode,
    OptionsPlaybMode,
    OptionsRampingMode,
    OptionsFadingTime,
    OptionsMidiFont,
    OptionsIcon,
    OptionsScreenRes,
    OptionsVisType,
    OptionsPlgSelect,
    OptionsModSelect,
    OptionsDspSelection,
    EqGain, // read, never written
    Count
};

constexpr std::size_t kConfigKeyCount = std::size_t(ConfigKey::Count);
constexpr std::size_t kWrittenConfigKeyCount = 74;

enum class ConfigType { Integer, Boolean, Text, Colour };

// Top and Left of the four windows that keep a place default to centring the
// window on the screen; every other default is a plain value.
enum class ConfigDefault { Value, CentreTop, CentreLeft };

// The windows whose places are stored, with the size each has before its
// stored size is applied (the centring default is taken from it).
enum class PlacedWindow { Main, Equalizer, Playlist, Visualizer, None };

struct ConfigRow {
    ConfigKey key;
    std::string_view section;
    std::string_view name;
    ConfigType type;
    ConfigDefault defaultKind;
    std::int32_t defaultInteger; // integers, Booleans (0/1) and colours
    std::string_view defaultText;
    PlacedWindow window; // for CentreTop / CentreLeft
    bool written;
};

const std::array<ConfigRow, kConfigKeyCount>& configTable();
const ConfigRow& configRow(ConfigKey key);

struct ScreenSize {
    int width = 0;
    int height = 0;
};
struct WindowSize {
    int width = 0;
    int height = 0;
};
// Size of each placed window before its stored size is applied.
WindowSize designedSize(PlacedWindow window);

// Half the screen minus half the window, each half taken toward zero.
int centredOffset(int screenExtent, int windowExtent);

using ConfigValue = std::variant<std::int32_t, bool, std::string>;

// One value per key; a Colour is held as its integer.
class ConfigValues {
public:
    void set(ConfigKey key, ConfigValue value);
    void setInteger(ConfigKey key, std::int32_t v) { set(key, v); }
    void setBool(ConfigKey key, bool v) { set(key, v); }
    void setText(ConfigKey key, std::string v) { set(key, std::move(v)); }
    void setColour(ConfigKey key, ColourValue v) { set(key, std::int32_t(v)); }
    bool has(ConfigKey key) const { return values_[std::size_t(key)].has_value(); }
    const ConfigValue& get(ConfigKey key) const { return *values_[std::size_t(key)]; }
    std::int32_t integer(ConfigKey key) const;
    bool boolean(ConfigKey key) const;
    std::string text(ConfigKey key) const;
    // The same keys hold the same values (what the background save compares).
    bool operator==(const ConfigValues&) const = default;

private:
    std::array<std::optional<ConfigValue>, kConfigKeyCount> values_{};
};

// What an integer key may hold once read. A file edited by hand (or written
// by something else) may hold any number: a stored value outside its key's
// range is read as the nearest end of it. A window's place is held to what
// an X11 display can address (-32768..32767, sizes 0..32767), the current
// row to -1 (none) .. 2^30, every other integer to +-2^30, so that the sum or
// difference of two values read never overflows. Colours and Booleans are
// read as they are (any 32-bit pattern is a colour).
inline constexpr std::int32_t kConfigIntegerLimit = 1 << 30;
struct ConfigRange {
    std::int32_t minimum;
    std::int32_t maximum;
};
ConfigRange configRange(ConfigKey key);

// Reads keys of one config.ini with the table's defaults. The file is read
// once, when the reader is made; a missing file gives all defaults.
class ConfigReader {
public:
    ConfigReader(ProfileFile file, ScreenSize screen);
    // A file that is there but cannot be read gives the defaults and its
    // reason in *error (a missing file is the first start, no error).
    static ConfigReader open(const std::filesystem::path& path, ScreenSize screen,
                             std::string* error = nullptr);

    std::int32_t integer(ConfigKey key) const;
    bool boolean(ConfigKey key) const;
    std::string text(ConfigKey key) const;
    ColourValue colour(ConfigKey key) const { return ColourValue(integer(key)); }
    ConfigValue value(ConfigKey key) const; // by the key's type
    std::int32_t defaultInteger(ConfigKey key) const;
    // True when the file holds the key (false: reading it gives its default).
    bool stored(ConfigKey key) const;

    // Every key, as the program would read it.
    ConfigValues readAll() const;

private:
    ProfileFile file_;
    ScreenSize screen_;
};

// Writes the 74 written keys in table order into the file (other content of
// an existing file is kept), as one atomic replacement. Every written key must
// be present in values. False and *error on failure; the old file then stays.
// A file that is there but cannot be read is not replaced (its other content
// would be lost): that is a failure too.
bool writeConfigFile(const std::filesystem::path& path, const ConfigValues& values,
                     std::string* error = nullptr);

// Applies the 74 keys to a profile in table order (what writeConfigFile saves).
void applyConfigValues(ProfileFile& file, const ConfigValues& values);

} // namespace velmora
