/*
 * Collects playable files from a folder or a whole tree and hands them to a sink grouped by
 * extension, in the order of PlayableExtensions: each .mp3 comes before the first .wav, whatever
 * folder it lies in. For that the walk fills one bucket per extension and finishes before the sink
 * sees a file. The walk skips kernel file systems and folders it has already visited, and the
 * progress callback can stop it. addSortedPath is the entry that decides by extension between a
 * file, a playlist and a folder.
 */
#include "playlist/FolderScan.h"

#include "playlist/Extensions.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFiles.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <linux/magic.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <utility>
#include <vector>

namespace velmora::playlist {
namespace {

// Kernel file systems that show processes, devices and kernel state as
// files: no music there, and /proc links back to the whole tree from every
// process (/proc/self/root, .../cwd), so a walk into them never ends well.
bool isPseudoMagic(decltype(statfs::f_type) type) {
    switch (static_cast<unsigned long>(type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case 0x62656570UL: // configfs
    case 0x65735543UL: // fusectl
    case 0x19800202UL: // mqueue
        return true;
    default:
        return false;
    }
}

// The devices whose mount is a devtmpfs (/dev). statfs tells it apart from
// an ordinary tmpfs by nothing, the mount table by its type name.
std::set<dev_t> devtmpfsDevices() {
    std::set<dev_t> out;
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        // "id parent major:minor root point options [optional...] - type source ..."
        std::istringstream fields(line);
        std::string id, parent, device, field;
        fields >> id >> parent >> device;
        // The number of optional fields varies from line to line, so the type is found as the word
        // after the lone "-" and not by its position.
        while (fields >> field && field != "-") {
        }
        std::string type;
        fields >> type;
        unsigned major = 0, minor = 0;
        // The text "0:5" becomes makedev(0, 5), the form in which stat reports a device, so the
        // set can be searched with st_dev.
        if (type == "devtmpfs" && std::sscanf(device.c_str(), "%u:%u", &major, &minor) == 2)
            out.insert(makedev(major, minor));
    }
    return out;
}

} // namespace

bool onPseudoFileSystem(const std::string& folder) {
    struct statfs fs {};
    // A folder that cannot be queried counts as ordinary; the walk's own opendir then decides
    // whether it can be read.
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    if (isPseudoMagic(fs.f_type)) return true;
    // The mount table is read only for this magic number, which tmpfs and devtmpfs share.
    if (static_cast<unsigned long>(fs.f_type) != TMPFS_MAGIC) return false;
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && devtmpfsDevices().count(st.st_dev) != 0;
}

namespace {

struct Walker {
    bool recurse;
    int only; // index in PlayableExtensions, or -1 for all
    const ScanProgress& progress;
    std::array<std::vector<std::string>, PlayableExtensions.size()> buckets;
    std::set<std::pair<dev_t, ino_t>> visited;
    std::map<dev_t, bool> pseudoDevices; // asked once per file system
    std::size_t seen = 0;
    bool stopped = false;

    // Expects folder to end in '/', because entry names are appended directly. withSeparator
    // ensures this for the root and the push into subfolders for the rest.
    void walk(const std::string& folder) {
        if (stopped) return;
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
        // stat follows links, so a link back to a parent folder yields a device and inode already
        // in the set and the recursion ends there. A folder reachable by two paths is scanned
        // once.
        if (!visited.insert({st.st_dev, st.st_ino}).second) return;
        auto pseudo = pseudoDevices.find(st.st_dev);
        if (pseudo == pseudoDevices.end())
            pseudo = pseudoDevices.emplace(st.st_dev, onPseudoFileSystem(folder)).first;
        if (pseudo->second) return;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return;
        std::vector<std::string> subfolders;
        while (dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            // The count runs across the whole walk, so progress is asked at entries 256, 512 and
            // so on, however small the folders are. Returning false from it sets stopped, which
            // also ends the callers' loops over their subfolders.
            if (progress && ++seen % 256 == 0 && !progress()) {
                stopped = true;
                break;
            }
            std::string path = folder + e->d_name;
            bool isDir = e->d_type == DT_DIR;
            bool isFile = e->d_type == DT_REG;
            // Some file systems report no type, and a link reports only itself, so both are
            // resolved through stat. A link whose target is missing is skipped.
            if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
                struct stat target {};
                if (::stat(path.c_str(), &target) != 0) continue;
                isDir = S_ISDIR(target.st_mode);
                isFile = S_ISREG(target.st_mode);
            }
            if (isDir) {
                // Subfolders are walked only after closedir, so a deep tree holds one directory
                // open at a time.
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

// After a stopped walk the files found so far still go to the sink, and the result is false. A
// sink that returns false ends the delivery at once.
bool run(std::string_view folder, bool recurse, int only, const FileSink& sink,
         const ScanProgress& progress) {
    Walker w{recurse, only, progress, {}, {}, {}, 0, false};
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
    // An extension outside the table matches nothing, which counts as a completed scan. The lookup
    // is exact, so ext must be lower-case with its dot.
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
        // The guard lives until the scan returns, so it spans the whole run of AddFile calls. A
        // path that is no folder adds nothing, as walk returns at its directory check.
        UpdateGuard guard(list);
        scanFolderTree(
            path, addSubFolders,
            [&list](const std::string& file) {
                // Returning true keeps the delivery going; here only progress can cut a scan
                // short.
                list.AddFile(file);
                return true;
            },
            progress);
    }
}

} // namespace velmora::playlist
