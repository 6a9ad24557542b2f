#pragma once
// Where DSP plug-ins (LADSPA libraries, "*.so") are found: the program's own
// "Plugins" folder first, so the entries a user picked keep their place in
// the list, then the system's LADSPA folders.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::options {

// The folders searched, in order: appDir/Plugins, then the folders of
// `ladspaPath` (colon-separated, as LADSPA_PATH) or, when it is empty or
// null, /usr/local/lib/ladspa and /usr/lib/ladspa. A folder named twice is
// searched once.
std::vector<std::filesystem::path> pluginFolders(const std::filesystem::path& appDir,
                                                 const char* ladspaPath);

// The files ending in `suffix` under `folder`, depth first: a folder's files
// (in the order the file system lists them) before its subfolders. Folders
// reached through a symbolic link are not entered (a link loop would never
// end); a missing or unreadable folder gives nothing.
std::vector<std::filesystem::path> findPluginFiles(const std::filesystem::path& folder,
                                                   const std::string& suffix = ".so");

// Every plug-in file of every folder, in folder order.
std::vector<std::filesystem::path> findPlugins(const std::vector<std::filesystem::path>& folders);

} // namespace velmora::options
