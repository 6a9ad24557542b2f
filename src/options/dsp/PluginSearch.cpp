/*
 * Builds an ordered list of search folders without repeats, then walks each one for files with the
 * wanted suffix. findPlugins joins the results of findPluginFiles in folder order, so a file's
 * place depends first on its folder's place. File system errors come back as error codes, and an
 * entry or folder that fails is passed over.
 */
#include "options/dsp/PluginSearch.h"

#include <set>
#include <sstream>
#include <system_error>

namespace velmora::options {
namespace fs = std::filesystem;

std::vector<fs::path> pluginFolders(const fs::path& appDir, const char* ladspaPath) {
    std::vector<fs::path> candidates{appDir / "Plugins"};
    std::vector<fs::path> system;
    if (ladspaPath && *ladspaPath) {
        std::stringstream in{std::string(ladspaPath)};
        std::string item;
        while (std::getline(in, item, ':'))
            if (!item.empty()) system.emplace_back(item);
    }
    // A path made of separators alone, such as "::", yields no item, so the defaults apply then
    // too.
    if (system.empty()) system = {"/usr/local/lib/ladspa", "/usr/lib/ladspa"};
    candidates.insert(candidates.end(), system.begin(), system.end());

    std::vector<fs::path> folders;
    std::set<std::string> seen;
    for (const fs::path& folder : candidates) {
        std::error_code ec;
        std::string key =
            (ec ? folder : fs::weakly_canonical(folder, ec)).lexically_normal().string();
        // "/opt/fx/" and "/opt/fx" must give one key; the size test keeps the root "/" whole.
        while (key.size() > 1 && key.back() == '/')
            key.pop_back();
        if (seen.insert(key).second) folders.push_back(folder);
    }
    return folders;
}

std::vector<fs::path> findPluginFiles(const fs::path& folder, const std::string& suffix) {
    std::vector<fs::path> files, subfolders;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        std::error_code own;
        // symlink_status describes the link itself, so a link to a folder is not a directory here
        // and is not queued for the recursion.
        const fs::file_status self = it->symlink_status(own);
        if (own) continue;
        if (fs::is_directory(self)) {
            subfolders.push_back(path);
            continue;
        }
        const std::string name = path.filename().string();
        if (name.size() < suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // status follows the link, which drops a link named like a plug-in that leads to a folder.
        std::error_code target;
        if (!fs::is_directory(it->status(target))) files.push_back(path);
    }
    for (const fs::path& sub : subfolders) {
        std::vector<fs::path> inner = findPluginFiles(sub, suffix);
        files.insert(files.end(), inner.begin(), inner.end());
    }
    return files;
}

std::vector<fs::path> findPlugins(const std::vector<fs::path>& folders) {
    std::vector<fs::path> all;
    for (const fs::path& folder : folders) {
        std::vector<fs::path> files = findPluginFiles(folder);
        all.insert(all.end(), files.begin(), files.end());
    }
    return all;
}

} // namespace velmora::options
