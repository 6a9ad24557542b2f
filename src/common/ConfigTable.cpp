/*
 * Keeps one constant table that gives each setting its section, name, type and default, and uses
 * it to move settings between a ProfileFile and typed values. On reading, ConfigReader looks up
 * the row, asks the file for the entry with the row's default as fallback, and clamps numbers to
 * configRange(). On writing, applyConfigValues() walks the same table and puts a ConfigValues set
 * into a ProfileFile, which writeConfigFile() loads beforehand and saves afterwards. A key is used
 * directly as an index into the table, so the rows and the ConfigKey enum have to stay in the same
 * order.
 */
#include "common/ConfigTable.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace velmora {
namespace {

using K = ConfigKey;
using T = ConfigType;
using D = ConfigDefault;
using W = PlacedWindow;

// The row helpers fill ConfigRow by position, so a change to the order of its fields has to be
// repeated in each helper and in the one row written out in full.
constexpr ConfigRow integerRow(K k, std::string_view s, std::string_view n, std::int32_t d) {
    return {k, s, n, T::Integer, D::Value, d, {}, W::None, true};
}
// The default goes into the integer slot as 1 or 0, because ConfigReader::boolean() reads through
// integer().
constexpr ConfigRow boolRow(K k, std::string_view s, std::string_view n, bool d) {
    return {k, s, n, T::Boolean, D::Value, d ? 1 : 0, {}, W::None, true};
}
constexpr ConfigRow textRow(K k, std::string_view s, std::string_view n, std::string_view d) {
    return {k, s, n, T::Text, D::Value, 0, d, W::None, true};
}
// Colours share the integer slot too: 0xFFFF00 is held as 16776960. A 0x00BBGGRR value has a zero
// top byte, so the cast to a signed type never turns it negative.
constexpr ConfigRow colourRow(K k, std::string_view s, std::string_view n, std::uint32_t d) {
    return {k, s, n, T::Colour, D::Value, std::int32_t(d), {}, W::None, true};
}
// The 0 is only a filler. The real default depends on the screen and is worked out by
// ConfigReader::defaultInteger() when the setting is read.
constexpr ConfigRow topRow(K k, std::string_view s, W w) {
    return {k, s, "Top", T::Integer, D::CentreTop, 0, {}, w, true};
}
constexpr ConfigRow leftRow(K k, std::string_view s, W w) {
    return {k, s, "Left", T::Integer, D::CentreLeft, 0, {}, w, true};
}

// Section and name are the literal words looked up in the file, so changing the spelling of one
// makes an existing entry go unfound and its default apply. The last row is spelled out because it
// alone has written set to false: it is read like the others but applyConfigValues() leaves it
// out.
constexpr std::array<ConfigRow, kConfigKeyCount> kTable = {{
    topRow(K::GeneralTop, "General", W::Main),
    leftRow(K::GeneralLeft, "General", W::Main),
    integerRow(K::GeneralWidth, "General", "Width", 400),
    integerRow(K::GeneralHeight, "General", "Height", 170),
    integerRow(K::GeneralSongBarMoves, "General", "SongBar Moves", 0),
    integerRow(K::GeneralTimeFormat, "General", "Time Format", 0),
    integerRow(K::GeneralSpectrumStyle, "General", "Spectrum Style", 2),
    integerRow(K::PlaybackBalance, "Playback", "Balance", 0),
    integerRow(K::PlaybackVolume, "Playback", "Volume", 82),
    boolRow(K::PlaybackRepeat, "Playback", "Repeat", false),
    integerRow(K::PlaybackTempo, "Playback", "Tempo", 0),
    integerRow(K::PlaybackSamplerate, "Playback", "Samplerate", 44100),
    integerRow(K::PlaybackPitch, "Playback", "Pitch", 0),
    boolRow(K::EqGenVisible, "EQGen", "Visible", false),
    textRow(K::EqGenOnOff, "EQGen", "OnOff", "On"),
    boolRow(K::EqGenAutoGain, "EQGen", "AutoGain", false),
    topRow(K::EqGenTop, "EQGen", W::Equalizer),
    leftRow(K::EqGenLeft, "EQGen", W::Equalizer),
    integerRow(K::EqGenWidth, "EQGen", "Width", 400),
    integerRow(K::EqGenHeight, "EQGen", "Height", 170),
    integerRow(K::EqBar1, "EQ", "Bar1", 0),
    integerRow(K::EqBar2, "EQ", "Bar2", 0),
    integerRow(K::EqBar3, "EQ", "Bar3", 0),
    integerRow(K::EqBar4, "EQ", "Bar4", 0),
    integerRow(K::EqBar5, "EQ", "Bar5", 0),
    integerRow(K::EqBar6, "EQ", "Bar6", 0),
    integerRow(K::EqBar7, "EQ", "Bar7", 0),
    integerRow(K::EqBar8, "EQ", "Bar8", 0),
    integerRow(K::EqBar9, "EQ", "Bar9", 0),
    integerRow(K::EqBar10, "EQ", "Bar10", 0),
    integerRow(K::EqBar11, "EQ", "Bar11", 20),
    colourRow(K::EqIndicatorColor, "EQ", "EqIndicatorColor", 0xFFFF00),
    boolRow(K::PlaylistVisible, "Playlist", "Visible", false),
    topRow(K::PlaylistTop, "Playlist", W::Playlist),
    leftRow(K::PlaylistLeft, "Playlist", W::Playlist),
    integerRow(K::PlaylistWidth, "Playlist", "Width", 400),
    integerRow(K::PlaylistHeight, "Playlist", "Height", 170),
    boolRow(K::PlaylistAddSubFolder, "Playlist", "Add SubFolder", true),
    boolRow(K::PlaylistRandom, "Playlist", "Random", false),
    boolRow(K::PlaylistReverse, "Playlist", "Reverse", false),
    boolRow(K::PlaylistCounter, "Playlist", "Counter", true),
    integerRow(K::PlaylistCurrentSong, "Playlist", "CurrentSong", 0),
    integerRow(K::PlaylistFormat, "Playlist", "Format", 1),
    boolRow(K::PlaylistShowSearchEngine, "Playlist", "ShowSearchEngine", false),
    boolRow(K::VisGenVisible, "VisGen", "Visible", false),
    topRow(K::VisGenTop, "VisGen", W::Visualizer),
    leftRow(K::VisGenLeft, "VisGen", W::Visualizer),
    integerRow(K::VisGenHeight, "VisGen", "Height", 170),
    integerRow(K::VisGenWidth, "VisGen", "Width", 400),
    textRow(K::OptionsLoadSkins, "Options", "LoadSkins", "WMP11 (internal)"),
    integerRow(K::OptionsHue, "Options", "Hue", 0),
    integerRow(K::OptionsSaturation, "Options", "Saturation", 0),
    colourRow(K::OptionsBackgroundColor, "Options", "BackgroundColor", 0),
    colourRow(K::OptionsSpectrumBarsColor, "Options", "SpectrumBarsColor", 0x808080),
    colourRow(K::OptionsSpectrumTopsColor, "Options", "SpectrumTopsColor", 0x00FFFF),
    colourRow(K::OptionsCircleColor, "Options", "CircleColor", 0xFFFF00),
    colourRow(K::OptionsOscilloscopeColor, "Options", "OscilloscopeColor", 0x0000FF),
    boolRow(K::OptionsSpectrumMode, "Options", "SpectrumMode", false),
    boolRow(K::OptionsCircleScopeMode, "Options", "CircleScopeMode", true),
    boolRow(K::OptionsOcilloScopeMode, "Options", "OcilloScopeMode", false),
    integerRow(K::OptionsBufferLenght, "Options", "BufferLenght", 500),
    integerRow(K::OptionsFrequency, "Options", "Frequency", 44100),
    integerRow(K::OptionsComboFrequency, "Options", "ComboFrequency", 2),
    integerRow(K::OptionsSurroundMode, "Options", "SurroundMode", 0),
    integerRow(K::OptionsPlaybMode, "Options", "PlaybMode", 0),
    integerRow(K::OptionsRampingMode, "Options", "RampingMode", 0),
    integerRow(K::OptionsFadingTime, "Options", "FadingTime", 0),
    integerRow(K::OptionsMidiFont, "Options", "MidiFont", 0),
    integerRow(K::OptionsIcon, "Options", "Icon", 0),
    integerRow(K::OptionsScreenRes, "Options", "ScreenRes", 3),
    integerRow(K::OptionsVisType, "Options", "VisType", 0),
    integerRow(K::OptionsPlgSelect, "Options", "PlgSelect", 0),
    integerRow(K::OptionsModSelect, "Options", "ModSelect", 0),
    integerRow(K::OptionsDspSelection, "Options", "DspSelection", 0),
    {K::EqGain, "EQ", "Gain", T::Integer, D::Value, 0, {}, W::None, false},
}};

// Swapping the Width and Height rows of "General", for example, would put key 3 at index 2 and
// stop the build, where otherwise each setting would silently be read and saved under the other's
// name.
constexpr bool tableInKeyOrder() {
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (std::size_t(kTable[i].key) != i) return false;
    return true;
}
static_assert(tableInKeyOrder(), "config rows must follow the ConfigKey order");

constexpr std::size_t writtenRows() {
    std::size_t n = 0;
    for (const auto& row : kTable)
        n += row.written ? 1 : 0;
    return n;
}
// Adding a row, or changing its written flag, means adjusting this count in the header as well.
static_assert(writtenRows() == kWrittenConfigKeyCount);

} // namespace

const std::array<ConfigRow, kConfigKeyCount>& configTable() {
    return kTable;
}

// The reference points into the constant table and stays valid for the whole run. A key outside
// the table makes at() throw std::out_of_range.
const ConfigRow& configRow(ConfigKey key) {
    return kTable.at(std::size_t(key));
}

// These sizes serve only to centre a window by default. They are separate from the Width and
// Height defaults in the table: the main window is centred as 402 by 166 but its default size is
// 400 by 170.
WindowSize designedSize(PlacedWindow window) {
    switch (window) {
    case PlacedWindow::Main:
        return {402, 166};
    case PlacedWindow::Equalizer:
        return {392, 166};
    case PlacedWindow::Playlist:
        return {400, 170};
    case PlacedWindow::Visualizer:
        return {400, 170};
    // Rows without a window come through here too, since defaultInteger() asks for the size before
    // it looks at the kind of default.
    case PlacedWindow::None:
        break;
    }
    return {0, 0};
}

// Halving each extent separately can differ by one from halving the difference: 1080 and 165 give
// 540 - 82 = 458, while (1080 - 165) / 2 is 457. A window larger than the screen gives a negative
// offset.
int centredOffset(int screenExtent, int windowExtent) {
    // C++ integer division truncates toward zero, as the halves are taken.
    return screenExtent / 2 - windowExtent / 2;
}

// The value is stored in whatever type it arrives; nothing here compares it with the type in the
// key's row.
void ConfigValues::set(ConfigKey key, ConfigValue value) {
    values_.at(std::size_t(key)) = std::move(value);
}

// A boolean counts as 1 or 0. Text is not parsed, so even "12" gives 0.
std::int32_t ConfigValues::integer(ConfigKey key) const {
    const ConfigValue& v = get(key);
    if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return 0;
}

bool ConfigValues::boolean(ConfigKey key) const {
    return integer(key) != 0;
}

// A value that is not text is formatted from integer(), so true becomes "1".
std::string ConfigValues::text(ConfigKey key) const {
    const ConfigValue& v = get(key);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return std::to_string(integer(key));
}

ConfigReader::ConfigReader(ProfileFile file, ScreenSize screen)
    : file_(std::move(file)), screen_(screen) {}

// A reader is returned even when load() reports a problem through error, so the caller has to
// check the message itself.
ConfigReader ConfigReader::open(const std::filesystem::path& path, ScreenSize screen,
                                std::string* error) {
    return ConfigReader(ProfileFile::load(path, error), screen);
}

// For the main window on a 1920 by 1080 screen the top is 540 - 83 = 457 and the left is 960 - 201
// = 759.
std::int32_t ConfigReader::defaultInteger(ConfigKey key) const {
    const ConfigRow& row = configRow(key);
    const WindowSize size = designedSize(row.window);
    switch (row.defaultKind) {
    case ConfigDefault::CentreTop:
        return centredOffset(screen_.height, size.height);
    case ConfigDefault::CentreLeft:
        return centredOffset(screen_.width, size.width);
    case ConfigDefault::Value:
        break;
    }
    return row.defaultInteger;
}

// Tells an entry that is present from one that is missing, which integer() and text() hide by
// returning the default.
bool ConfigReader::stored(ConfigKey key) const {
    const ConfigRow& row = configRow(key);
    return file_.value(row.section, row.name).has_value();
}

// The order of the tests matters, as the first match wins: type, then window position, then size,
// then single keys. Positions must allow negative numbers because a centred default can be
// negative.
ConfigRange configRange(ConfigKey key) {
    const ConfigRow& row = configRow(key);
    // The full range makes the clamp in integer() a no-op for colours and booleans.
    if (row.type != ConfigType::Integer) return {INT32_MIN, INT32_MAX};
    if (row.defaultKind != ConfigDefault::Value) return {-32768, 32767};
    // Matched by name, so one test covers the sizes of all four windows.
    if (row.name == "Width" || row.name == "Height") return {0, 32767};
    if (key == ConfigKey::PlaylistCurrentSong) return {-1, kConfigIntegerLimit}; // -1: no row
    return {-kConfigIntegerLimit, kConfigIntegerLimit};
}

// The clamp comes after the fallback, so a default is limited as well. A Width read as 40000
// becomes 32767. std::clamp needs a minimum that is not above the maximum, which any new range
// must respect.
std::int32_t ConfigReader::integer(ConfigKey key) const {
    const ConfigRow& row = configRow(key);
    const std::int32_t stored = file_.readInteger(row.section, row.name, defaultInteger(key));
    const ConfigRange range = configRange(key);
    return std::clamp(stored, range.minimum, range.maximum);
}

bool ConfigReader::boolean(ConfigKey key) const {
    return integer(key) != 0;
}

std::string ConfigReader::text(ConfigKey key) const {
    const ConfigRow& row = configRow(key);
    return file_.readString(row.section, row.name, row.defaultText);
}

// The row's type decides which alternative the result holds; colours travel as plain integers.
ConfigValue ConfigReader::value(ConfigKey key) const {
    switch (configRow(key).type) {
    case ConfigType::Boolean:
        return boolean(key);
    case ConfigType::Text:
        return text(key);
    case ConfigType::Integer:
    case ConfigType::Colour:
        break;
    }
    return integer(key);
}

// Includes the row that is not written, so the result has a value for each key that
// applyConfigValues() requires.
ConfigValues ConfigReader::readAll() const {
    ConfigValues values;
    for (const ConfigRow& row : configTable())
        values.set(row.key, value(row.key));
    return values;
}

// A missing value throws midway, when earlier rows are already in the ProfileFile object. In
// writeConfigFile() that happens before save() is reached.
void applyConfigValues(ProfileFile& file, const ConfigValues& values) {
    for (const ConfigRow& row : configTable()) {
        if (!row.written) continue;
        if (!values.has(row.key))
            throw std::logic_error("config key without a value: " + std::string(row.name));
        switch (row.type) {
        case ConfigType::Boolean:
            file.writeBool(row.section, row.name, values.boolean(row.key));
            break;
        case ConfigType::Text:
            file.writeString(row.section, row.name, values.text(row.key));
            break;
        case ConfigType::Integer:
        case ConfigType::Colour:
            file.writeInteger(row.section, row.name, values.integer(row.key));
            break;
        }
    }
}

bool writeConfigFile(const std::filesystem::path& path, const ConfigValues& values,
                     std::string* error) {
    // Kept apart from the caller's error, which may be null or still hold an older message that
    // would look like a failed load.
    std::string unreadable;
    ProfileFile file = ProfileFile::load(path, &unreadable);
    // Stopping here keeps save() from replacing a file whose present content could not be read.
    if (!unreadable.empty()) {
        if (error) *error = unreadable + " (the settings were not saved)";
        return false;
    }
    applyConfigValues(file, values);
    return file.save(path, error);
}

} // namespace velmora
