/*
 * Finds the folder the program writes its files to and the folders it searches for named data. The
 * executable's folder, once found, is meant to go through resolveAppDir, whose result heads the
 * search list built by dataFolders. Nothing is cached, so each call reads the environment or file
 * system again.
 */
#include "platform/AppPaths.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace velmora::platform {
namespace {

std::filesystem::path withSeparator(std::filesystem::path p) {
    std::string s = p.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

std::filesystem::path configHome() {
    // A relative value is passed over, as the base-directory rules ask.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return x;
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".config";
    }
    return "/tmp";
}

} // namespace

std::filesystem::path executableFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

std::filesystem::path resolveAppDir(const std::filesystem::path& exeFolder) {
    // Creating files in a folder takes both write and search permission.
    if (!exeFolder.empty() && ::access(exeFolder.c_str(), W_OK | X_OK) == 0)
        return withSeparator(exeFolder);
    const auto folder = configHome() / "velmora";
    std::error_code ec;
    // An error here is dropped: the path is returned even if the folder could not be made.
    std::filesystem::create_directories(folder, ec);
    return withSeparator(folder);
}

std::vector<std::filesystem::path> dataFolders(const std::filesystem::path& appDir,
                                               const char* name) {
    std::vector<std::filesystem::path> out{appDir / name};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t colon = list.find(':', start);
        const std::string dir =
            list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Empty entries are skipped: "/a::/b" adds two folders.
        if (!dir.empty()) out.push_back(std::filesystem::path(dir) / "velmora" / name);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return out;
}

} // namespace velmora::platform
