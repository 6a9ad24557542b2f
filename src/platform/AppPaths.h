#pragma once
// Where the program keeps its files (appDir): the executable's own folder when
// it is writable (the portable layout: config.ini, Playlist.vpl, eqpreset.ini,
// Skins, Plugins, VisPlugins beside the program), otherwise
// $XDG_CONFIG_HOME/velmora (default ~/.config/velmora), created on demand.

#include <filesystem>
#include <vector>

namespace velmora::platform {

// Folder of the running executable (from /proc/self/exe).
std::filesystem::path executableFolder();

// appDir for an executable folder, as a path ending in a separator.
std::filesystem::path resolveAppDir(const std::filesystem::path& exeFolder);

// Folders searched for a named data folder ("Skins", "Plugins", "VisPlugins"):
// appDir first, then each $XDG_DATA_DIRS entry + "/velmora".
std::vector<std::filesystem::path> dataFolders(const std::filesystem::path& appDir,
                                               const char* name);

} // namespace velmora::platform
