#include "playlist/FolderScan.h"

#include "playlist/Extensions.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFiles.h"

#include <array>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace velmora::playlist {
namespace {

struct Walker {
    bool recurse;
    int only; // index in PlayableExtensions, or -1 for all
    const ScanProgress& progress;
    std::array<std::vector<std::string>, PlayableExtensions.size()> buckets;
    std::set<std::pair<dev_t, ino_t>> visited;
    std::size_t seen = 0;
    bool stopped = false;

    void walk(const std::string& folder) {
        if (stopped) return;
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
        if (!visited.insert({st.st_dev, st.st_ino}).second) return;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return;
        std::vector<std::string> subfolders;
        while (dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            if (progress && ++seen % 256 == 0 && !progress()) {
                stopped = true;
                break;
            }
            std::string path = folder + e->d_name;
            bool isDir = e->d_type == DT_DIR;
            bool isFile = e->d_type == DT_REG;
            if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
                struct stat target {};
                if (::stat(path.c_str(), &target) != 0) continue;
                isDir = S_ISDIR(target.st_mode);
                isFile = S_ISREG(target.st_mode);
            }
            if (isDir) {
                if (recurse) subfolders.push_back(path + '/');
                continue;
            }
            if (!isFile) continue; // devices, pipes and sockets are no music
            const int index = playableIndex(lowerExtension(e->d_name));
            if (index < 0 || (only >= 0 && index != only)) continue;
            buckets[std::size_t(index)].push_back(std::move(path));
        }
        ::closedir(dir);
        for (const std::string& sub : subfolders)
            walk(sub);
    }
};

std::string withSeparator(std::string_view folder) {
    std::string f(folder);
    if (f.empty() || f.back() != '/') f.push_back('/');
    return f;
}

bool run(std::string_view folder, bool recurse, int only, const FileSink& sink,
         const ScanProgress& progress) {
    Walker w{recurse, only, progress, {}, {}, 0, false};
    w.walk(withSeparator(folder));
    for (const auto& bucket : w.buckets)
        for (const std::string& path : bucket)
            if (!sink(path)) return false;
    return !w.stopped;
}

} // namespace

bool scanFolderTree(std::string_view folder, bool recurse, const FileSink& sink,
                    const ScanProgress& progress) {
    return run(folder, recurse, -1, sink, progress);
}

bool ScanFolder(std::string_view folder, std::string_view ext, bool recurse, const FileSink& sink) {
    const int index = playableIndex(ext);
    if (index < 0) return true;
    return run(folder, recurse, index, sink, {});
}

void addSortedPath(Playlist& list, const std::string& path, bool addSubFolders,
                   const ScanProgress& progress, std::string* error) {
    const std::string ext = lowerExtension(path);
    if (playableIndex(ext) >= 0) {
        list.AddFile(path);
    } else if (isPlaylistExtension(ext)) {
        ReadPlaylistFile(list, path, error);
    } else if (ext.empty()) {
        UpdateGuard guard(list);
        scanFolderTree(
            path, addSubFolders,
            [&list](const std::string& file) {
                list.AddFile(file);
                return true;
            },
            progress);
    }
}

} // namespace velmora::playlist
