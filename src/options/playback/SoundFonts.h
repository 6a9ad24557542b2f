#pragma once
// Where the MIDI SoundFonts come from: the "*.sf2" files of "Plugins" under
// the program's folder first (their places in the list are what config.ini
// stores), then those of velmora/Plugins under each XDG data folder, then the
// system's own (sounds/sf2 under each XDG data folder, where Debian's
// SoundFont packages install). No subfolders are searched. Every file of
// Plugins is listed; a file of the other folders that is already listed
// (the same folder twice, a link to a listed file) is left out.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::options::playback {

struct SoundFontFile {
    std::string name;           // the file name, as the list shows it
    std::filesystem::path path; // where it is
};

// The folders of $XDG_DATA_DIRS (value may be null or empty: the standard's
// default "/usr/local/share:/usr/share"); relative entries are ignored.
std::vector<std::filesystem::path> xdgDataDirs(const char* value);

std::vector<SoundFontFile> findSoundFonts(const std::filesystem::path& appDir,
                                          const std::vector<std::filesystem::path>& dataDirs);

} // namespace velmora::options::playback
